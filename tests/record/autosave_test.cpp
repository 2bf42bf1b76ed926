// The copy of the game kept on disk: where it goes, its name, what replaces it, how many games
// stay, and what the user is told when it cannot be written.
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include "autosave.h"
#include "kept_copy.h"
#include "forked.h"
#include "process.h"

namespace {

using namespace qxj;
namespace fs = std::filesystem;

constexpr std::time_t Started = 1797343950;  // 2026-12-15 14:12:30 UTC

std::set<std::string> Names(const fs::path& folder) {
    std::set<std::string> names;
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(folder, error)) names.insert(entry.path().filename().string());
    return names;
}

std::string Record(int moves) {
    std::string text = "(\r\n;GM[1]SZ[19]TM[60]KM[5.5]\r\nPB[BName]PW[WName]\r\n";
    for (int i = 0; i < moves; ++i) text += i % 2 ? ";W[pd]\r\n" : ";B[dd]\r\n";
    return text + ")\r\n";
}

class AutosaveTest : public ::testing::Test {
protected:
    void SetUp() override {
        setenv("TZ", "UTC", 1);
        tzset();
        chmod(root.c_str(), 0755);
    }
    test::TempDir dir;
    fs::path root = dir.path;
};

TEST_F(AutosaveTest, FolderFollowsXdgStateHome) {
    const struct {
        const char* state;  // nullptr: unset
        const char* home;
        const char* folder;
    } cases[] = {
        {"/var/x", "/home/kaori", "/var/x/qxjboard"},
        {nullptr, "/home/kaori", "/home/kaori/.local/state/qxjboard"},
        {"", "/home/kaori", "/home/kaori/.local/state/qxjboard"},
        {"relative/state", "/home/kaori", "/home/kaori/.local/state/qxjboard"},  // ignored, as the rule says
    };
    const std::string savedHome = std::getenv("HOME") ? std::getenv("HOME") : "";
    for (const auto& c : cases) {
        if (c.state) setenv("XDG_STATE_HOME", c.state, 1);
        else unsetenv("XDG_STATE_HOME");
        setenv("HOME", c.home, 1);
        EXPECT_EQ(AutosaveFolder(), fs::path(c.folder)) << (c.state ? c.state : "(unset)");
    }
    setenv("HOME", savedHome.c_str(), 1);
    unsetenv("XDG_STATE_HOME");
}

TEST_F(AutosaveTest, OneFilePerGameNamedByItsStartReplacedWhole) {
    const fs::path folder = root / "state" / "qxjboard";  // neither exists yet
    Autosave keeper(folder);
    keeper.Begin(Started);
    EXPECT_TRUE(keeper.File().empty()) << "nothing is written before the first move";
    EXPECT_FALSE(fs::exists(folder));

    EXPECT_TRUE(keeper.Write(Record(1)).ok());
    EXPECT_EQ(keeper.File(), folder / "2026-12-15_14-12-30.sgf");
    EXPECT_EQ(fs::status(folder).permissions(), fs::perms::owner_all) << "made private";
    EXPECT_EQ(fs::status(root / "state").permissions(), fs::perms::owner_all);
    for (int moves : {2, 3, 1}) {
        EXPECT_TRUE(keeper.Write(Record(moves)).ok());
        EXPECT_EQ(test::ReadFile(keeper.File()), Record(moves));
    }
    // Unchanged text is not written again: the file is the very one of the last write.
    const auto inode = [&] {
        struct stat st {};
        stat(keeper.File().c_str(), &st);
        return st.st_ino;
    };
    const auto before = inode();
    EXPECT_TRUE(keeper.Write(Record(1)).ok());
    EXPECT_EQ(inode(), before);
    EXPECT_EQ(Names(folder), std::set<std::string>{"2026-12-15_14-12-30.sgf"}) << "no temporary file left";

    // Reset, and a game started in the same second on another board: each has a file of its own.
    keeper.Forget();
    EXPECT_TRUE(keeper.Write(Record(5)).ok()) << "a write after Reset starts a game of its own";
    EXPECT_NE(keeper.File(), folder / "2026-12-15_14-12-30.sgf");
    Autosave other(folder);
    other.Begin(Started);
    EXPECT_TRUE(other.Write(Record(4)).ok());
    EXPECT_EQ(other.File(), folder / "2026-12-15_14-12-30-2.sgf");
    EXPECT_EQ(test::ReadFile(folder / "2026-12-15_14-12-30.sgf"), Record(1));
    EXPECT_EQ(test::ReadFile(other.File()), Record(4));
}

// Written on a thread of its own: each text reaches the file of the game it was handed in for,
// the newest last, however Begin, Forget and the writes follow each other; the end waits for it.
TEST_F(AutosaveTest, TheWriterThreadKeepsEachGamesTextsInTheirOrderAndTheEndWaits) {
    const fs::path folder = root / "qxjboard";
    const std::string first = "2026-12-15_14-12-30.sgf", second = "2026-12-15_14-13-30.sgf",
                      third = "2026-12-15_14-14-30.sgf";
    {
        KeptCopy keeper(folder);
        keeper.Begin(Started);
        for (int moves = 1; moves <= 30; ++moves) keeper.Write(Record(moves));
        keeper.Forget();  // Reset: the game's last text still goes to its own file
        keeper.Begin(Started + 60);
        keeper.Write(Record(2));
        keeper.Begin(Started + 120);  // a Start with no move in between
        for (int moves = 1; moves <= 7; ++moves) keeper.Write(Record(moves));
        // No Finish: the end of the program waits for what was handed in.
    }
    EXPECT_EQ(Names(folder), (std::set<std::string>{first, second, third})) << "no temporary file left";
    EXPECT_EQ(test::ReadFile(folder / first), Record(30));
    EXPECT_EQ(test::ReadFile(folder / second), Record(2));
    EXPECT_EQ(test::ReadFile(folder / third), Record(7));
}

