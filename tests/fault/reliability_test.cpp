// Whole games over a faulty cable, the handshake included: two copies of qxjcom.dll, qxjcom.dll
// against GNU Go in GMP mode, and qxjcom.dll against gtp2gmp with GNU Go in GTP mode behind it, with
// bytes dropped, garbled, doubled and held up at seeded rates, and whole packets forged into others
// whose checksum fits. Every game must end by two passes
// with both ends holding the same moves: none lost, none doubled, none invented. Each case prints
// its figures.
#include <gtest/gtest.h>
#include <sys/file.h>

#include <algorithm>
#include <iostream>
#include <numeric>
#include <thread>

#include "faulty_cable.h"
#include "gnugo.h"
#include "gtp2gmp.h"
#include "line.h"
#include "random_game.h"
#include "sgf_moves.h"

namespace {

using namespace qxj::test;
using SteadyClock = std::chrono::steady_clock;

// The far end: a second library, GNU Go in GMP mode, or gtp2gmp with GNU Go in GTP mode.
enum class Peer { Library, GnuGo, Bridge };

struct FaultCase {
    const char* name;  // "Long..." runs only under the CTest label "long"
    Peer peer;
    Faults faults;
    int games;
    int stones;  // stones each side plays before passing (against GNU Go: our stones)
    // Seeds: game g uses seed + g; the colours alternate from game to game, so that each colour
    // gets every other seed.
    uint64_t seed;
};

void PrintTo(const FaultCase& c, std::ostream* os) { *os << c.name; }

// What a case saw over all its games.
struct Tally {
    int games = 0, moves = 0;
    CableStats cable;
    std::vector<double> latencyMs;  // our move handed over -> the other end has it (GNU Go: its reply)

    void Print(const char* name) const {
        std::vector<double> l = latencyMs;
        std::sort(l.begin(), l.end());
        auto at = [&](double q) { return l.empty() ? 0.0 : l[static_cast<size_t>(q * (l.size() - 1))]; };
        const double mean = l.empty() ? 0.0 : std::accumulate(l.begin(), l.end(), 0.0) / l.size();
        std::cout << "[reliability] " << name << ": games " << games << ", moves " << moves << ", bytes "
                  << cable.bytes << ", dropped " << cable.dropped << ", corrupted " << cable.corrupted
                  << ", duplicated " << cable.duplicated << ", delayed " << cable.delayed
                  << ", forged " << cable.forged << ", moves lost 0; latency ms mean " << mean << " p50 " << at(0.5) << " p95 " << at(0.95)
                  << " max " << at(1.0) << std::endl;
    }
};

double MsSince(SteadyClock::time_point t) {
    return std::chrono::duration<double, std::milli>(SteadyClock::now() - t).count();
}

class FaultTest : public ::testing::TestWithParam<FaultCase> {
protected:
    void TearDown() override { tally.Print(GetParam().name); }

    // Two libraries, one at each end; `oneIsBlack` picks the colours.
    void PlayLibraryPair(int game, bool oneIsBlack) {
        const FaultCase& c = GetParam();
        TempDir dir;
        FaultyCable cable(dir.path, c.faults, c.seed + game);
        ASSERT_TRUE(cable.Ready());
        setenv("QXJCOM_COM1", cable.a.c_str(), 1);
        setenv("QXJCOM_COM2", cable.b.c_str(), 1);
        ASSERT_EQ(one->initcom(1), QXJCOM_DONE);
        ASSERT_EQ(two->initcom(2), QXJCOM_DONE);
        const Library& black = oneIsBlack ? one : two;
        const Library& white = oneIsBlack ? two : one;
        ASSERT_EQ(white->newgame(2), QXJCOM_DONE);
        ASSERT_EQ(black->newgame(1), QXJCOM_DONE) << "Black could not start the game";

        // Each end keeps its own board and record, as the two boards would.
        qxj::GameData board[2];
        std::vector<Point> record[2];
        for (auto& b : board) qxj::ResetGame(b);
        qxj::NullObserver view;
        std::mt19937 rng(static_cast<uint32_t>(c.seed + game));
        int32_t toMove = qxj::Black;
        for (int n = 0; n < 2 * c.stones + 2; ++n) {
            const int mover = toMove == qxj::Black ? 0 : 1, other = 1 - mover;  // 0 = Black's end
            const Library& from = toMove == qxj::Black ? black : white;
            const Library& to = toMove == qxj::Black ? white : black;
            const Point m = n >= 2 * c.stones ? Point{0, 0} : PlayRandomMove(board[mover], rng, toMove);
            if (m == Point{0, 0}) qxj::PlayMove(board[mover], view, 0, 0, toMove);
            record[mover].push_back(m);
            const auto sent = SteadyClock::now();
            ASSERT_EQ(from->sendxy(m.x, m.y), QXJCOM_DONE);
            const auto got = to.Receive(120000ms);
            ASSERT_TRUE(got.has_value()) << "move " << n << " lost";
            tally.latencyMs.push_back(MsSince(sent));
            ASSERT_TRUE(qxj::PlayMove(board[other], view, got->x, got->y, toMove))
                << "move " << n << " (" << got->x << "," << got->y << ") refused by the rules";
            record[other].push_back(*got);
            toMove = qxj::Opponent(toMove);
        }
        EXPECT_EQ(record[0], record[1]) << "the two ends hold different games";
        EXPECT_FALSE(one.Receive(1000ms).has_value()) << "a move delivered twice or invented";
        EXPECT_FALSE(two.Receive(10ms).has_value()) << "a move delivered twice or invented";
        one->closecom();
        two->closecom();
        tally.games += 1;
        tally.moves += static_cast<int>(record[0].size());
        tally.cable += cable.Stop();
    }

