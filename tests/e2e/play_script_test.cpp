// The launcher behind ./run and the installed qxjboard: it lays the cable in a private folder,
// starts the board (or two), and when the boards end, or the script itself is told to stop,
// nothing it started is left running.
// Being the subreaper, this test inherits anything the script leaves behind, so it sees strays.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>

#include "process.h"
#include "window.h"

namespace {

using namespace qxj::test;
namespace fs = std::filesystem;

enum class End { BoardsClose, ScriptHangsUp };

struct PlayCase {
    const char* name;
    std::vector<std::string> args;
    size_t boards;
    End end;
};

void PrintTo(const PlayCase& c, std::ostream* os) { *os << c.name; }

class PlayScript : public ::testing::TestWithParam<PlayCase> {};

TEST_P(PlayScript, LeavesNothingBehind) {
    const PlayCase& c = GetParam();
    TempDir temp, logs;
    std::vector<std::string> argv = {ScriptsDir + "/qxjboard", "--run-dir", RunDir.toStdString()};
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    ASSERT_TRUE(NoStrays(10000ms)) << "processes of an earlier test are still about";
    auto script = [&] {
        ScopedEnv tmp("TMPDIR", temp.path);
        return std::make_unique<Child>(argv, -1, logs.path + "/play.err");
    }();

    // The boards are up, and the cable lies in a folder of the script's own that no one else may enter.
    pid_t scriptPid = -1;
    ASSERT_TRUE(WaitUntil(
        [&] {
            // Our only child: nothing else was left about.
            for (const auto& p : Processes())
                if (p.parent == getpid()) scriptPid = p.pid;
            return scriptPid > 0;
        },
        10000ms));
    std::vector<pid_t> boards;
    ASSERT_TRUE(WaitUntil(
        [&] {
            const auto below = Descendants(scriptPid);
            boards.clear();
            for (auto [it, end] = below.equal_range("qxjboard"); it != end; ++it) boards.push_back(it->second);
            return boards.size() == c.boards && below.count("socat") > 0;
        },
        20000ms))
        << ReadFile(logs.path + "/play.err");
    size_t cables = 0;
    for (const auto& entry : fs::directory_iterator(temp.path)) {
        struct stat st {};
        ASSERT_EQ(lstat(entry.path().c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 077, 0u) << entry.path() << " is open to others";
        if (entry.is_directory())
            for (const auto& inside : fs::directory_iterator(entry.path())) cables += fs::is_character_file(inside.path());
    }
    EXPECT_EQ(cables, c.boards) << "a cable's end for each board";

    if (c.end == End::BoardsClose) {
        for (const pid_t board : boards) kill(board, SIGTERM);
    } else {
        script->Signal(SIGHUP);
    }
    EXPECT_TRUE(script->WaitExit(20000ms));
    EXPECT_TRUE(NoStrays(10000ms)) << [] {
        std::string left;
        for (const auto& [name, pid] : Descendants(getpid())) left += name + " ";
        return left;
    }();
    EXPECT_TRUE(fs::is_empty(temp.path)) << "the cable's folder is left:" << [&] {
        std::string left;
        for (const auto& entry : fs::recursive_directory_iterator(temp.path)) left += " " + entry.path().string();
        return left;
    }();
    script.reset();
}

INSTANTIATE_TEST_SUITE_P(
    Run, PlayScript,
    ::testing::Values(PlayCase{"GnuGoBoardCloses", {"--level", "1"}, 1, End::BoardsClose},
                      PlayCase{"GnuGoGmpBoardCloses", {"--gmp", "--level", "1"}, 1, End::BoardsClose},
                      PlayCase{"PairBoardsClose", {"--pair"}, 2, End::BoardsClose},
                      PlayCase{"GnuGoScriptHangsUp", {"--level", "1"}, 1, End::ScriptHangsUp},
                      PlayCase{"PairScriptHangsUp", {"--pair"}, 2, End::ScriptHangsUp}),
    [](const ::testing::TestParamInfo<PlayCase>& info) { return info.param.name; });

}  // namespace
