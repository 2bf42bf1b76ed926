// From the opponent's move reaching the device to its stone on the window: the real window
// (offscreen), the real qxjcom.dll over a pseudo-terminal, the benchmark playing the peer on the
// pty master. The board polls its line on a 100 ms tick, so most of the time is the wait for the
// next tick; what the program itself adds after that tick is reported apart.
//
// One iteration: after a random pause (so the move lands anywhere in the tick's period), the
// peer writes its MOVE; the event loop runs until the surface has painted the stone. Then, untimed,
// the board answers with a press and the peer acknowledges it.
//   total_*   write -> paint done            (what a person sees)
//   wait_*    write -> start of the tick that takes the move
//   ours_*    that tick's start -> paint done (receivexy, clocks, rules, read-outs, handing the
//             game so far to the kept copy's writer, the paint)
//   paint_*   the paint alone (the stone's tiles shown from the kept picture of the board)
// BM_OpponentStoneOnWindowWaitingForTheCopy is the anchor: the same, with the tick waiting until
// the copy is on disk, as when the window wrote it itself.
//
// A slow disk, every fsync taking 500 ms (both cases in one run):
//   QXJ_FSYNC_MS=500 LD_PRELOAD=build/bench/record/libslow_fsync.so build/bench/match/bench_match
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QEventLoop>
#include <QTimer>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <random>

#include "coords.h"
#include "board_geometry.h"
#include "coords.h"
#include "gotest.h"
#include "line.h"
#include "random_game.h"
#include "window.h"

namespace {

using namespace qxj::test;
using qxj::gmp::Command;
using Clock = std::chrono::steady_clock;

constexpr int MovesPerGame = 120;  // then Reset and a new game, so the board never fills

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

// Times the tick that takes the awaited stone and the paint that shows it.
class Watch : public QObject {
public:
    Watch(TForm1& form, bool waitForCopy) : form_(form), waitForCopy_(waitForCopy) {
        form.Timer1->installEventFilter(this);
        form.Surface()->installEventFilter(this);
    }
    void Await(int32_t x, int32_t y, QEventLoop* loop) {
        x_ = x, y_ = y, loop_ = loop;
    }
    Clock::time_point tick, paintStart, painted;
    bool copyLate = false;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (!loop_) return false;
        const bool there = form_.Game().Board[x_][y_] != qxj::Empty;
        if (watched == form_.Timer1 && event->type() == QEvent::Timer && !there) {
            tick = Clock::now();
            if (!waitForCopy_) return false;
            watched->event(event);
            if (!form_.KeptRecord().Finish(std::chrono::seconds(60))) copyLate = true;
            return true;
        } else if (watched == form_.Surface() && event->type() == QEvent::Paint && there) {
            paintStart = Clock::now();
            watched->event(event);  // paint now, to see when it is done
            painted = Clock::now();
            std::exchange(loop_, nullptr)->quit();
            return true;
        }
        return false;
    }

private:
    TForm1& form_;
    const bool waitForCopy_;
    int32_t x_ = 0, y_ = 0;
    QEventLoop* loop_ = nullptr;
};

class Match {
public:
    explicit Match(bool waitForCopy) : waitForCopy_(waitForCopy) {
        if (window_->EndRequested()) throw std::runtime_error("the window did not start");
        window_->White1Click();  // the peer, Black, moves first
        watch_ = std::make_unique<Watch>(*window_.form, waitForCopy);
        NewGame();
    }

    // One opponent move, timed from its write to its paint.
    void OpponentMove(Clock::time_point& written) {
        if (shadow_.MovesPlayed >= MovesPerGame) NewGame();
        Pause();
        const auto [x, y] = PlayRandomMove(shadow_, rng_, qxj::Black);
        const auto packet = qxj::gmp::Encode(
            peer_.Command(Command::Move, qxj::gmp::MoveValue(qxj::Black, qxj::GmpValue({x, y}))));
        QEventLoop loop;
        watch_->Await(x, y, &loop);
        QTimer limit;
        limit.singleShot(10000, &loop, [&] { loop.exit(1); });
        written = Clock::now();
        peer_.SendBytes(packet);
        if (loop.exec() != 0) throw std::runtime_error("the stone never showed");
        if (watch_->copyLate) throw std::runtime_error("the copy was not written within a minute");
    }

    // The board's answer, by a press on its surface, acknowledged by the peer.
    void LocalMove() {
        const auto [x, y] = PlayRandomMove(shadow_, rng_, qxj::White);
        window_->FormMouseDown(qxj::TileLeft(x) + 8, qxj::TileTop(y) + 8);
        // The anchor's own moves wait for their copy too, as the press did when it wrote it.
        if (waitForCopy_ && !window_->KeptRecord().Finish(std::chrono::seconds(60)))
            throw std::runtime_error("the copy was not written within a minute");
        Expect(Command::Move);
        peer_.Send(peer_.Ok());
    }

