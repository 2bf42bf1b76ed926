// The launcher behind ./run and the installed qxjboard, with the real boards (offscreen) and the
// real cables: what it tells each board (who the opponent is, that GNU Go is missing), where it
// finds GNU Go, and how a board's end reaches the other board's line: with --pair the cable is cut,
// over TCP the connection drops, so that the other board's line hangs up at once; and whatever
// the boards do, nothing of a run outlives the launcher.
#include <gtest/gtest.h>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>

#include "process.h"
#include "terms.h"
#include "window.h"

namespace {

using namespace qxj::test;
namespace fs = std::filesystem;

const std::string Program = fs::canonical(RunDir.toStdString() + "/qxjboard").string();

// The launcher started with `args` in a TMPDIR of its own, under the environment changes `env`
// (an empty value unsets), its standard error kept.
class Launched {
public:
    Launched(std::vector<std::string> args, const std::vector<std::pair<std::string, std::string>>& env = {}) {
        std::vector<std::string> argv = {ScriptsDir + "/qxjboard", "--run-dir", RunDir.toStdString()};
        argv.insert(argv.end(), args.begin(), args.end());
        fs::create_directories(Temp());
        // A session has its own runtime folder; without one Qt would make one in TMPDIR.
        const std::string runtime = dir_.path + "/runtime";
        fs::create_directories(runtime);
        fs::permissions(runtime, fs::perms::owner_all);
        std::vector<std::unique_ptr<ScopedEnv>> scoped;
        scoped.push_back(std::make_unique<ScopedEnv>("TMPDIR", Temp()));
        scoped.push_back(std::make_unique<ScopedEnv>("XDG_RUNTIME_DIR", runtime));
        for (const auto& [name, value] : env)
            scoped.push_back(std::make_unique<ScopedEnv>(name.c_str(), value.empty() ? std::nullopt : std::optional(value)));
        child_ = std::make_unique<Child>(argv, -1, dir_.path + "/launcher.err");
    }

    std::string Temp() const { return dir_.path + "/tmp"; }
    std::string Said() const { return ReadFile(dir_.path + "/launcher.err"); }
    Child& Launcher() { return *child_; }

    // The boards: the launcher itself once it has become the program, or the programs below it.
    std::vector<pid_t> Boards() const { return RunningProgram(child_->Pid(), Program); }
    bool AwaitBoards(size_t count) {
        return WaitUntil([&] { return Boards().size() == count || !child_->Running(); }, 20000ms) &&
               Boards().size() == count;
    }
    // The board whose COM1 is the cable's end `end` ("left", "right", "com1").
    pid_t BoardOn(const std::string& end) const {
        for (const pid_t board : Boards())
            if (EnvironmentOf(board, "QXJCOM_COM1").value_or("").ends_with("/" + end)) return board;
        return -1;
    }
    // The cable's end `end` in the launcher's private folder; empty until the folder is made.
    std::string End(const std::string& end) const {
        std::error_code error;
        for (const auto& entry : fs::directory_iterator(Temp(), error))
            if (entry.is_directory()) return entry.path().string() + "/" + end;
        return {};
    }