    // Our library against GNU Go, in GMP mode on the cable or in GTP mode behind gtp2gmp. Either
    // keeps its own record of the game.
    void PlayEngine(int game, int32_t ourColour, Peer peer) {
        const FaultCase& c = GetParam();
        TempDir dir;
        FaultyCable cable(dir.path, c.faults, c.seed + game);
        ASSERT_TRUE(cable.Ready());
        const std::string sgf = dir.path + "/game.sgf", log = dir.path + "/gnugo.err";
        const std::string record = dir.path + "/engine.record";
        std::unique_ptr<Child> gnugo;
        std::unique_ptr<BridgeProcess> bridge;
        if (peer == Peer::GnuGo) {
            const int io = open(cable.b.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
            ASSERT_GE(io, 0);
            // GNU Go's end is ours alone, as qxjcom.dll keeps ours: a program of another test run
            // that opens a stale path to this pty number is turned away.
            ASSERT_EQ(flock(io, LOCK_EX | LOCK_NB), 0) << "GNU Go's end is held by another program";
            gnugo = std::make_unique<Child>(GnuGoGmp(sgf, ourColour == 1 ? "white" : "black"), io, log);
            close(io);
        } else {
            // Every other pair of games the bridge is told its colour and the board opens its port
            // up to 4 s late, so that a bridge playing Black offers to nobody first, as it does when
            // started before the board; otherwise the bridge takes the colour the board leaves.
            const bool late = game % 4 == 1 || game % 4 == 2;
            std::vector<std::string> colour;
            if (late) colour = {"--colour", ourColour == 1 ? "white" : "black"};
            bridge = std::make_unique<BridgeProcess>(dir.path, cable.b, GnuGoEngine(record), colour);
            if (late) {
                std::mt19937 rng(static_cast<uint32_t>(c.seed + game));
                std::this_thread::sleep_for(std::chrono::milliseconds(std::uniform_int_distribution<int>(0, 4000)(rng)));
            }
        }
        auto farEndSaid = [&] { return peer == Peer::GnuGo ? ReadFile(log) : bridge->Said(); };
        setenv("QXJCOM_COM1", cable.a.c_str(), 1);
        ASSERT_EQ(lib->initcom(1), QXJCOM_DONE);
        ASSERT_EQ(lib->newgame(ourColour), QXJCOM_DONE) << farEndSaid();

        qxj::GameData board;
        qxj::ResetGame(board);
        qxj::NullObserver view;
        std::mt19937 rng(static_cast<uint32_t>(c.seed + game));
        std::vector<Point> played;
        int32_t toMove = qxj::Black;
        int passes = 0, ourStones = 0;
        auto sent = SteadyClock::now();
        bool timing = false;
        while (passes < 2 && played.size() < 600) {
            Point m;
            if (toMove == ourColour) {
                if (ourStones < c.stones) {
                    m = PlayRandomMove(board, rng, toMove);
                    ++ourStones;
                } else {
                    m = {0, 0};
                    qxj::PlayMove(board, view, 0, 0, toMove);
                }
                sent = SteadyClock::now();
                timing = true;
                ASSERT_EQ(lib->sendxy(m.x, m.y), QXJCOM_DONE);
            } else {
                const auto got = lib.Receive(120000ms);
                ASSERT_TRUE(got.has_value()) << "no move from GNU Go after " << played.size() << " moves; "
                                             << farEndSaid();
                if (timing) tally.latencyMs.push_back(MsSince(sent));
                m = *got;
                ASSERT_TRUE(qxj::PlayMove(board, view, m.x, m.y, toMove))
                    << "GNU Go's move " << m.x << "," << m.y << " refused by our rules";
            }
            played.push_back(m);
            passes = m == Point{0, 0} ? passes + 1 : 0;
            toMove = qxj::Opponent(toMove);
        }
        ASSERT_EQ(passes, 2) << "no end after " << played.size() << " moves";
        if (peer == Peer::GnuGo) {
            EXPECT_EQ(Points(GnuGoRecord(sgf, played.size(), 60000ms)), played) << "GNU Go holds a different game";
        } else {
            EXPECT_EQ(EngineRecord(record, played.size()), played) << "the engine holds a different game; "
                                                                   << farEndSaid();
        }
        EXPECT_FALSE(lib.Receive(1000ms).has_value()) << "a move delivered twice or invented";
        EXPECT_EQ(ReadFile(log).find("bug"), std::string::npos) << ReadFile(log);
        lib->closecom();
        tally.games += 1;
        tally.moves += static_cast<int>(played.size());
        tally.cable += cable.Stop();
    }

    Tally tally;
    Library lib;
    Library one{true}, two{true};
};

TEST_P(FaultTest, GamesCompleteWithTheSameMovesAtBothEnds) {
    const FaultCase& c = GetParam();
    ASSERT_TRUE(lib.Complete() && one.Complete() && two.Complete());
    for (int g = 0; g < c.games; ++g) {
        SCOPED_TRACE("game " + std::to_string(g + 1) + " of " + std::to_string(c.games));
        if (c.peer == Peer::Library) {
            PlayLibraryPair(g, g % 2 == 0);
        } else {
            PlayEngine(g, g % 2 == 0 ? 1 : 2, c.peer);
        }
        if (HasFatalFailure()) return;
    }
}

constexpr Faults Clean{};
constexpr Faults Mixed1{0.005, 0.005, 0, 0};  // 1 % of the bytes lost or garbled
constexpr Faults Mixed5{0.025, 0.025, 0, 0};  // 5 %
constexpr Faults Drop5{0.05, 0, 0, 0};
constexpr Faults Corrupt5{0, 0.05, 0, 0};
constexpr Faults Rough5{0.025, 0.025, 0.02, 0.02};  // and some doubled and held-up bytes
// 5 %, and 5 % of the packets forged into others whose checksum fits: into an OK with its own bits
// or with others, or an ANSWER with another value. GNU Go is spared them: it never sends again a
// command whose acknowledgement an OK with the right bits forged, and it quits on an answer that
// does not fit its own game; so against it only what reaches our end is forged.
constexpr Faults Forged5{0.025, 0.025, 0, 0, 0.05, "ok,okbits,answer", "both"};
constexpr Faults Forged5ToUs{0.025, 0.025, 0, 0, 0.05, "ok,okbits,answer", "a"};

INSTANTIATE_TEST_SUITE_P(
    Cable, FaultTest,
    ::testing::Values(
        FaultCase{"LibraryPair1pct", Peer::Library, Mixed1, 2, 30, 101},
        FaultCase{"LibraryPair5pct", Peer::Library, Mixed5, 2, 30, 201},
        FaultCase{"GnuGo1pct", Peer::GnuGo, Mixed1, 1, 10, 301},
        FaultCase{"GnuGo5pct", Peer::GnuGo, Mixed5, 2, 6, 401},
        FaultCase{"Bridge5pct", Peer::Bridge, Mixed5, 2, 3, 501},
        // Two seeds for each colour of each pairing, short games, forged packets beside the bytes.
        FaultCase{"ForgedLibraryPair", Peer::Library, Forged5, 4, 3, 601},
        FaultCase{"ForgedGnuGo", Peer::GnuGo, Forged5ToUs, 4, 3, 701},
        FaultCase{"ForgedBridge", Peer::Bridge, Forged5, 4, 3, 801},
        FaultCase{"LongLibraryPairClean", Peer::Library, Clean, 4, 60, 1001},
        FaultCase{"LongLibraryPair1pct", Peer::Library, Mixed1, 10, 60, 1101},
        FaultCase{"LongLibraryPairDrop5pct", Peer::Library, Drop5, 10, 60, 1201},
        FaultCase{"LongLibraryPairCorrupt5pct", Peer::Library, Corrupt5, 10, 60, 1301},
        FaultCase{"LongLibraryPairRough5pct", Peer::Library, Rough5, 10, 60, 1401},
        FaultCase{"LongGnuGoClean", Peer::GnuGo, Clean, 4, 20, 2001},
        FaultCase{"LongGnuGo1pct", Peer::GnuGo, Mixed1, 10, 20, 2101},
        FaultCase{"LongGnuGoDrop5pct", Peer::GnuGo, Drop5, 10, 20, 2201},
        FaultCase{"LongGnuGoCorrupt5pct", Peer::GnuGo, Corrupt5, 10, 20, 2301},
        FaultCase{"LongGnuGoRough5pct", Peer::GnuGo, Rough5, 10, 20, 2401},
        // The sweep: 20 seeds for each pairing and colour, short games (3 stones of ours).
        FaultCase{"LongSweepLibraryPair5pct", Peer::Library, Mixed5, 40, 3, 3001},
        FaultCase{"LongSweepGnuGo5pct", Peer::GnuGo, Mixed5, 40, 3, 3101},
        FaultCase{"LongSweepBridge5pct", Peer::Bridge, Mixed5, 40, 3, 3201},
        FaultCase{"LongSweepForgedLibraryPair", Peer::Library, Forged5, 40, 3, 4001},
        FaultCase{"LongSweepForgedGnuGo", Peer::GnuGo, Forged5ToUs, 40, 3, 4101},
        FaultCase{"LongSweepForgedBridge", Peer::Bridge, Forged5, 40, 3, 4201}),
    [](const ::testing::TestParamInfo<FaultCase>& info) { return info.param.name; });

}  // namespace
