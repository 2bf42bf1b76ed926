// What the board's GUI thread pays for the line: the cost of sendxy and receivexy calls, and the
// time from a packet's last byte reaching the device to receivexy reporting the move. The real
// qxjcom.dll over a pseudo-terminal; the benchmark itself plays the peer on the pty master.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <future>
#include <memory>

#include "line.h"

namespace {

using namespace qxj::test;
using qxj::gmp::Command;
using qxj::gmp::MoveWhiteBit;
using Clock = std::chrono::steady_clock;

struct Line {
    Line() {
        setenv("QXJCOM_COM1", pty.path.c_str(), 1);
        if (!lib.Complete() || lib->initcom(1) != 1) throw std::runtime_error("no line");
        auto started = std::async(std::launch::async, [&] { return lib->newgame(1); });
        Expect(Command::NewGame);
        peer.Send(peer.Command(Command::Query, qxj::gmp::QueryColour));
        Expect(Command::Answer);
        peer.Send(peer.Ok());
        if (started.get() != 1) throw std::runtime_error("no game");
    }

    // Skips the library's OKs up to its next command of kind `c`.
    void Expect(Command c) {
        if (!peer.Await(c)) throw std::runtime_error("the library fell silent");
    }

    // Our move goes out and the peer acknowledges it.
    void OurMove() {
        if (lib->sendxy(4, 4) != 1) throw std::runtime_error("sendxy failed");
        Expect(Command::Move);
        peer.Send(peer.Ok());
    }

    Pty pty;
    Library lib;
    ScriptedPeer peer{pty.master};
};

Line& TheLine() {
    static Line line;
    return line;
}

void Percentiles(benchmark::State& state, std::vector<double>& us) {
    if (us.empty()) return;
    std::sort(us.begin(), us.end());
    auto at = [&](double q) { return us[static_cast<size_t>(q * static_cast<double>(us.size() - 1))]; };
    state.counters["p50_us"] = at(0.50);
    state.counters["p99_us"] = at(0.99);
    state.counters["max_us"] = us.back();
}

double Micros(Clock::duration d) { return std::chrono::duration<double, std::micro>(d).count(); }

void BM_SendXY(benchmark::State& state) {
    Line& line = TheLine();
    std::vector<double> us;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        const int32_t ok = line.lib->sendxy(4, 4);
        const auto t1 = Clock::now();
        state.SetIterationTime(std::chrono::duration<double>(t1 - t0).count());
        us.push_back(Micros(t1 - t0));
        if (ok != 1) state.SkipWithError("sendxy failed");
        line.Expect(Command::Move);
        line.peer.Send(line.peer.Ok());
    }
    Percentiles(state, us);
}
BENCHMARK(BM_SendXY)->UseManualTime()->Iterations(5000);

void BM_ReceiveXYEmpty(benchmark::State& state) {
    Line& line = TheLine();
    std::vector<double> us;
    int32_t x, y;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        const int32_t got = line.lib->receivexy(&x, &y);
        const auto t1 = Clock::now();
        state.SetIterationTime(std::chrono::duration<double>(t1 - t0).count());
        us.push_back(Micros(t1 - t0));
        if (got != 0) state.SkipWithError("a move out of nowhere");
    }
    Percentiles(state, us);
}
BENCHMARK(BM_ReceiveXYEmpty)->UseManualTime()->Iterations(100000);

// One iteration: the peer writes its MOVE to the device; receivexy is polled without pause until
// it reports the move. The time counted is from just before the write to that report. The successful
// call's own cost is reported as call_p50_us / call_p99_us.
void BM_DeliveryLatency(benchmark::State& state) {
    Line& line = TheLine();
    std::vector<double> latency, call;
    int32_t x, y;
    for (auto _ : state) {
        state.PauseTiming();
        line.OurMove();  // keeps the turns alternating
        const auto packet = qxj::gmp::Encode(line.peer.Command(Command::Move, MoveWhiteBit | 61));
        state.ResumeTiming();
        // Taken before the write: the woken line thread may pre-empt the writer inside it.
        const auto written = Clock::now();
        line.peer.SendBytes(packet);
        for (;;) {
            const auto c0 = Clock::now();
            const int32_t got = line.lib->receivexy(&x, &y);
            const auto c1 = Clock::now();
            if (got) {
                latency.push_back(Micros(c1 - written));
                call.push_back(Micros(c1 - c0));
                state.SetIterationTime(std::chrono::duration<double>(c1 - written).count());
                break;
            }
        }
    }
    Percentiles(state, latency);
    if (!call.empty()) {
        std::sort(call.begin(), call.end());
        state.counters["call_p50_us"] = call[call.size() / 2];
        state.counters["call_p99_us"] = call[(call.size() - 1) * 99 / 100];
    }
}
BENCHMARK(BM_DeliveryLatency)->UseManualTime()->Iterations(2000);

}  // namespace

BENCHMARK_MAIN();