    // True once the launcher has ended with nothing of its run left running (but for the launcher
    // `besides` and its own) and its folder gone.
    ::testing::AssertionResult EndsCleanly(pid_t besides = 0) {
        if (!child_->WaitExit(20000ms)) return ::testing::AssertionFailure() << "the launcher still runs\n" << Said();
        const std::string left = LiveStrays(besides);
        while (waitpid(-1, nullptr, WNOHANG) > 0) {
        }
        if (!left.empty()) return ::testing::AssertionFailure() << "left running after the launcher: " << left;
        if (!fs::is_empty(Temp())) {
            std::string files;
            for (const auto& entry : fs::recursive_directory_iterator(Temp())) files += " " + entry.path().string();
            return ::testing::AssertionFailure() << "left in TMPDIR:" << files;
        }
        return ::testing::AssertionSuccess();
    }

private:
    TempDir dir_;
    std::unique_ptr<Child> child_;
};

// ---- What the launcher tells the board, and where it finds GNU Go ----

struct TellCase {
    const char* name;
    std::vector<std::string> args;
    bool gnugoAnywhere;                // false: a PATH without it and an empty games folder
    std::vector<std::string> opponents;  // each board's QXJBOARD_OPPONENT, by COM1's end
    std::vector<std::string> ends;
    bool notice;  // QXJBOARD_NOTICE=gnugo-missing
    const char* said;
};

void PrintTo(const TellCase& c, std::ostream* os) { *os << c.name; }

class LauncherTells : public ::testing::TestWithParam<TellCase> {};

TEST_P(LauncherTells, TheBoardWhoItsOpponentIs) {
    const TellCase& c = GetParam();
    ASSERT_TRUE(NoStrays(10000ms)) << "processes of an earlier test are still about";
    TempDir empty;
    // Root's PATH: no games folder on it. GNU Go is found in Debian's games folder all the same,
    // unless the games folders are pointed at an empty one.
    std::vector<std::pair<std::string, std::string>> env = {{"PATH", "/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin"},
                                                             {"QXJCOM_COM1", ""}, {"QXJCOM_COM2", ""},
                                                             {"QXJBOARD_OPPONENT", "stale"}, {"QXJBOARD_NOTICE", "gnugo-missing"},
                                                             {"QXJBOARD_LINE", "fresh"}};
    env.emplace_back("QXJBOARD_GAMES_PATH", c.gnugoAnywhere ? "" : empty.path);
    // What an earlier launcher left in the environment is not taken for this one's word.
    Launched run(c.args, env);
    ASSERT_TRUE(run.AwaitBoards(c.opponents.size())) << run.Said();
    for (size_t i = 0; i < c.opponents.size(); ++i) {
        SCOPED_TRACE(c.ends[i]);
        const pid_t board = c.ends[i].empty() ? run.Boards().at(0) : run.BoardOn(c.ends[i]);
        ASSERT_GT(board, 0) << "no board on " << c.ends[i];
        EXPECT_EQ(EnvironmentOf(board, "QXJBOARD_OPPONENT"), c.opponents[i]);
        EXPECT_EQ(EnvironmentOf(board, "QXJBOARD_NOTICE"), c.notice ? std::optional<std::string>("gnugo-missing") : std::nullopt);
        // A fresh opponent at COM1 for every line (GNU Go, an engine); a pair's one cable; else nothing.
        const bool serial = c.notice || c.args == std::vector<std::string>{"--serial"};
        const bool pair = c.args == std::vector<std::string>{"--pair"};
        EXPECT_EQ(EnvironmentOf(board, "QXJBOARD_LINE"),
                  serial ? std::nullopt : std::optional<std::string>(pair ? "pair" : "fresh"));
    }
    EXPECT_NE(run.Said().find(c.said), std::string::npos) << run.Said();
    EXPECT_EQ(run.Said().find("deps.sh"), std::string::npos) << "names a file the package does not ship";
    const bool cable = Descendants(run.Launcher().Pid()).count("socat") > 0;
    EXPECT_EQ(cable, !c.notice && c.args != std::vector<std::string>{"--serial"});
    run.Launcher().Signal(SIGTERM);
    EXPECT_TRUE(run.EndsCleanly());
}

const char* const NoPorts = "/dev/ttyS0 (COM1) or /dev/ttyS1 (COM2)";

INSTANTIATE_TEST_SUITE_P(
    Launcher, LauncherTells,
    ::testing::Values(
        TellCase{"GnuGoOffThePath", {}, true, {"GNU Go, level 10"}, {"com1"}, false, "joined to GNU Go (level 10)"},
        TellCase{"LevelOffThePath", {"--level", "3"}, true, {"GNU Go, level 3"}, {"com1"}, false, "joined to GNU Go (level 3)"},
        TellCase{"GmpModeOffThePath", {"--gmp", "--level", "3"}, true, {"GNU Go, level 3"}, {"com1"}, false,
                 "joined to GNU Go (level 3)"},
        TellCase{"NoGnuGo", {}, false, {NoPorts}, {""}, true, "GNU Go is not installed (apt install gnugo)"},
        TellCase{"LevelWithoutGnuGo", {"--level", "10"}, false, {NoPorts}, {""}, true, "GNU Go is not installed (apt install gnugo)"},
        TellCase{"Engine", {"--engine", "/usr/games/gnugo --mode gtp --level 1"}, true, {"gtp2gmp: gnugo --mode gtp --level 1"},
                 {"com1"}, false, "joined to the GTP engine"},
        TellCase{"Pair", {"--pair"}, true, {"the right board (this is the left one)", "the left board (this is the right one)"},
                 {"left", "right"}, false, "two boards"},
        TellCase{"Serial", {"--serial"}, true, {NoPorts}, {""}, false, ""}),
    [](const ::testing::TestParamInfo<TellCase>& info) { return info.param.name; });

// ---- A game to continue ----

struct ResumeCase {
    const char* name;
    std::vector<std::string> args;  // the opponent's options; --resume is added
    size_t boards;
};

void PrintTo(const ResumeCase& c, std::ostream* os) { *os << c.name; }

class LauncherResumes : public ::testing::TestWithParam<ResumeCase> {};

// With any opponent or none, every board gets --resume: a file by its whole path, as the launcher's
// working directory named it (the board starts in the tiles' folder), or "last" as it is.
TEST_P(LauncherResumes, PassesTheGameToEveryBoard) {
    const ResumeCase& c = GetParam();
    ASSERT_TRUE(NoStrays(10000ms)) << "processes of an earlier test are still about";
    TempDir games;
    const fs::path file = fs::path(games.path) / "my game.sgf";
    std::ofstream(file) << "(;GM[1]SZ[19];B[dd])";
    for (const std::string& what : {fs::relative(file).string(), std::string("last")}) {
        SCOPED_TRACE(what);
        std::vector<std::string> args = c.args;
        args.insert(args.end(), {"--resume", what});
        // The kept copies looked in for "last" are the test's, not the user's.
        Launched run(args, {{"XDG_STATE_HOME", games.path}});
        ASSERT_TRUE(run.AwaitBoards(c.boards)) << run.Said();
        for (const pid_t board : run.Boards()) {
            const std::vector<std::string> argv = CommandLineOf(board);
            const auto at = std::find(argv.begin(), argv.end(), "--resume");
            ASSERT_TRUE(at != argv.end() && at + 1 != argv.end()) << run.Said();
            EXPECT_EQ(at[1], what == "last" ? what : fs::canonical(file).string());
        }
        run.Launcher().Signal(SIGTERM);
        EXPECT_TRUE(run.EndsCleanly());
    }
}

INSTANTIATE_TEST_SUITE_P(Launcher, LauncherResumes,
                         ::testing::Values(ResumeCase{"GnuGo", {}, 1}, ResumeCase{"Serial", {"--serial"}, 1},
                                           ResumeCase{"Pair", {"--pair"}, 2},
                                           ResumeCase{"Engine", {"--engine", "/usr/games/gnugo --mode gtp --level 1"}, 1}),
                         [](const ::testing::TestParamInfo<ResumeCase>& info) { return info.param.name; });

TEST(LauncherResume, WithoutAFileIsAMistake) {
    Launched run({"--resume"});
    ASSERT_TRUE(run.Launcher().WaitExit(10000ms));
    EXPECT_NE(run.Said().find("--resume takes a game record's file, or last"), std::string::npos) << run.Said();
    EXPECT_TRUE(run.Boards().empty());
}

// GNU Go's GMP mode starts every game from an empty board: nothing to continue with it.
TEST(LauncherResume, WithGnuGosGmpModeIsRefused) {
    TempDir games;
    const fs::path file = fs::path(games.path) / "game.sgf";
    std::ofstream(file) << "(;GM[1]SZ[19];B[dd])";
    for (const std::string& what : {file.string(), std::string("last")}) {
        SCOPED_TRACE(what);
        Launched run({"--gmp", "--resume", what}, {{"XDG_STATE_HOME", games.path}});
        ASSERT_TRUE(run.Launcher().WaitExit(10000ms));
        EXPECT_EQ(run.Launcher().ExitStatus(), 2);
        EXPECT_NE(run.Said().find("--resume cannot go with --gmp"), std::string::npos) << run.Said();
        EXPECT_TRUE(run.Boards().empty());
    }
}

// ---- A board's end reaches the other's line ----

// A cable's end opened as a board's port is.
class Port {
public:
    explicit Port(const std::string& path) : fd_(open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK)) {}
    ~Port() {
        if (fd_ >= 0) close(fd_);
    }
    Port(const Port&) = delete;
    Port& operator=(const Port&) = delete;
    bool Open() const { return fd_ >= 0; }
    bool Send(const std::string& bytes) const { return write(fd_, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size()); }
    // True once `bytes` have come.
    bool Hears(const std::string& bytes) const {
        std::string heard;
        return WaitUntil(
            [&] {
                char buffer[64];
                const ssize_t n = read(fd_, buffer, sizeof buffer);
                if (n > 0) heard.append(buffer, n);
                return heard.find(bytes) != std::string::npos;
            },
            10000ms);
    }
    // The line has hung up, as poll tells a board.
    bool HungUp() const {
        pollfd p{fd_, POLLIN, 0};
        return poll(&p, 1, 0) > 0 && (p.revents & (POLLHUP | POLLERR));
    }

private:
    int fd_;
};

