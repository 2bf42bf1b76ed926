// The opponent goes away in mid-game: GNU Go killed behind a cable that stays, the cable unplugged,
// or a socat cable that ends with its GNU Go. The library must go on answering at once without
// spinning, close promptly, and play a new game once a fresh opponent is on the same path.
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <termios.h>

#include "faulty_cable.h"
#include "gnugo.h"
#include "line.h"
#include "random_game.h"
#include "sgf_moves.h"

namespace {

using namespace qxj::test;
using SteadyClock = std::chrono::steady_clock;

enum class Vanish { GnuGoKilled, CableUnplugged, SocatEnded };

struct VanishCase {
    const char* name;
    Vanish how;
    bool onOurTurn;  // it goes while we are to move; else while it is to move
    const char* gone;  // what farend says 3 s later (the silence limit cut to 2 s); null: there
};

void PrintTo(const VanishCase& c, std::ostream* os) { *os << c.name; }

double CpuSeconds() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
           static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

template <typename F>
std::chrono::duration<double, std::milli> Timed(F&& f) {
    const auto start = SteadyClock::now();
    f();
    return SteadyClock::now() - start;
}

class VanishTest : public ::testing::TestWithParam<VanishCase> {
protected:
    // A GNU Go playing White for game `round`, on the device at `device`.
    void StartOpponent(int round) {
        sgf = dir.path + "/round" + std::to_string(round) + ".sgf";
        log = dir.path + "/round" + std::to_string(round) + ".err";
        const std::vector<std::string> gnugo = GnuGoGmp(sgf, "white");
        if (GetParam().how == Vanish::SocatEnded) {
            // A socat that was killed leaves its link behind, pointing at a pty number that the
            // next pty anywhere on the machine may take.
            std::filesystem::remove(device);
            socat = std::make_unique<Child>(SocatTo(device, gnugo), -1, log);
            ASSERT_TRUE(WaitUntil([&] { return std::filesystem::exists(device); }, 20000ms));
            return;
        }
        if (!cable) {
            cable = std::make_unique<FaultyCable>(dir.path, Faults{}, 1);
            ASSERT_TRUE(cable->Ready());
            ASSERT_EQ(cable->a, device);
        }
        const int io = open(cable->b.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
        ASSERT_GE(io, 0);
        ASSERT_EQ(flock(io, LOCK_EX | LOCK_NB), 0) << "GNU Go's end is held by another program";
        tcflush(io, TCIFLUSH);  // what we said to nobody is not for the new opponent
        opponent = std::make_unique<Child>(gnugo, io, log);
        close(io);
    }

    // `n` moves each way, ours first; appends them to `played`.
    void Exchange(int n) {
        for (int i = 0; i < n; ++i) {
            const Point ours = PlayRandomMove(board, rng, qxj::Black);
            played.push_back(ours);
            ASSERT_EQ(lib->sendxy(ours.x, ours.y), QXJCOM_DONE);
            const auto theirs = lib.Receive(60000ms);
            ASSERT_TRUE(theirs.has_value()) << ReadFile(log);
            qxj::NullObserver view;
            ASSERT_TRUE(qxj::PlayMove(board, view, theirs->x, theirs->y, qxj::White));
            played.push_back(*theirs);
        }
    }

    void NewGame() {
        qxj::ResetGame(board);
        played.clear();
        setenv("QXJCOM_COM1", device.c_str(), 1);
        setenv("QXJCOM_SILENCE_SECONDS", "2", 1);
        ASSERT_EQ(lib->initcom(1), QXJCOM_DONE);
        unsetenv("QXJCOM_SILENCE_SECONDS");
        ASSERT_EQ(lib->newgame(1), QXJCOM_DONE) << ReadFile(log);
    }

    TempDir dir;
    const std::string device = dir.path + "/com-a";
    std::string sgf, log;
    std::unique_ptr<FaultyCable> cable;
    std::unique_ptr<Child> opponent, socat;
    Library lib;
    qxj::GameData board;
    std::mt19937 rng{7};
    std::vector<Point> played;
};


TEST_P(VanishTest, TheLibraryCarriesOnAndPlaysAgainWithAFreshOpponent) {
    const VanishCase& c = GetParam();
    ASSERT_TRUE(lib.Complete());
    ASSERT_NO_FATAL_FAILURE(StartOpponent(1));
    ASSERT_NO_FATAL_FAILURE(NewGame());
    ASSERT_NO_FATAL_FAILURE(Exchange(3));
    if (!c.onOurTurn) {
        const Point ours = PlayRandomMove(board, rng, qxj::Black);
        ASSERT_EQ(lib->sendxy(ours.x, ours.y), QXJCOM_DONE);
    }

    switch (c.how) {
    case Vanish::GnuGoKilled:
        opponent.reset();
        break;
    case Vanish::CableUnplugged:
        cable->Unplug();
        break;
    case Vanish::SocatEnded:
        socat.reset();
        break;
    }

    // Three seconds of the board's timer: receivexy every 100 ms, each call at once, and the
    // library's thread idle in between.
    const double cpuBefore = CpuSeconds();
    std::chrono::duration<double, std::milli> slowest{0};
    int delivered = 0;
    for (int tick = 0; tick < 30; ++tick) {
        int32_t x = 0, y = 0;
        int32_t got = 0;
        slowest = std::max(slowest, Timed([&] { got = lib->receivexy(&x, &y); }));
        delivered += got;
        std::this_thread::sleep_for(100ms);
    }
    const double cpu = CpuSeconds() - cpuBefore;
    EXPECT_LE(delivered, c.onOurTurn ? 0 : 1) << "only a move sent before it went may arrive";
    EXPECT_LT(slowest.count(), 1000.0) << "receivexy must return at once";
    EXPECT_LT(cpu, 0.5) << "the line thread spins: " << cpu << " s of CPU in 3 s";
    const auto gone = lib.FarEnd();
    EXPECT_EQ(gone ? gone->cause : "(there)", c.gone ? c.gone : "(there)");
    if (c.onOurTurn) {
        const Point ours = PlayRandomMove(board, rng, qxj::Black);
        int32_t sent = -1;
        const auto took = Timed([&] { sent = lib->sendxy(ours.x, ours.y); });
        EXPECT_LT(took.count(), 100.0) << "sendxy must return at once";
        // A hung-up line is known for gone; a silent one might still carry the move.
        EXPECT_EQ(sent, c.how == Vanish::GnuGoKilled ? 1 : 0);
    }
    EXPECT_LT(Timed([&] { lib->closecom(); }).count(), 2000.0) << "closecom must return promptly";

    // A fresh opponent on the same path, and a new game with it.
    if (c.how == Vanish::CableUnplugged) {
        cable->Stop();
        cable.reset();
    }
    ASSERT_NO_FATAL_FAILURE(StartOpponent(2));
    ASSERT_NO_FATAL_FAILURE(NewGame());
    ASSERT_NO_FATAL_FAILURE(Exchange(3));
    EXPECT_EQ(Points(GnuGoRecord(sgf, played.size(), 20000ms)), played)
        << "the new opponent holds a different game";
    lib->closecom();
}

INSTANTIATE_TEST_SUITE_P(
    Line, VanishTest,
    // A cable that stays gives no hang-up: only silence, where something is owed to us, tells.
    ::testing::Values(VanishCase{"GnuGoKilledOnOurTurn", Vanish::GnuGoKilled, true, nullptr},
                      VanishCase{"GnuGoKilledOnItsTurn", Vanish::GnuGoKilled, false, "the far end fell silent"},
                      VanishCase{"CableUnpluggedOnOurTurn", Vanish::CableUnplugged, true, "the line hung up"},
                      VanishCase{"CableUnpluggedOnItsTurn", Vanish::CableUnplugged, false, "the line hung up"},
                      VanishCase{"SocatEndedOnOurTurn", Vanish::SocatEnded, true, "the line hung up"},
                      VanishCase{"SocatEndedOnItsTurn", Vanish::SocatEnded, false, "the line hung up"}),
    [](const ::testing::TestParamInfo<VanishCase>& info) { return info.param.name; });

}  // namespace
