#include "bridge.h"

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <thread>

#include "engine.h"

namespace qxj::gtp {

namespace {

using gmp::Clock;
using gmp::Time;

// The session's timers want a call at least every 100 ms.
constexpr int TickMilliseconds = 50;

// After its reason the line stays open this long, so that the board reads it before the hang-up
// (a hang-up throws away what the line still holds).
constexpr auto LingerAfterReason = std::chrono::milliseconds(300);

constexpr size_t MostReadAtOnce = 64 * 1024;

}  // namespace

Bridge::Bridge(const Options& options, int line, int engineIn, int engineOut, pid_t engine, int stop)
    : core_(options, Clock::now()),
      line_(line),
      engineIn_(engineIn),
      engineOut_(engineOut),
      stop_(stop),
      engine_(engine) {}

int Bridge::Run() {
    core_.Start(Clock::now());
    Carry();
    while (!core_.status()) {
        pollfd fds[4] = {{stop_, POLLIN, 0},
                         {line_, static_cast<short>(POLLIN | (core_.toLine().empty() ? 0 : POLLOUT)), 0},
                         {engineOut_, POLLIN, 0},
                         {engineIn_, static_cast<short>(core_.toEngine().empty() ? 0 : POLLOUT), 0}};
        int wait = TickMilliseconds;
        if (const auto due = core_.answerDue()) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(*due - Clock::now());
            wait = static_cast<int>(std::clamp<int64_t>(left.count() + 1, 0, wait));
        }
        poll(fds, 4, wait);
        if (fds[0].revents) return 0;
        const Time now = Clock::now();
        if (fds[1].revents & (POLLIN | POLLHUP | POLLERR)) ReadLine(now);
        if (core_.status()) break;
        if (fds[2].revents & (POLLIN | POLLHUP | POLLERR)) ReadEngine(now);
        if (core_.status()) break;
        core_.Tick(now);
        Carry();
    }
    // What the board is owed (the OK of its last move, our last move) goes out before the close.
    for (int i = 0; i < 20 && !core_.toLine().empty(); ++i) {
        pollfd p{line_, POLLOUT, 0};
        if (poll(&p, 1, 10) > 0 && (p.revents & (POLLHUP | POLLERR))) break;
        FlushLine();
    }
    if (core_.saidWhy()) std::this_thread::sleep_for(LingerAfterReason);
    return *core_.status();
}

void Bridge::ReadLine(Time now) {
    uint8_t buffer[256];
    for (;;) {
        const ssize_t n = read(line_, buffer, sizeof buffer);
        if (n > 0) {
            core_.FromLine(buffer, static_cast<size_t>(n), now);
            continue;
        }
        if (n < 0 && (errno == EAGAIN || errno == EINTR)) return;
        // A pty whose other end closed reads EIO, or 0 bytes with poll saying HUP.
        if (n == 0) {
            pollfd p{line_, POLLIN, 0};
            if (poll(&p, 1, 0) <= 0 || !(p.revents & (POLLHUP | POLLERR))) return;
        }
        core_.LineHungUp();
        Carry();
        return;
    }
}

void Bridge::ReadEngine(Time now) {
    // All that is there is read before any of it is taken: an answer that came before its
    // command went out answers nothing. An engine that floods its output is read a bounded piece
    // at a time, the rest on the next turn of the loop.
    engineBytes_.clear();
    char buffer[4096];
    while (engineBytes_.size() < MostReadAtOnce) {
        const ssize_t n = read(engineOut_, buffer, sizeof buffer);
        if (n > 0) {
            engineBytes_.append(buffer, static_cast<size_t>(n));
            continue;
        }
        if (n < 0 && (errno == EAGAIN || errno == EINTR)) break;
        // End of its output: the engine is gone.
        core_.EngineClosed(engineBytes_, now, [this]() -> std::optional<std::string> {
            if (engine_ <= 0) return std::nullopt;
            return EndOf(engine_, std::chrono::milliseconds(500));
        });
        Carry();
        return;
    }
    core_.FromEngine(engineBytes_, now);
    Carry();
}

void Bridge::Carry() {
    FlushEngine();
    FlushLine();
    for (const auto& message : core_.TakeMessages()) std::fprintf(stderr, "gtp2gmp: %s\n", message.c_str());
    const auto reports = core_.TakeReports();
    for (const auto& report : reports) std::printf("gtp2gmp: %s\n", report.c_str());
    if (!reports.empty()) std::fflush(stdout);
}

void Bridge::FlushEngine() {
    if (core_.toEngine().empty()) return;
    const ssize_t n = write(engineIn_, core_.toEngine().data(), core_.toEngine().size());
    if (n > 0) core_.WroteToEngine(static_cast<size_t>(n));
    // A closed pipe (EPIPE) shows up as the end of the engine's output as well.
}

void Bridge::FlushLine() {
    if (core_.toLine().empty()) return;
    const ssize_t n = write(line_, core_.toLine().data(), core_.toLine().size());
    if (n > 0) core_.WroteToLine(static_cast<size_t>(n));
}

}  // namespace qxj::gtp