// The silence limit is 180 s: a hang-up seen within this is the cable's doing, not the silence's.
constexpr Ms HangUpLimit = 20000ms;

TEST(PairLauncher, ABoardThatEndsCutsTheCableAndTheOtherStaysOpen) {
    ASSERT_TRUE(NoStrays(10000ms)) << "processes of an earlier test are still about";
    Launched run({"--pair"});
    ASSERT_TRUE(run.AwaitBoards(2)) << run.Said();
    ASSERT_TRUE(WaitUntil([&] { return Descendants(run.Launcher().Pid()).count("sleep") > 0; }, 10000ms));
    const pid_t left = run.BoardOn("left"), right = run.BoardOn("right");
    ASSERT_GT(left, 0);
    ASSERT_GT(right, 0);

    // The ports, opened as the boards open them at Start; the cable outlives a port closed and
    // opened again (Reset, then Start).
    auto leftPort = std::make_unique<Port>(run.End("left"));
    Port rightPort(run.End("right"));
    ASSERT_TRUE(leftPort->Open() && rightPort.Open());
    ASSERT_TRUE(leftPort->Send("a"));
    EXPECT_TRUE(rightPort.Hears("a"));
    leftPort = std::make_unique<Port>(run.End("left"));
    ASSERT_TRUE(rightPort.Send("b"));
    EXPECT_TRUE(leftPort->Hears("b")) << "the cable broke when a port closed";
    EXPECT_FALSE(rightPort.HungUp());

    // The left board is killed: the right one's line hangs up, and it stays with the launcher.
    kill(left, SIGKILL);
    EXPECT_TRUE(WaitUntil([&] { return rightPort.HungUp(); }, HangUpLimit)) << run.Said();
    EXPECT_TRUE(run.Launcher().Running());
    EXPECT_EQ(run.Boards(), std::vector<pid_t>{right});
    EXPECT_TRUE(WaitUntil([&] { return run.Said().find("the other board's opponent is gone") != std::string::npos; }, 10000ms))
        << run.Said();
    EXPECT_EQ(Descendants(run.Launcher().Pid()).count("socat"), 0u);
    EXPECT_EQ(Descendants(run.Launcher().Pid()).count("sleep"), 0u);

    kill(right, SIGTERM);
    EXPECT_TRUE(run.EndsCleanly());
}



