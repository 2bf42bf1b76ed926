// The bridge between the real qxjcom.dll and a GTP engine. The program gtp2gmp: whole games against
// GNU Go in GTP mode on a clean and on a faulty cable and against Leela Zero, GNU Go killed or
// stopped, its reason across a faulty cable, its offer as Black (carried on through silence, given
// up on the board's word alone), and the command line. The bridge in this process, over
// a pty with a scripted engine on pipes: what each engine fault does to the line.
#include <gtest/gtest.h>
#include <sys/eventfd.h>
#include <sys/wait.h>

#include <atomic>
#include <thread>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "bridge.h"
#include "coords.h"
#include "engine.h"
#include "faulty_cable.h"
#include "gnugo.h"
#include "gtp.h"
#include "gtp2gmp.h"
#include "line.h"
#include "position.h"
#include "process.h"
#include "random_game.h"
#include "terms.h"

namespace {

using namespace qxj::test;


// Leela Zero (Debian's leela-zero, on the CPU) with a tiny network of its own format written here:
// one residual block of 8 filters and seeded random weights, so that it plays at once and badly.
std::string LeelaZeroEngine(const std::string& dir, const std::string& record, uint32_t seed) {
    const std::string net = dir + "/tiny-network.txt";
    std::ofstream out(net);
    std::mt19937 rng(seed);
    std::uniform_int_distribution<int> weight(-100, 100);
    auto values = [&](int n, bool random, const char* fixed = "0") {
        for (int i = 0; i < n; ++i) {
            if (i) out << ' ';
            if (random) out << weight(rng) / 1000.0;
            else out << fixed;
        }
        out << '\n';
    };
    // A convolution: weights, biases, batch-norm means and variances.
    auto conv = [&](int in, int outputs, int size) {
        values(outputs * in * size * size, true);
        values(outputs, false);
        values(outputs, false);
        values(outputs, false, "1");
    };
    constexpr int Filters = 8, Points = 361;
    out << "1\n";  // the format's version
    conv(18, Filters, 3);
    conv(Filters, Filters, 3);
    conv(Filters, Filters, 3);
    conv(Filters, 2, 1);  // policy head
    values((Points + 1) * 2 * Points, true);
    values(Points + 1, false);
    conv(Filters, 1, 1);  // value head
    values(256 * Points, true);
    values(256, false);
    values(256, true);
    values(1, false);
    return std::string(SCRIPTED_ENGINE) + " --record " + record +
           " -- /usr/games/leelaz --gtp --quiet --noponder --cpu-only --playouts 1 --threads 1 --resignpct 0 -w " + net;
}

enum class Engine { GnuGo, LeelaZero };

struct GameCase {
    const char* name;  // "Long..." runs only under the CTest label "long"
    int32_t libraryColour;
    Faults faults;
    uint64_t seed;
    Engine engine = Engine::GnuGo;
    int32_t handicap = 1;  // the library's, which the bridge learns or takes
};

void PrintTo(const GameCase& c, std::ostream* os) { *os << c.name; }

class BridgeGameTest : public ::testing::TestWithParam<GameCase> {};

// The library plays random stones, then passes until both sides have passed in a row; the engine.s own
// record (its move_history) must hold exactly the game the library saw: none lost, doubled or
// invented.
TEST_P(BridgeGameTest, PlaysTheEngineToTwoPasses) {
    const GameCase& c = GetParam();
    TempDir dir;
    FaultyCable cable(dir.path, c.faults, c.seed);
    ASSERT_TRUE(cable.Ready());
    const std::string record = dir.path + "/engine.record";
    // The side that offers the game decides the handicap: the bridge offers when the library plays
    // White, and is told the handicap as the launcher tells it.
    std::vector<std::string> extra;
    if (c.libraryColour == qxj::White && c.handicap > 1) extra = {"--handicap", std::to_string(c.handicap)};
    BridgeProcess bridge(dir.path, cable.b,
                         c.engine == Engine::GnuGo ? GnuGoEngine(record)
                                                   : LeelaZeroEngine(dir.path, record, static_cast<uint32_t>(c.seed)),
                         extra);

    Library lib;
    ASSERT_TRUE(lib.Complete());
    setenv("QXJCOM_COM1", cable.a.c_str(), 1);
    ASSERT_EQ(lib->initcom(1), QXJCOM_DONE);
    const int32_t first = c.handicap > 1 ? qxj::White : qxj::Black;
    ASSERT_EQ(lib->setterms(c.handicap, first, 0), QXJCOM_DONE);
    ASSERT_EQ(lib->newgame(c.libraryColour), QXJCOM_DONE) << bridge.Said();

    qxj::GameData game;
    qxj::ResetGame(game);
    qxj::NullObserver view;
    for (const Point p : qxj::FixedHandicap(c.handicap)) game.Board[p.x][p.y] = qxj::Black;
    std::mt19937 rng(static_cast<uint32_t>(c.seed));
    std::vector<Point> played;
    int32_t toMove = first;
    int passes = 0, stones = 0;
    while (passes < 2 && played.size() < 400) {
        Point m;
        if (toMove == c.libraryColour) {
            m = stones++ < 10 ? PlayRandomMove(game, rng, toMove) : Point{0, 0};
            if (m == Point{0, 0}) qxj::PlayMove(game, view, 0, 0, toMove);
            ASSERT_EQ(lib->sendxy(m.x, m.y), QXJCOM_DONE);
        } else {
            const auto got = lib.Receive(120000ms);
            ASSERT_TRUE(got.has_value()) << "no move after " << played.size() << "; " << bridge.Said();
            m = *got;
            ASSERT_TRUE(qxj::PlayMove(game, view, m.x, m.y, toMove))
                << "the engine's move " << qxj::GtpVertex(m) << " refused by our rules";
        }
        played.push_back(m);
        passes = m == Point{0, 0} ? passes + 1 : 0;
        toMove = qxj::Opponent(toMove);
    }
    ASSERT_EQ(passes, 2) << "no end after " << played.size() << " moves";
    EXPECT_GE(played.size(), 20u);
    EXPECT_EQ(EngineRecord(record, played.size()), played) << bridge.Said();
    if (c.engine == Engine::GnuGo) {
        // The engine's board is the library's, handicap stones and captures included.
        const auto ours = std::pair{GtpClient::Stones(game, qxj::Black), GtpClient::Stones(game, qxj::White)};
        EXPECT_TRUE(WaitUntil([&] { return EngineStones(record) == ours; }, 20000ms)) << bridge.Said();
    }
    EXPECT_FALSE(lib.Receive(1000ms).has_value()) << "a move after the end, or one twice";
    // GNU Go's final_score reads every group: beside a parallel build it has taken over 20 s.
    EXPECT_TRUE(WaitUntil([&] { return ReadFile(bridge.out).find("counts the game: ") != std::string::npos; },
                          120000ms))
        << bridge.Said();
    cable.Stop();
}

INSTANTIATE_TEST_SUITE_P(Gtp, BridgeGameTest,
                         ::testing::Values(GameCase{"LibraryBlack", 1, {}, 11},
                                           GameCase{"LongLibraryWhite", 2, {}, 12},
                                           GameCase{"LongLibraryBlackFaulty5pct", 1, {0.025, 0.025, 0, 0}, 13},
                                           GameCase{"LibraryBlackAgainstLeelaZero", 1, {}, 15, Engine::LeelaZero},
                                           GameCase{"LibraryWhiteFaulty5pct", 2, {0.025, 0.025, 0, 0}, 14},
                                           GameCase{"LibraryBlackHandicap4", 1, {}, 16, Engine::GnuGo, 4},
                                           GameCase{"LibraryWhiteHandicap3", 2, {}, 17, Engine::GnuGo, 3}),
                         [](const ::testing::TestParamInfo<GameCase>& info) { return info.param.name; });

// What a misbehaving engine does to the line. The library is Black and plays `ours` in turn; the
// scripted engine answers genmove with the words of `engineSays`.
struct FaultCase {
    const char* name;
    const char* engineSays;
    int refusePlay;               // the Nth play the engine refuses; 0 for none
    std::vector<Point> ours;       // the library's moves, in turn, while the game lasts
    std::vector<Point> delivered;  // what the library must receive, and nothing else
    const char* message;          // in the bridge's one line
    bool lineCloses;              // else the game goes on to two passes
};

void PrintTo(const FaultCase& c, std::ostream* os) { *os << c.name; }

class BridgeFaultTest : public ::testing::TestWithParam<FaultCase> {};

// The bridge playing `engine` with --timeout `timeout`, behind socat so that a line the bridge
// closes is a line the library sees hang up: socat waits for the bridge to open its end, and ends
// when the bridge closes it. The library's port is open.
struct BridgeOnSocat {
    BridgeOnSocat(const std::string& engine, const std::string& timeout) {
        const std::string a = dir.path + "/com-a", b = dir.path + "/com-b";
        cable = std::make_unique<Child>(
            std::vector<std::string>{"socat", "PTY,link=" + b + ",raw,echo=0,wait-slave,pty-interval=0.05",
                                     "PTY,link=" + a + ",raw,echo=0"},
            -1, dir.path + "/socat.err");
        if (!WaitUntil([&] { return std::filesystem::exists(b); }, 20000ms)) return;
        bridge = std::make_unique<BridgeProcess>(dir.path, b, engine, std::vector<std::string>{"--timeout", timeout});
        if (!WaitUntil([&] { return std::filesystem::exists(a); }, 20000ms)) return;
        setenv("QXJCOM_COM1", a.c_str(), 1);
        ready = lib->initcom(1) == QXJCOM_DONE;
    }
    bool Ready() const { return ready; }