    const Watch& watch() const { return *watch_; }

private:
    void NewGame() {
        window_->Reset1Click();
        qxj::ResetGame(shadow_);
        peer_.Reset();
        window_->Start1Click();
        if (window_->Game().GameState != qxj::OpponentTurn) throw std::runtime_error("no game");
        if (!peer_.Next(10000ms)) throw std::runtime_error("no nudge from the board");
        peer_.Send(peer_.Command(Command::NewGame, 0));
        // White asks its questions first (handicap, board size, the position check); "unknown"
        // to each, as a far end that keeps none of them.
        for (;;) {
            const auto p = peer_.Next(10000ms);
            if (!p) throw std::runtime_error("the board fell silent");
            if (p->command == Command::Ok) break;
            if (p->command != Command::Query) throw std::runtime_error("the board did not ask its questions");
            peer_.Send(peer_.Command(Command::Answer, 0));
        }
        peer_.Send(peer_.Command(Command::Query, qxj::gmp::QueryColour));
        Expect(Command::Answer);
        peer_.Send(peer_.Ok());
    }

    // The event loop runs for 0-100 ms, so that moves arrive at every phase of the tick.
    void Pause() {
        QEventLoop loop;
        QTimer::singleShot(std::uniform_int_distribution<int>(0, 100)(rng_), &loop, &QEventLoop::quit);
        loop.exec();
    }

    void Expect(Command c) {
        if (!peer_.Await(c)) throw std::runtime_error("the board fell silent");
    }

    // The board's COM1 is the pty.
    static Pty& Plugged(Pty& pty) {
        setenv("QXJCOM_COM1", pty.path.c_str(), 1);
        return pty;
    }

    const bool waitForCopy_;
    Pty pty_;
    ScriptedPeer peer_{Plugged(pty_).master};
    Window window_;
    std::unique_ptr<Watch> watch_;
    qxj::GameData shadow_;  // the same game, to pick legal moves for both sides
    std::mt19937 rng_{5};
};

void Report(benchmark::State& state, const std::string& name, std::vector<double> ms) {
    if (ms.empty()) return;
    std::sort(ms.begin(), ms.end());
    auto at = [&](double q) { return ms[static_cast<size_t>(q * static_cast<double>(ms.size() - 1))]; };
    state.counters[name + "_p50_ms"] = at(0.50);
    state.counters[name + "_p99_ms"] = at(0.99);
    state.counters[name + "_max_ms"] = ms.back();
}

void OpponentStoneOnWindow(benchmark::State& state, bool waitForCopy) {
    Match match(waitForCopy);
    std::vector<double> total, wait, ours, paint;
    for (auto _ : state) {
        Clock::time_point written;
        try {
            match.OpponentMove(written);
        } catch (const std::exception& e) {
            state.SkipWithError(e.what());
            break;
        }
        const Watch& w = match.watch();
        state.SetIterationTime(std::chrono::duration<double>(w.painted - written).count());
        total.push_back(Ms(w.painted - written));
        wait.push_back(Ms(w.tick - written));
        ours.push_back(Ms(w.painted - w.tick));
        paint.push_back(Ms(w.painted - w.paintStart));
        match.LocalMove();
    }
    Report(state, "total", total);
    Report(state, "wait", wait);
    Report(state, "ours", ours);
    Report(state, "paint", paint);
}

void BM_OpponentStoneOnWindow(benchmark::State& state) { OpponentStoneOnWindow(state, false); }
BENCHMARK(BM_OpponentStoneOnWindow)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(300);

void BM_OpponentStoneOnWindowWaitingForTheCopy(benchmark::State& state) { OpponentStoneOnWindow(state, true); }
BENCHMARK(BM_OpponentStoneOnWindowWaitingForTheCopy)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(60);

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    // The board keeps every game on disk as it goes, part of "ours"; here in a scratch folder on
    // the file system of the real one, so that the cost is the real one.
    const std::filesystem::path parent = qxj::AutosaveFolder().parent_path();
    std::filesystem::create_directories(parent);
    std::string scratch = (parent / "qxjboard-bench-XXXXXX").string();
    if (!mkdtemp(scratch.data())) return 1;
    setenv("XDG_STATE_HOME", scratch.c_str(), 1);
    QApplication application(argc, argv);
    PrepareApplication();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::filesystem::remove_all(scratch);
    return 0;
}