TEST_F(AutosaveTest, KeepsTheLastTwentyGames) {
    const fs::path folder = root / "qxjboard";
    fs::create_directories(folder);
    // Not ours, and a temporary file of a crashed write long ago and of a write in progress now.
    for (const char* name : {"notes.txt", "mine.sgf", "2026-12-15_14-12-30.sgf.bak"}) std::ofstream(folder / name) << "x";
    std::ofstream(folder / ".2026-01-01_00-00-00.sgf.AbC123") << "(";
    fs::last_write_time(folder / ".2026-01-01_00-00-00.sgf.AbC123", fs::file_time_type::clock::now() - std::chrono::hours(2));
    std::ofstream(folder / ".2026-01-01_00-00-01.sgf.XyZ789") << "(";

    std::vector<fs::path> files;
    for (int game = 0; game < 25; ++game) {
        Autosave keeper(folder);
        keeper.Begin(Started + game * 60);
        ASSERT_TRUE(keeper.Write(Record(game + 1)).ok());
        files.push_back(keeper.File());
    }
    std::set<std::string> expected{"notes.txt", "mine.sgf", "2026-12-15_14-12-30.sgf.bak", ".2026-01-01_00-00-01.sgf.XyZ789"};
    for (int game = 5; game < 25; ++game) expected.insert(files[game].filename().string());
    EXPECT_EQ(Names(folder), expected);
}

// Each case runs in a child of its own, so that a lowered limit, another user or a mount go with it.
TEST_F(AutosaveTest, AFailureIsShownOncePerGameAndAnEarlierFileStays) {
    const fs::path lockedParent = root / "locked", fileInTheWay = root / "plain", fullDisk = root / "tiny";
    fs::create_directories(lockedParent);
    std::ofstream(fileInTheWay) << "a file";
    fs::create_directories(fullDisk);
    ASSERT_EQ(chown(lockedParent.c_str(), test::Nobody, test::Nobody), 0);
    chmod(lockedParent.c_str(), 0555);

    const struct {
        const char* what;
        fs::path folder;
        const char* cause;
        bool firstWriteFits;    // a small record is written before the failing one
        bool unprivileged;
        rlim_t sizeLimit;       // RLIM_INFINITY: none
        bool tmpfs;
    } cases[] = {
        {"read-only parent", lockedParent / "qxjboard", "Cannot make the folder: Permission denied", false, true, RLIM_INFINITY, false},
        {"a file where the folder should be", fileInTheWay, "Cannot make the folder: Not a directory", false, false, RLIM_INFINITY, false},
        {"a file where a parent should be", fileInTheWay / "qxjboard", "Cannot make the folder: Not a directory", false, false, RLIM_INFINITY, false},
        {"file-size limit", root / "limited", "Cannot write the file: File too large", true, false, 4096, false},
        {"full disk", fullDisk / "qxjboard", "Cannot write the file: No space left on device", true, false, RLIM_INFINITY, true},
    };
    std::string big = Record(1);
    big.insert(big.size() - 3, std::string(64 * 1024, ' '));

    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string answer = test::InChild([&]() -> std::string {
            if (c.tmpfs) {
                if (unshare(CLONE_NEWNS) != 0 || mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
                    mount("tmpfs", fullDisk.c_str(), "tmpfs", 0, "size=32k") != 0)
                    return "SKIP no tmpfs";
            }
            if (c.unprivileged && !test::BecomeNobody()) return "cannot become nobody";
            if (c.sizeLimit != RLIM_INFINITY) {
                std::signal(SIGXFSZ, SIG_IGN);
                const rlimit limit{c.sizeLimit, c.sizeLimit};
                setrlimit(RLIMIT_FSIZE, &limit);
            }
            std::string report, told;
            KeptCopy keeper(c.folder, [&](const std::string& why) { told += why; });
            // What the user is shown for one move's write.
            const auto write = [&](const std::string& text) {
                keeper.Write(text);
                if (!keeper.Finish(std::chrono::seconds(20))) return std::string("never written");
                return std::exchange(told, "");
            };
            keeper.Begin(Started);
            if (c.firstWriteFits) report += "small:" + write(Record(1)) + "|";
            report += "first:" + write(big) + "|";
            report += "second:" + write(big + " ") + "|";
            if (c.firstWriteFits) report += "kept:" + std::string(test::ReadFile(keeper.File()) == Record(1) ? "yes" : "no") + "|";
            std::error_code error;
            for (const auto& entry : fs::directory_iterator(c.folder, error))
                if (entry.path() != keeper.File()) report += "left:" + entry.path().filename().string() + "|";
            keeper.Begin(Started + 60);
            report += "next game:" + write(big);
            return report;
        });
        if (answer == "SKIP no tmpfs") {
            std::printf("[ SKIPPED  ] %s: no tmpfs can be mounted here\n", c.what);
            continue;
        }
        const std::string path = (c.folder / "2026-12-15_14-12-30.sgf").string();
        const std::string shown = path + "\n\n" + c.cause;
        const std::string next = (c.folder / "2026-12-15_14-13-30.sgf").string() + "\n\n" + c.cause;
        EXPECT_EQ(answer, std::string(c.firstWriteFits ? "small:|" : "") + "first:" + shown + "|second:|" +
                              (c.firstWriteFits ? "kept:yes|" : "") + "next game:" + next);
    }
}

}  // namespace