    // The engine: the bridge's one child.
    pid_t Engine() const {
        const std::string pid = std::to_string(bridge->process->Pid());
        std::istringstream children(ReadFile("/proc/" + pid + "/task/" + pid + "/children"));
        pid_t engine = -1;
        children >> engine;
        return engine;
    }

    TempDir dir;
    std::unique_ptr<Child> cable;
    std::unique_ptr<BridgeProcess> bridge;
    Library lib;
    bool ready = false;
};

// The bridge in this process on the master of a pty whose slave the library opens, its engine the
// scripted one on pipes; the bridge's standard error goes to a file while it runs.
TEST_P(BridgeFaultTest, SaysWhatWentWrongAndSendsOnlyTheEnginesMoves) {
    const FaultCase& c = GetParam();
    TempDir dir;
    Pty pty;
    fcntl(pty.master, F_SETFL, O_NONBLOCK);
    std::vector<std::string> argv = {SCRIPTED_ENGINE, "--moves", c.engineSays};
    if (c.refusePlay) {
        argv.push_back("--refuse-play");
        argv.push_back(std::to_string(c.refusePlay));
    }
    signal(SIGPIPE, SIG_IGN);  // as gtp2gmp does: a dead engine's pipe is told by its output's end
    auto engine = qxj::gtp::StartEngine(argv);
    ASSERT_TRUE(engine.ok()) << engine.error();
    const int stop = eventfd(0, EFD_CLOEXEC);
    qxj::gtp::Options options;
    options.answerLimit = 2s;
    const std::string err = dir.path + "/bridge.err";
    std::fflush(stderr);
    const int savedErr = dup(2);
    const int errFile = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    dup2(errFile, 2);
    close(errFile);
    std::atomic<int> status{-1};
    std::thread bridge([&] {
        qxj::gtp::Bridge b(options, pty.master, engine->in, engine->out, engine->pid, stop);
        status = b.Run();
        std::fflush(stderr);
    });
    auto said = [&] { return ReadFile(err); };
    auto running = [&] { return status.load() < 0; };

    Library lib;
    setenv("QXJCOM_COM1", pty.path.c_str(), 1);
    ASSERT_EQ(lib->initcom(1), QXJCOM_DONE);
    ASSERT_EQ(lib->newgame(1), QXJCOM_DONE) << said();
    std::vector<Point> received;
    for (const Point& m : c.ours) {
        if (lib->sendxy(m.x, m.y) != QXJCOM_DONE) break;
        if (m == Point{0, 0} && !received.empty() && received.back() == Point{0, 0}) break;  // two passes
        // The engine's answer, or the bridge gone (a move it sent last may still be on its way).
        std::optional<Point> got;
        WaitUntil(
            [&] {
                int32_t x = -1, y = -1;
                if (lib->receivexy(&x, &y)) got.emplace(x, y);
                return got || !running();
            },
            10000ms);
        if (!got) got = lib.Receive(300ms);
        if (!got) break;
        received.push_back(*got);
    }
    EXPECT_EQ(received, c.delivered) << said();
    EXPECT_FALSE(lib.Receive(500ms).has_value());

    if (c.lineCloses) {
        EXPECT_TRUE(WaitUntil([&] { return !running(); }, 10000ms)) << "the bridge stays on the line";
        EXPECT_EQ(status.load(), 1);
        pty.Close();  // as gtp2gmp closes its line when the loop ends
        // The board learns that its opponent is gone, and the bridge's reason as its last words.
        const auto gone = lib.AwaitGone(2000ms);
        EXPECT_TRUE(gone.has_value()) << "the library does not see its opponent gone";
        if (gone) {
            EXPECT_EQ(gone->cause, "the line hung up");
            EXPECT_EQ(gone->words.rfind("gtp2gmp: ", 0), 0u) << gone->words;
            EXPECT_NE(gone->words.find(c.message), std::string::npos) << gone->words;
        }
        EXPECT_EQ(lib->sendxy(4, 4), QXJCOM_FAILED);
    } else {
        EXPECT_TRUE(running());
        const uint64_t one = 1;
        EXPECT_EQ(write(stop, &one, sizeof one), 8);
    }
    bridge.join();
    std::fflush(stderr);
    dup2(savedErr, 2);
    close(savedErr);
    close(stop);
    qxj::gtp::StopEngine(*engine, 2s);

    const std::string text = said();  // the library's own lines ("qxjcom: ...") among them
    EXPECT_NE(text.find(c.message), std::string::npos) << text;
    if (c.lineCloses) {
        // One line for the fault, none of them twice.
        std::istringstream lines(text);
        int bridgeLines = 0;
        for (std::string line; std::getline(lines, line);) bridgeLines += line.starts_with("gtp2gmp: ");
        EXPECT_EQ(bridgeLines, 1) << text;
    }
}

// The library's moves are GTP Q4 R4 ... in the lower right; the engine's D16 is (4, 4).
const Point Q4{16, 16}, R4{17, 16}, S4{18, 16}, Pass{0, 0}, D16{4, 4};

INSTANTIATE_TEST_SUITE_P(
    Engine, BridgeFaultTest,
    ::testing::Values(
        // After resigning the engine is not asked again; the bridge passes for it, whatever the
        // board plays, until two passes end the game.
        FaultCase{"Resigns", "D16 resign", 0, {Q4, R4, S4, Pass}, {D16, Pass, Pass}, "the engine resigns", false},
        FaultCase{"RefusesTheBoardsMove", "D16", 2, {Q4, R4}, {D16}, "refused the board's move \"play black R4\"", true},
        FaultCase{"AnswersNoMove", "D16 hello", 0, {Q4, R4}, {D16}, "\"hello\", which is no move", true},
        FaultCase{"AnswersOffTheBoard", "D16 Z25", 0, {Q4, R4}, {D16}, "\"Z25\", a point off the board", true},
        FaultCase{"Crashes", "D16 crash", 0, {Q4, R4}, {D16}, "the engine crashed (signal 6", true},
        FaultCase{"FallsSilent", "D16 silent", 0, {Q4, R4}, {D16}, "no answer to \"genmove white\" within 2 s", true}),
    [](const ::testing::TestParamInfo<FaultCase>& info) { return info.param.name; });

// GNU Go over GTP dies or stops on its own turn, thinking: the board learns that its opponent is gone
// within 2 s of the bridge's verdict, with the bridge's reason as the far end's last words.
TEST(BridgeEngineGone, KilledOrStoppedWhileThinking) {
    const struct {
        const char* name;
        int signal;
        bool beforeOurMove;  // else just after it, while the engine takes it in and thinks
        const char* reason;
    } cases[] = {
        {"killed", SIGKILL, false, "gtp2gmp: the engine crashed (signal 9, Killed)"},
        // GNU Go answers its first genmove from its opening book within milliseconds: stopped
        // first, it takes in no more.
        {"stopped past --timeout", SIGSTOP, true, "gtp2gmp: the engine gave no answer to \"play black Q4\" within 1 s"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        BridgeOnSocat run(GnuGoPath() + " --mode gtp --level 10", "1");
        ASSERT_TRUE(run.Ready());
        ASSERT_EQ(run.lib->newgame(1), QXJCOM_DONE) << run.bridge->Said();
        const auto engine = run.Engine();
        ASSERT_GT(engine, 0);
        // The game is agreed on the line before the engine has answered its set-up: wait until it
        // has, and waits for a command in a read of its standard input. Between two set-up
        // commands it waits there too, for a moment: the read must last, with nothing more read.
        const std::string proc = "/proc/" + std::to_string(engine);
        const auto reading = [&] { return ReadFile(proc + "/syscall").rfind("0 0x0 ", 0) == 0; };
        std::string io;
        int quiet = 0;
        ASSERT_TRUE(WaitUntil(
            [&] {
                const std::string now = ReadFile(proc + "/io");
                quiet = reading() && now == io ? quiet + 1 : 0;
                io = now;
                return quiet >= 50;
            },
            20000ms))
            << ReadFile(proc + "/syscall");
        if (c.beforeOurMove) kill(engine, c.signal);
        ASSERT_EQ(run.lib->sendxy(16, 16), QXJCOM_DONE);
        std::this_thread::sleep_for(50ms);
        if (!c.beforeOurMove) kill(engine, c.signal);
        const auto gone = run.lib.AwaitGone(4000ms);
        ASSERT_TRUE(gone.has_value()) << run.bridge->Said();
        EXPECT_EQ(gone->cause, "the line hung up");
        EXPECT_EQ(gone->words.rfind(c.reason, 0), 0u) << gone->words;
        kill(engine, SIGCONT);
    }
}

// The bridge's reason crosses a cable that drops or garbles 5 % of its bytes between two packets:
// the board gets exactly the moves the engine played, and the reason readable, garbled bytes at
// most costing characters. The cable never hangs up, so the board finds its opponent silent.
TEST(BridgeTalk, ReasonCrossesAFaultyCable) {
    // The length of the longest sequence of characters that `a` and `b` share in order.
    auto common = [](const std::string& a, const std::string& b) {
        std::vector<size_t> row(b.size() + 1, 0);
        for (char ca : a) {
            size_t diagonal = 0;
            for (size_t j = 1; j <= b.size(); ++j) {
                const size_t up = row[j];
                row[j] = ca == b[j - 1] ? diagonal + 1 : std::max(row[j], row[j - 1]);
                diagonal = up;
            }
        }
        return row[b.size()];
    };
    const std::string reason = "gtp2gmp: the engine crashed (signal 6, Aborted); the game stops and the line closes";
    setenv("QXJCOM_SILENCE_SECONDS", "2", 1);
    for (const uint64_t seed : {21, 22, 23}) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        TempDir dir;
        FaultyCable cable(dir.path, {0.025, 0.025, 0, 0}, seed);
        ASSERT_TRUE(cable.Ready());
        BridgeProcess bridge(dir.path, cable.b, std::string(SCRIPTED_ENGINE) + " --moves 'D16 crash'");
        Library lib;
        setenv("QXJCOM_COM1", cable.a.c_str(), 1);
        ASSERT_EQ(lib->initcom(1), QXJCOM_DONE);
        ASSERT_EQ(lib->newgame(1), QXJCOM_DONE) << bridge.Said();
        ASSERT_EQ(lib->sendxy(16, 16), QXJCOM_DONE);
        EXPECT_EQ(lib.Receive(10000ms), (Point{4, 4})) << bridge.Said();
        ASSERT_EQ(lib->sendxy(17, 16), QXJCOM_DONE);
        const auto gone = lib.AwaitGone(15000ms);
        ASSERT_TRUE(gone.has_value()) << bridge.Said();
        EXPECT_EQ(gone->cause, "the far end fell silent");
        EXPECT_LE(gone->words.size(), reason.size());
        EXPECT_GE(common(gone->words, reason) * 10, reason.size() * 8) << gone->words << "; " << bridge.Said();
        EXPECT_FALSE(lib.Receive(10ms).has_value()) << "a move invented from the talk";
    }
    unsetenv("QXJCOM_SILENCE_SECONDS");
}

// Told to play Black, the bridge offers the game until the board listens, however late that is.
TEST(BridgeColour, BlackOffersAgainUntilALateBoardTakesTheGame) {
    TempDir dir;
    FaultyCable cable(dir.path, {}, 1);
    ASSERT_TRUE(cable.Ready());
    BridgeProcess bridge(dir.path, cable.b, std::string(SCRIPTED_ENGINE) + " --moves D16", {"--colour", "black"});
    std::this_thread::sleep_for(4500ms);  // past the silence after which one offer gives up
    Library lib;
    setenv("QXJCOM_COM1", cable.a.c_str(), 1);
    ASSERT_EQ(lib->initcom(1), QXJCOM_DONE);
    ASSERT_EQ(lib->newgame(2), QXJCOM_DONE);
    EXPECT_EQ(lib.Receive(10000ms), (Point{4, 4})) << bridge.Said();
    ASSERT_EQ(lib->sendxy(16, 16), QXJCOM_DONE);
    EXPECT_EQ(lib.Receive(5000ms), (Point{0, 0})) << "the engine's next move, a pass; " << bridge.Said();
    EXPECT_TRUE(bridge.process->Running());
    EXPECT_EQ(bridge.Said(), "") << "waiting for the board is no fault";
}

// Told to play Black, the bridge offers the game to a board whose words noise eats for longer than
// one offer waits (3 s): silence, not the board's word, so the offer goes on where it stood and the
// game starts. The board is White on the library's own session, which takes the NEWGAME with its
// first question and asks on after each answer; the cable is the test, which loses everything the
// board says from the moment it took the bridge's command until that command has come 16 times (4 s
// of repeats). One nudge of the board's reaches the bridge first, so that the bridge knows a board
// is there.
TEST(BridgeColour, BlackOffersAgainWhereItStoodWhenNoiseAteTheBoardsAnswers) {
    using qxj::gmp::Command;
    const struct {
        const char* name;
        Command taken;  // the bridge's command after which the board's words are lost
    } cases[] = {{"the question that takes the NEWGAME", Command::NewGame},
                 {"the question after the bridge's answer", Command::Answer}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        Pty pty;
        fcntl(pty.master, F_SETFL, O_NONBLOCK);
        BridgeProcess bridge(dir.path, pty.path, std::string(SCRIPTED_ENGINE) + " --moves D16", {"--colour", "black"});
        qxj::gmp::Session board(qxj::gmp::Clock::now());
        board.Begin(qxj::White, qxj::gmp::Clock::now());
        qxj::gmp::PacketReader bridgeSays;
        int taken = 0;  // the bridge's commands of the case that reached the board
        bool listening = false, nudged = false;
        std::optional<Point> move;
        WaitUntil(
            [&] {
                const auto now = qxj::gmp::Clock::now();
                uint8_t buffer[256];
                for (ssize_t n; (n = read(pty.master, buffer, sizeof buffer)) > 0;) {
                    // The bridge has opened its end (and flushed it): its packets are lost until
                    // the board's nudge has gone out.
                    listening = true;
                    if (!nudged) continue;
                    for (ssize_t i = 0; i < n; ++i)
                        if (auto p = bridgeSays.Feed(buffer[i]); p && p->command == c.taken) ++taken;
                    board.Receive(buffer, static_cast<size_t>(n), now);
                }
                board.Tick(now);
                const auto out = board.TakeOutput();
                if (!out.empty() && listening && (taken == 0 || taken >= 16)) {
                    EXPECT_EQ(write(pty.master, out.data(), out.size()), static_cast<ssize_t>(out.size()));
                    nudged = true;
                }
                move = board.TakeMove();
                return move || !bridge.process->Running();
            },
            30000ms);
        EXPECT_GE(taken, 16) << bridge.Said();
        EXPECT_EQ(move, (Point{4, 4})) << "the engine's D16; " << bridge.Said();
        EXPECT_EQ(bridge.Said(), "") << "silence is no fault";
    }
}

// Only the board's own word ends the bridge's offer, and then in one line: a COLOR answer of Black,
// a DENY, a NEWGAME of its own, a COLOR answer of neither colour given to every one of its asks.
TEST(BridgeColour, BlackGivesUpOnTheBoardsOwnWordAlone) {
    using qxj::gmp::Command;
    enum class Says { Black, Deny, OwnNewGame, NoColour };
    const struct {
        const char* name;
        Says says;
        const char* message;
    } cases[] = {
        {"answers COLOR with Black", Says::Black, "gtp2gmp: the board did not take the game (it wants the same colour?)"},
        {"denies the game", Says::Deny, "gtp2gmp: the board refused the game"},
        {"offers a game of its own", Says::OwnNewGame, "gtp2gmp: the board did not take the game (it wants the same colour?)"},
        {"answers COLOR with neither", Says::NoColour, "gtp2gmp: the board did not take the game: it did not say its colour"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        Pty pty;
        BridgeProcess bridge(dir.path, pty.path, std::string(SCRIPTED_ENGINE) + " --moves D16", {"--colour", "black"});
        ScriptedPeer board(pty.master);
        ASSERT_TRUE(board.Await(Command::NewGame)) << bridge.Said();
        switch (c.says) {
        case Says::Deny:
            board.Send(board.Command(Command::Deny, 0));
            break;
        case Says::OwnNewGame:
            // Sent as if before ours had arrived, then ours is OKed.
            board.Send({true, false, Command::NewGame, 0});
            board.Send({true, true, Command::Ok, 0});
            break;
        case Says::Black:
            board.Send(board.Ok());
            ASSERT_TRUE(board.Await(Command::Query)) << bridge.Said();
            board.Send(board.Command(Command::Answer, 2));
            break;
        case Says::NoColour:
            // An answer of no colour says nothing yet: it is asked again, and the third one stands.
            board.Send(board.Ok());
            for (int ask = 0; ask < qxj::gmp::AskLimit; ++ask) {
                ASSERT_TRUE(board.Await(Command::Query)) << "ask " << ask + 1 << "; " << bridge.Said();
                board.Send(board.Command(Command::Answer, 0));
            }
            break;
        }
        ASSERT_TRUE(bridge.process->WaitExit(10000ms)) << "the bridge offers on; " << bridge.Said();
        EXPECT_EQ(bridge.Said(), std::string(c.message) + "\n");
    }
}

// The command line: every mistake is one line and a non-zero status, before anything is opened.
TEST(BridgeCommandLine, RefusesMistakesInOneLine) {
    TempDir dir;
    Pty pty;
    const struct {
        std::string args;
        int status;
        std::string says;
    } cases[] = {
        {"--engine gnugo", 2, "DEVICE is missing"},
        {pty.path, 2, "--engine is missing"},
        {"--colour red --engine gnugo " + pty.path, 2, "--colour takes black, white or auto"},
        {"--baud 1234 --engine gnugo " + pty.path, 2, "--baud 1234 is not a rate"},
        {"--frobnicate --engine gnugo " + pty.path, 2, "unknown option --frobnicate"},
        {"--engine \"'unclosed\" " + pty.path, 2, "closed quotes"},
        {"--engine /nonexistent/engine " + pty.path, 1, "cannot start the engine /nonexistent/engine"},
        {"--engine gnugo /nonexistent/device", 1, "/nonexistent/device"},
        {"--komi 6.3 --engine gnugo " + pty.path, 2, "--komi takes a multiple of 0.5"},
        {"--handicap 10 --engine gnugo " + pty.path, 2, "--handicap takes a number of stones, 1 to 9"},
        {"--level 100 --engine gnugo " + pty.path, 2, "--level takes a number from 0 to 99"},
        {"--level 5x --engine gnugo " + pty.path, 2, "--level takes a number from 0 to 99"},
        {"--level +-0 --engine gnugo " + pty.path, 2, "--level takes a number from 0 to 99"},
        {"--level '' --engine gnugo " + pty.path, 2, "--level takes a number from 0 to 99"},
        {"--time '10 5' --engine gnugo " + pty.path, 2, "--time takes three numbers"},
        {"--time '10 5 1001' --engine gnugo " + pty.path, 2, "--time takes three numbers"},
        {"--timeout 0 --engine gnugo " + pty.path, 2, "--timeout takes seconds, 1 to 86400"},
        // Numbers with blanks or a plus sign before them pass: the mistake found is the colour's.
        {"--level ' +5' --time '0 -0 +7' --timeout 86400 --handicap ' 9' --colour red --engine gnugo " + pty.path, 2,
         "--colour takes black, white or auto"},
        {"--position /nonexistent/game.sgf --engine gnugo " + pty.path, 2, "--position: cannot read /nonexistent/game.sgf"},
        {"--position " + dir.path + "/bad.sgf --engine gnugo " + pty.path, 2, "--position: " + dir.path + "/bad.sgf"},
    };
    std::ofstream(dir.path + "/bad.sgf") << "(;GM[1]SZ[13];B[dd])";
    for (const auto& c : cases) {
        const std::string err = dir.path + "/err";
        const int rc = std::system((std::string(GTP2GMP) + " " + c.args + " 2>" + err + " </dev/null").c_str());
        const std::string said = ReadFile(err);
        EXPECT_EQ(WEXITSTATUS(rc), c.status) << c.args << ": " << said;
        EXPECT_NE(said.find(c.says), std::string::npos) << c.args << ": " << said;
        EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << c.args << ": " << said;
    }
    // The launcher's questions: the komi as the board takes and writes it, the usual one.
    const struct {
        std::string question;
        int status;
        std::string answer;
    } questions[] = {
        {"--board-komi 5.50", 0, "5.5\n"},
        {"--board-komi 0", 0, "0\n"},
        {"--board-komi 6", 2, "--komi takes 0 or a half point from 0.5 to 9.5\n"},
        {"--board-komi ''", 2, "--komi takes 0 or a half point from 0.5 to 9.5\n"},
        {"--usual-komi 0", 0, qxj::KomiText(qxj::UsualKomi(0)) + "\n"},
        {"--usual-komi 1", 0, "5.5\n"},
        {"--usual-komi 2", 0, qxj::KomiText(qxj::UsualKomi(2)) + "\n"},
        {"--usual-komi 9", 0, "0.5\n"},
    };
    for (const auto& q : questions) {
        const std::string out = dir.path + "/out";
        const int asked = std::system((std::string(GTP2GMP) + " " + q.question + " >" + out + " </dev/null").c_str());
        EXPECT_EQ(WEXITSTATUS(asked), q.status) << q.question;
        EXPECT_EQ(ReadFile(out), q.answer) << q.question;
    }

    const int rc = std::system((std::string(GTP2GMP) + " --help >" + dir.path + "/help").c_str());
    EXPECT_EQ(WEXITSTATUS(rc), 0);
    const std::string help = ReadFile(dir.path + "/help");
    for (const char* option : {"--colour", "--baud", "--engine", "--time", "--level", "--timeout", "--komi", "--handicap", "--position", "DEVICE"})
        EXPECT_NE(help.find(option), std::string::npos) << option;
}

// A genmove answer is a vertex of the board, the pass, a resignation, a vertex off the board or no
// vertex at all; only the first two are ever sent.
TEST(BridgeGenmoveAnswers, AreMovesResignationsOrFaults) {
    using qxj::gtp::ParseVertex;
    using qxj::gtp::VertexKind;
    for (int32_t value = 1; value <= 361; ++value) {
        const qxj::Point p = *qxj::PointOfGmpValue(value);
        const auto back = ParseVertex(qxj::test::GtpClient::Vertex(p.x, p.y));
        EXPECT_EQ(back.kind, VertexKind::Point) << value;
        EXPECT_EQ(back.point, p) << value;
    }
    EXPECT_EQ(ParseVertex("j10").point, ParseVertex("J10").point);
    for (const char* off : {"I5", "U1", "A0", "A20", "Z99"}) EXPECT_EQ(ParseVertex(off).kind, VertexKind::OffBoard) << off;
    for (const char* bad : {"", "hello", "5A", "A", "A1x", "= D4"}) EXPECT_EQ(ParseVertex(bad).kind, VertexKind::Malformed) << bad;
    EXPECT_EQ(ParseVertex("Resign").kind, VertexKind::Resign);
    EXPECT_EQ(ParseVertex("PASS").kind, VertexKind::Pass);
}

// Engines' answers as they come: in pieces, with carriage returns, an echoed id, several lines,
// chatter outside any answer.
TEST(BridgeAnswers, AreCutFromTheEnginesOutput) {
    qxj::gtp::AnswerReader reader;
    const std::string output = "= \n\nGNU Go says hello\n=12 D4\r\n\r\n?  illegal move\n\n= white D4\nblack Q16\n\n";
    for (char c : output) reader.Feed(&c, 1);
    const std::vector<std::pair<bool, std::string>> expected = {
        {true, ""}, {true, "D4"}, {false, "illegal move"}, {true, "white D4\nblack Q16"}};
    for (const auto& [ok, text] : expected) {
        const auto a = reader.Take();
        ASSERT_TRUE(a.has_value()) << text;
        EXPECT_EQ(a->ok, ok) << text;
        EXPECT_EQ(a->text, text);
    }
    EXPECT_FALSE(reader.Take().has_value());
    reader.Feed("= D", 3);
    EXPECT_FALSE(reader.Take().has_value()) << "half an answer";
}

// An engine that prints without end: a line, or an answer of many lines, is cut at a bound and
// marked, so that the reader keeps little, and what is cut is never a move however it began.
TEST(BridgeAnswers, ALineWithoutEndIsCutAndIsNoMove) {
    using qxj::gtp::AnswerReader;
    const struct {
        const char* name;
        std::string output;
    } cases[] = {
        {"one long line", "= D4" + std::string(5000, ' ') + "x\n\n"},
        {"many lines", "= D4\n" + [] {
             std::string lines;
             for (int i = 0; i < 2000; ++i) lines += "Q16\n";
             return lines;
         }() + "\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        AnswerReader reader;
        for (size_t at = 0; at < c.output.size(); at += 100) {
            reader.Feed(c.output.data() + at, std::min<size_t>(100, c.output.size() - at));
            EXPECT_LE(reader.held(), 2 * AnswerReader::MaxLine + 6);
        }
        const auto a = reader.Take();
        ASSERT_TRUE(a.has_value());
        EXPECT_TRUE(a->text.ends_with("...")) << a->text.size();
        EXPECT_LE(a->text.size(), AnswerReader::MaxLine + 3);
        EXPECT_EQ(qxj::gtp::ParseVertex(a->text).kind, qxj::gtp::VertexKind::Malformed);
    }
    AnswerReader reader;
    const std::string flood(1 << 20, 'x');
    reader.Feed(flood.data(), flood.size());
    EXPECT_LE(reader.held(), AnswerReader::MaxLine + 1) << "a line with no end yet";
    reader.Feed("\n= D4\n\n", 8);
    const auto after = reader.Take();
    ASSERT_TRUE(after.has_value()) << "the answer after the flood";
    EXPECT_EQ(after->text, "D4");
}

// Whatever the engine says goes into the bridge's one line of fault on one line and short: on
// standard error and, as talk, to the board. The core on its own: the engine answers boardsize and
// then once more, unasked.
TEST(BridgeCore, QuotesTheEngineOnOneShortLine) {
    const struct {
        const char* name;
        std::string second;
        std::string quoted;
    } cases[] = {
        {"two lines", "= line one\nline two\n\n", "\"line one line two\""},
        {"a huge line", "= " + std::string(100000, 'y') + "\n\n", "\"" + std::string(60, 'y') + "...\""},
        {"control bytes", "=\tbell\a and \x80\n\n", "\"bell? and ?\""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto t0 = qxj::gmp::Clock::now();
        qxj::gtp::Core core(qxj::gtp::Options{}, t0);
        core.Start(t0);
        EXPECT_EQ(core.toEngine(), "boardsize 19\n");
        core.FromEngine("= \n\n" + c.second, t0);
        EXPECT_EQ(core.status(), 1);
        const auto messages = core.TakeMessages();
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_EQ(messages[0], "the engine answered a command that was not asked: " + c.quoted);
        const std::vector<uint8_t>& line = core.toLine();
        EXPECT_EQ(std::string(line.begin(), line.end()), qxj::gtp::TalkLine("gtp2gmp: " + messages[0]));
    }
}

}  // namespace

namespace {

using namespace qxj::test;

// The library asks GNU Go in GTP mode, through gtp2gmp, to take back two moves and then one: the
// engine's own record and board follow, and the game goes on from there.
TEST(BridgeUndo, GnuGoTakesMovesBackOnTheBoardsRequest) {
    TempDir dir;
    FaultyCable cable(dir.path, {}, 1);
    ASSERT_TRUE(cable.Ready());
    const std::string record = dir.path + "/engine.record";
    BridgeProcess bridge(dir.path, cable.b, GnuGoEngine(record));
    Library lib;
    setenv("QXJCOM_COM1", cable.a.c_str(), 1);
    ASSERT_EQ(lib->initcom(1), QXJCOM_DONE);
    ASSERT_EQ(lib->newgame(1), QXJCOM_DONE) << bridge.Said();
    auto answer = [&] {
        int32_t a = QXJCOM_TAKEBACK_WAITING;
        WaitUntil([&] { return (a = lib->takebackanswer()) != QXJCOM_TAKEBACK_WAITING; }, 20000ms);
        return a;
    };
    ASSERT_EQ(lib->sendxy(16, 16), QXJCOM_DONE);
    const auto reply = lib.Receive(20000ms);
    ASSERT_TRUE(reply.has_value()) << bridge.Said();
    ASSERT_EQ(lib->takeback(2), QXJCOM_DONE);
    EXPECT_EQ(answer(), QXJCOM_TAKEBACK_TAKEN) << bridge.Said();
    // Our stone where the engine's stood.
    ASSERT_EQ(lib->sendxy(reply->x, reply->y), QXJCOM_DONE);
    const auto second = lib.Receive(20000ms);
    ASSERT_TRUE(second.has_value()) << bridge.Said();
    ASSERT_EQ(lib->takeback(1), QXJCOM_DONE);
    EXPECT_EQ(answer(), QXJCOM_TAKEBACK_TAKEN) << bridge.Said();
    const auto again = lib.Receive(20000ms);
    ASSERT_TRUE(again.has_value()) << "the engine moves anew; " << bridge.Said();
    EXPECT_EQ(EngineRecord(record, 2), (std::vector<Point>{*reply, *again})) << bridge.Said();
    const auto stones = EngineStones(record);
    EXPECT_EQ(stones.first, (std::set<std::string>{GtpClient::Vertex(reply->x, reply->y)}));
    EXPECT_EQ(stones.second, (std::set<std::string>{GtpClient::Vertex(again->x, again->y)}));
    EXPECT_TRUE(bridge.process->Running()) << bridge.Said();
}

// A game of setup stones and moves, with a capture, handed to GNU Go in GTP mode by the bridge's
// core before the GMP exchange: the library, holding the same position (placed by the board's own
// rules), gets a game with White, the side to move, first; GNU Go's board is the board's after
// more moves. The bridge runs in this process, as the record reader will give it the position.
TEST(BridgePosition, GnuGoContinuesTheBoardsGame) {
    auto at = [](const char* v) { return *qxj::PointOfGtpVertex(v); };
    qxj::GameHistory position;
    position.setup = {{at("D4"), qxj::Black}, {at("Q16"), qxj::White}, {at("Q4"), qxj::Black}};
    position.moves = {{at("A2"), qxj::Black}, {at("A1"), qxj::White}, {at("B1"), qxj::Black},
                      {at("R16"), qxj::White}, {at("C17"), qxj::Black}};
    position.komi = 6.5;
    ASSERT_EQ(qxj::SideToMove(position), qxj::White);

    // The board's own view of the same game.
    qxj::GameData game;
    qxj::ResetGame(game);
    qxj::NullObserver view;
    for (const qxj::SetupStone& s : position.setup) game.Board[s.point.x][s.point.y] = s.colour;
    for (const qxj::PlayedMove& s : position.moves) ASSERT_TRUE(qxj::PlayMove(game, view, s.point.x, s.point.y, s.colour));
    qxj::PositionCells cells{};
    for (int32_t x = 1; x <= qxj::BoardSize; ++x)
        for (int32_t y = 1; y <= qxj::BoardSize; ++y) cells[qxj::CellIndex(x, y)] = game.Board[x][y];
    const int32_t check = qxj::PositionCheck(cells, qxj::White);

    TempDir dir;
    Pty pty;
    fcntl(pty.master, F_SETFL, O_NONBLOCK);
    const std::string record = dir.path + "/engine.record";
    auto engine = qxj::gtp::StartEngine(*qxj::gtp::SplitCommandLine(GnuGoEngine(record)));
    ASSERT_TRUE(engine.ok()) << engine.error();
    signal(SIGPIPE, SIG_IGN);
    const int stop = eventfd(0, EFD_CLOEXEC);
    qxj::gtp::Options options;
    options.position = qxj::gtp::Replay(position).value();
    std::thread bridge([&] {
        qxj::gtp::Bridge b(options, pty.master, engine->in, engine->out, engine->pid, stop);
        b.Run();
    });

    Library lib;
    setenv("QXJCOM_COM1", pty.path.c_str(), 1);
    ASSERT_EQ(lib->initcom(1), QXJCOM_DONE);
    ASSERT_EQ(lib->setterms(1, qxj::White, check), QXJCOM_DONE);
    ASSERT_EQ(lib->newgame(1), QXJCOM_DONE) << lib.Failure().value_or("");
    int32_t handicap = 0, first = 0;
    EXPECT_EQ(lib->getterms(&handicap, &first), QXJCOM_TERMS_AGREED);
    EXPECT_EQ(first, qxj::White);
    std::mt19937 rng(5);
    int32_t toMove = qxj::White;
    for (int n = 0; n < 8; ++n, toMove = qxj::Opponent(toMove)) {
        Point m;
        if (toMove == qxj::White) {
            const auto got = lib.Receive(20000ms);
            ASSERT_TRUE(got.has_value()) << "move " << n;
            m = *got;
            ASSERT_TRUE(qxj::PlayMove(game, view, m.x, m.y, toMove)) << qxj::GtpVertex(m);
        } else {
            m = PlayRandomMove(game, rng, toMove);
            ASSERT_EQ(lib->sendxy(m.x, m.y), QXJCOM_DONE);
        }
    }
    const auto ours = std::pair{GtpClient::Stones(game, qxj::Black), GtpClient::Stones(game, qxj::White)};
    EXPECT_TRUE(WaitUntil([&] { return EngineStones(record) == ours; }, 20000ms));
    EXPECT_EQ(EngineRecord(record, 16).size(), 16u) << "the hand-over's plays and the game's moves";

    const uint64_t one = 1;
    EXPECT_EQ(write(stop, &one, sizeof one), 8);
    bridge.join();
    close(stop);
    qxj::gtp::StopEngine(*engine, 2s);
}

// GTP's fixed_handicap, which the bridge asks of the engine, puts GNU Go's stones where the board
// puts its own.
TEST(BridgeHandicap, GnuGosFixedPointsAreTheBoards) {
    GtpClient gnugo;
    for (int32_t n = 2; n <= 9; ++n) {
        gnugo.Ask("clear_board");
        gnugo.Ask("fixed_handicap " + std::to_string(n));
        std::set<std::string> ours;
        for (const Point p : qxj::FixedHandicap(n)) ours.insert(qxj::GtpVertex(p));
        EXPECT_EQ(gnugo.ListStones(qxj::Black), ours) << n;
    }
}

}  // namespace