enum class Side { Listener, Connector };

void PrintTo(Side side, std::ostream* os) { *os << (side == Side::Listener ? "the listener's board" : "the connector's board"); }

class TcpLaunchers : public ::testing::TestWithParam<Side> {};

TEST_P(TcpLaunchers, ABoardThatEndsDropsTheConnectionAndTheOtherLineHangsUp) {
    ASSERT_TRUE(NoStrays(10000ms)) << "processes of an earlier test are still about";
    const std::string port = std::to_string(FreePort());
    Launched listener({"--listen", port});
    ASSERT_TRUE(listener.AwaitBoards(1)) << listener.Said();
    ASSERT_TRUE(WaitUntil([&] { return Listening(std::stoi(port)); }, 10000ms)) << listener.Said();
    Launched connector({"--connect", "127.0.0.1:" + port});
    ASSERT_TRUE(connector.AwaitBoards(1)) << connector.Said();
    EXPECT_EQ(EnvironmentOf(listener.Boards().at(0), "QXJBOARD_OPPONENT"), "TCP, listening on 127.0.0.1:" + port);
    EXPECT_EQ(EnvironmentOf(connector.Boards().at(0), "QXJBOARD_OPPONENT"), "TCP 127.0.0.1:" + port);
    for (Launched* side : {&listener, &connector}) EXPECT_EQ(EnvironmentOf(side->Boards().at(0), "QXJBOARD_LINE"), "tcp");

    Port listening(listener.End("com1")), connecting(connector.End("com1"));
    ASSERT_TRUE(listening.Open() && connecting.Open());
    ASSERT_TRUE(listening.Send("a"));
    ASSERT_TRUE(connecting.Hears("a")) << listener.Said() << connector.Said();

    const bool listenerEnds = GetParam() == Side::Listener;
    Launched& ends = listenerEnds ? listener : connector;
    Launched& stays = listenerEnds ? connector : listener;
    Port& stayingPort = listenerEnds ? connecting : listening;
    kill(ends.Boards().at(0), SIGKILL);
    EXPECT_TRUE(ends.EndsCleanly(stays.Launcher().Pid()));
    EXPECT_TRUE(WaitUntil([&] { return stayingPort.HungUp(); }, HangUpLimit)) << stays.Said();
    EXPECT_TRUE(stays.Launcher().Running());
    ASSERT_EQ(stays.Boards().size(), 1u);
    kill(stays.Boards().at(0), SIGTERM);
    EXPECT_TRUE(stays.EndsCleanly());
}

