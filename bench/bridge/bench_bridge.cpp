// What the bridge adds to every move, beyond the engine's thinking: from the board's packet written
// on the device to the "play" line reaching the engine, and from the engine's genmove answer written
// to the packet reaching the board. The bridge's real loop on a pty (opened as gtp2gmp opens it) and
// pipes; the board is a GMP session on the pty's other end, the engine answers at once.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/eventfd.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "bridge.h"
#include "coords.h"
#include "serial_line.h"

namespace {

using Clock = std::chrono::steady_clock;
namespace gmp = qxj::gmp;

// Every game appends to the same two vectors, so the percentiles run over all games together. play
// is timed from board to engine, move from engine to board.
struct Samples {
    std::vector<double> play, move;  // microseconds
};

double Micros(Clock::duration d) { return std::chrono::duration<double, std::micro>(d).count(); }

// A write may take only part of the data, so it repeats from where the last one stopped.
void WriteAll(int fd, const void* data, size_t size) {
    const auto* p = static_cast<const uint8_t*>(data);
    while (size > 0) {
        const ssize_t n = write(fd, p, size);
        if (n < 0) throw std::runtime_error("write failed");
        p += n;
        size -= static_cast<size_t>(n);
    }
}

// One game of `pairs` moves each: the board Black, the bridge and its engine White.
void PlayGame(int pairs, Samples& samples) {
    int master = -1, slave = -1;
    char name[256];
    termios raw{};
    // Raw mode keeps the terminal layer from echoing or translating bytes, which would corrupt
    // binary packets.
    cfmakeraw(&raw);
    if (openpty(&master, &slave, name, &raw, nullptr) != 0) throw std::runtime_error("openpty failed");
    // A pty does not pace bytes to the baud rate, so the figures hold no wire time.
    const auto opened = qxj::line::OpenLine(name, B9600);
    if (!opened) throw std::runtime_error(opened.error());
    const int line = *opened;
    int toEngine[2], fromEngine[2];
    if (pipe2(toEngine, O_CLOEXEC) != 0 || pipe2(fromEngine, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
    // Only the bridge's ends of the pipes are non-blocking; this side reads after poll reports
    // data.
    fcntl(toEngine[1], F_SETFL, O_NONBLOCK);
    fcntl(fromEngine[0], F_SETFL, O_NONBLOCK);
    const int stop = eventfd(0, EFD_CLOEXEC);

    qxj::gtp::Options options;
    options.colour = qxj::White;
    qxj::gtp::Bridge bridge(options, line, toEngine[1], fromEngine[0], -1, stop);
    std::thread loop([&] { bridge.Run(); });

    gmp::Session board(Clock::now());
    board.Begin(qxj::Black, Clock::now());
    std::string fromBridge;
    Clock::time_point boardSent{}, answered{};
    bool awaitingPlay = false, awaitingMove = false, boardToMove = true;
    // The board plays odd GMP values and the engine even ones, so no point is used twice. 170
    // pairs end at 339 and 340, within 361.
    int boardPoint = 1, enginePoint = 2, done = 0;

    auto flushBoard = [&] {
        const auto out = board.TakeOutput();
        if (out.empty()) return;
        // The clock starts at the first output after a move is queued, just before the write.
        // Later output, such as a repeat, does not restart it, because boardSent is no longer
        // zero.
        if (awaitingPlay && boardSent == Clock::time_point{}) boardSent = Clock::now();
        WriteAll(master, out.data(), out.size());
    };
    auto answer = [&](const std::string& text) {
        // A GTP success reply ends with an empty line, even when it carries no text.
        const std::string a = "= " + text + "\n\n";
        WriteAll(fromEngine[1], a.data(), a.size());
    };

    // Sends the session's opening bytes now rather than after the first poll has waited.
    flushBoard();
    const auto deadline = Clock::now() + std::chrono::seconds(60);
    while (done < pairs) {
        if (Clock::now() > deadline) throw std::runtime_error("the game stalled after " + std::to_string(done) + " moves, board at " + std::to_string(boardPoint) + (awaitingPlay ? " awaiting play" : "") + (awaitingMove ? " awaiting move" : ""));
        // boardToMove returns only with the engine's reply, so one pair is under way at a time and
        // its timestamps cannot mix with the next pair's.
        if (board.phase() == gmp::Phase::Playing && boardToMove) {
            boardToMove = false;
            const auto move = qxj::PointOfGmpValue(boardPoint);
            boardPoint += 2;
            awaitingPlay = true;
            boardSent = {};
            if (!move || !board.QueueMove(*move, Clock::now())) throw std::runtime_error("the board's move was refused");
            flushBoard();
        }
        pollfd fds[2] = {{master, POLLIN, 0}, {toEngine[0], POLLIN, 0}};
        // The 20 ms limit lets Tick and the deadline check run even when nothing arrives.
        poll(fds, 2, 20);
        if (fds[0].revents & POLLIN) {
            uint8_t bytes[256];
            const ssize_t n = read(master, bytes, sizeof bytes);
            // Taken before Receive, so the board's own decoding is not counted.
            const auto now = Clock::now();
            if (n > 0) board.Receive(bytes, static_cast<size_t>(n), now);
            // A read that completes no move leaves the wait open; the sample uses the time of the
            // read that does.
            if (awaitingMove && board.TakeMove()) {
                samples.move.push_back(Micros(now - answered));
                awaitingMove = false;
                boardToMove = true;
                ++done;
            }
        }
        if (fds[1].revents & POLLIN) {
            char text[4096];
            const ssize_t n = read(toEngine[0], text, sizeof text);
            const auto now = Clock::now();
            if (n > 0) fromBridge.append(text, static_cast<size_t>(n));
            // One read may bring several lines or part of one; an unfinished line stays in
            // fromBridge for the next read.
            for (size_t end; (end = fromBridge.find('\n')) != std::string::npos;) {
                const std::string command = fromBridge.substr(0, end);
                fromBridge.erase(0, end + 1);
                if (command.rfind("play ", 0) == 0) {
                    samples.play.push_back(Micros(now - boardSent));
                    awaitingPlay = false;
                    answer("");
                } else if (command.rfind("genmove ", 0) == 0) {
                    // enginePoint 2 is column 2 in the bottom row, answered as "B1".
                    const std::string vertex = qxj::GtpVertex(qxj::PointOfGmpValue(enginePoint).value_or(qxj::PassPoint));
                    enginePoint += 2;
                    awaitingMove = true;
                    // Stamped before the answer is written, so the figure includes the write
                    // itself.
                    answered = Clock::now();
                    answer(vertex);
                } else {
                    // Denies every command the bridge asks about and accepts all others with an
                    // empty reply.
                    answer(command.rfind("known_command", 0) == 0 ? "false" : "");
                }
            }
        }
        // Runs after the reads, so that whatever the packets or the clock gave the session to send
        // leaves in this same turn.
        board.Tick(Clock::now());
        flushBoard();
    }

    // An eventfd takes writes of exactly eight bytes, hence the uint64_t.
    const uint64_t one = 1;
    WriteAll(stop, &one, sizeof one);
    // The thread must end before the descriptors close, since the bridge works on them until Run
    // returns.
    loop.join();
    for (int fd : {master, slave, line, toEngine[0], toEngine[1], fromEngine[0], fromEngine[1], stop}) close(fd);
}

// Takes a copy to sort and picks a sample without interpolating: for 510 values, q = 0.99 gives
// index 503 (503.91 cut down). No samples give 0.
double Percentile(std::vector<double> v, double q) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0.0 : v[static_cast<size_t>(q * static_cast<double>(v.size() - 1))];
}

// Three games of 170 moves a side; the figures are the bridge's own latency in microseconds.
void BM_BridgeLatencyPerMove(benchmark::State& state) {
    Samples samples;
    for (auto _ : state) {
        for (int game = 0; game < 3; ++game) PlayGame(170, samples);
    }
    state.counters["play_p50_us"] = Percentile(samples.play, 0.50);
    state.counters["play_p99_us"] = Percentile(samples.play, 0.99);
    state.counters["move_p50_us"] = Percentile(samples.move, 0.50);
    state.counters["move_p99_us"] = Percentile(samples.move, 0.99);
    state.counters["samples"] = static_cast<double>(samples.play.size());
}
// One iteration already gathers the samples of three whole games.
BENCHMARK(BM_BridgeLatencyPerMove)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