INSTANTIATE_TEST_SUITE_P(Launcher, TcpLaunchers, ::testing::Values(Side::Listener, Side::Connector),
                         [](const ::testing::TestParamInfo<Side>& info) {
                             return std::string(info.param == Side::Listener ? "ListenerBoardEnds" : "ConnectorBoardEnds");
                         });

// ---- The game's terms are the program's ----

// The launcher takes the komi the board takes, as the program reads it (gtp2gmp answers for it),
// and refuses any other in the board's words with status 2, before any board starts.
TEST(LauncherTerms, TakesTheKomiTheBoardTakes) {
    for (const char* text : {"0", "0.5", "5.5", "9.5", "5.50", " 7.5", "-0", "6", "10.5", "-0.5", "abc", "", "5,5", "inf"}) {
        SCOPED_TRACE(std::string("\"") + text + "\"");
        TempDir dir;
        Child check({ScriptsDir + "/qxjboard", "--check", "--run-dir", RunDir.toStdString(), "--serial", "--komi", text},
                    -1, dir.path + "/err");
        ASSERT_TRUE(check.WaitExit(10000ms));
        const bool taken = qxj::ParseKomi(text, qxj::KomiUse::Board).ok();
        EXPECT_EQ(check.ExitStatus(), taken ? 0 : 2);
        const std::string said = ReadFile(dir.path + "/err");
        if (taken) {
            EXPECT_EQ(said, "");
        } else {
            EXPECT_EQ(said.substr(0, said.find('\n')), "qxjboard: --komi takes 0 or a half point from 0.5 to 9.5");
            EXPECT_NE(said.find("usage: qxjboard"), std::string::npos) << said;
        }
    }
}

// GNU Go's GMP mode learns the komi on its command line: the one chosen, else the usual one of the
// handicap, which the launcher has from the program.
TEST(LauncherTerms, GivesGnuGosGmpModeTheGamesKomi) {
    const struct {
        std::vector<std::string> terms;
        std::string komi;
    } cases[] = {{{}, qxj::KomiText(qxj::UsualKomi(0))},
                 {{"--handicap", "3"}, qxj::KomiText(qxj::UsualKomi(3))},
                 {{"--handicap", "3", "--komi", "7.50"}, "7.5"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.komi);
        ASSERT_TRUE(NoStrays(10000ms)) << "processes of an earlier case are still about";
        std::vector<std::string> args = {"--gmp", "--level", "1"};
        args.insert(args.end(), c.terms.begin(), c.terms.end());
        Launched run(args);
        ASSERT_TRUE(run.AwaitBoards(1)) << run.Said();
        std::vector<std::string> opponent;
        ASSERT_TRUE(WaitUntil(
            [&] {
                // A script's process is its shell's, named by its command line.
                for (const auto& [name, pid] : Descendants(run.Launcher().Pid())) {
                    const std::vector<std::string> words = CommandLineOf(pid);
                    if (words.size() > 1 && words[1].ends_with("/opponent.sh")) opponent = words;
                }
                return !opponent.empty();
            },
            10000ms));
        const auto komi = std::find(opponent.begin(), opponent.end(), "--komi");
        ASSERT_NE(komi, opponent.end());
        ASSERT_NE(komi + 1, opponent.end());
        EXPECT_EQ(*(komi + 1), c.komi);
        kill(run.Boards().at(0), SIGTERM);
        EXPECT_TRUE(run.EndsCleanly());
    }
}

// ---- Nothing of a run outlives the launcher ----

// The board closed at once, before Start, again and again: the cable to GNU Go (socat waiting for
// the board's port) and its supervisor are gone by the time the launcher has ended.
TEST(GnuGoLauncher, ABoardClosedBeforeStartLeavesNothingRunning) {
    for (int round = 0; round < 5; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        ASSERT_TRUE(NoStrays(10000ms)) << "processes of an earlier round are still about";
        Launched run({"--level", "1"});
        ASSERT_TRUE(run.AwaitBoards(1)) << run.Said();
        kill(run.Boards().at(0), SIGTERM);
        EXPECT_TRUE(run.EndsCleanly());
    }
}

}  // namespace
