// A faulty null-modem cable for tests: two pseudo-terminals whose slave ends are linked at two
// paths; bytes written at one end reach the other after seeded, reproducible faults.
//
//   line_fault --a /tmp/com1 --b /tmp/peer [--drop P] [--corrupt P] [--dup P] [--delay P]
//              [--max-delay-ms N] [--seed N] [--stats FILE] [--capture PREFIX] [--trace FILE]
//
// Each rate applies per byte and per direction. A delayed byte holds up the bytes behind it, as a
// stalled line would; nothing is reordered. SIGUSR1 unplugs the cable (the pty masters close, so
// both ends see a hang-up); SIGTERM or SIGINT ends the program and writes the statistics.
// --capture writes the bytes as delivered, one file per direction: PREFIX.a2b and PREFIX.b2a.
// --trace writes a line per byte taken in: milliseconds since the start, direction, byte, fate.
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <algorithm>
#include <deque>
#include <random>
#include <string>

namespace {

volatile sig_atomic_t stopRequested = 0;
volatile sig_atomic_t unplugRequested = 0;

using Clock = std::chrono::steady_clock;
FILE* trace = nullptr;
const Clock::time_point started = Clock::now();

void Trace(const char* direction, unsigned char byte, const char* fate) {
    if (!trace) return;
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - started).count();
    fprintf(trace, "%8lld %s %02x %s\n", static_cast<long long>(ms), direction, byte, fate);
}

struct Rates {
    double drop = 0, corrupt = 0, dup = 0, delay = 0;
    int maxDelayMs = 50;
};

struct Direction {
    const char* name;
    int from = -1, to = -1;
    struct Pending {
        unsigned char byte;
        Clock::time_point due;
    };
    std::deque<Pending> queue;
    FILE* capture = nullptr;
    Clock::time_point lastDue{};
    long in = 0, out = 0, dropped = 0, corrupted = 0, duplicated = 0, delayed = 0;
};

struct Pty {
    int master = -1, slave = -1;
    std::string link;
};

bool OpenPty(Pty& p, const std::string& link) {
    char name[256];
    if (openpty(&p.master, &p.slave, name, nullptr, nullptr) != 0) return false;
    termios t{};
    tcgetattr(p.slave, &t);
    cfmakeraw(&t);
    tcsetattr(p.slave, TCSANOW, &t);
    fcntl(p.master, F_SETFL, fcntl(p.master, F_GETFL) | O_NONBLOCK);
    unlink(link.c_str());
    if (symlink(name, link.c_str()) != 0) return false;
    p.link = link;
    return true;
}

void Accept(Direction& d, unsigned char byte, const Rates& r, std::mt19937_64& rng) {
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    ++d.in;
    if (unit(rng) < r.drop) {
        ++d.dropped;
        Trace(d.name, byte, "dropped");
        return;
    }
    const unsigned char sent = byte;
    if (unit(rng) < r.corrupt) {
        byte ^= static_cast<unsigned char>(1 + rng() % 255);
        ++d.corrupted;
    }
    Trace(d.name, sent, sent == byte ? "" : "corrupted");
    auto due = std::max(Clock::now(), d.lastDue);
    if (unit(rng) < r.delay) {
        due += std::chrono::milliseconds(1 + static_cast<int>(rng() % static_cast<unsigned>(r.maxDelayMs)));
        ++d.delayed;
    }
    d.lastDue = due;
    d.queue.push_back({byte, due});
    if (unit(rng) < r.dup) {
        d.queue.push_back({byte, due});
        ++d.duplicated;
    }
}

void Flush(Direction& d) {
    const auto now = Clock::now();
    while (!d.queue.empty() && d.queue.front().due <= now) {
        const ssize_t n = write(d.to, &d.queue.front().byte, 1);
        if (n != 1) return;  // the other end is full or gone: retry later
        if (d.capture) fputc(d.queue.front().byte, d.capture);
        d.queue.pop_front();
        ++d.out;
    }
}

void WriteStats(const char* path, const Direction* dirs) {
    FILE* f = path ? fopen(path, "w") : stderr;
    if (!f) return;
    for (int i = 0; i < 2; ++i)
        fprintf(f, "%s in=%ld out=%ld dropped=%ld corrupted=%ld duplicated=%ld delayed=%ld\n", dirs[i].name,
                dirs[i].in, dirs[i].out, dirs[i].dropped, dirs[i].corrupted, dirs[i].duplicated,
                dirs[i].delayed);
    if (path) fclose(f);
}

}  // namespace

int main(int argc, char** argv) {
    std::string linkA, linkB;
    const char* statsPath = nullptr;
    std::string capturePrefix;
    Rates rates;
    unsigned long long seed = 1;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string k = argv[i];
        const char* v = argv[i + 1];
        if (k == "--a") linkA = v;
        else if (k == "--b") linkB = v;
        else if (k == "--drop") rates.drop = atof(v);
        else if (k == "--corrupt") rates.corrupt = atof(v);
        else if (k == "--dup") rates.dup = atof(v);
        else if (k == "--delay") rates.delay = atof(v);
        else if (k == "--max-delay-ms") rates.maxDelayMs = std::max(1, atoi(v));
        else if (k == "--seed") seed = strtoull(v, nullptr, 10);
        else if (k == "--stats") statsPath = v;
        else if (k == "--capture") capturePrefix = v;
        else if (k == "--trace") {
            trace = fopen(v, "w");
            if (trace) setvbuf(trace, nullptr, _IOLBF, 0);  // complete up to a kill
        }
        else {
            fprintf(stderr, "line_fault: unknown option %s\n", k.c_str());
            return 2;
        }
    }
    if (linkA.empty() || linkB.empty()) {
        fprintf(stderr, "usage: line_fault --a PATH --b PATH [rates]\n");
        return 2;
    }
    Pty a, b;
    if (!OpenPty(a, linkA) || !OpenPty(b, linkB)) {
        perror("line_fault: pty");
        return 1;
    }
    signal(SIGTERM, [](int) { stopRequested = 1; });
    signal(SIGINT, [](int) { stopRequested = 1; });
    signal(SIGUSR1, [](int) { unplugRequested = 1; });
    signal(SIGPIPE, SIG_IGN);
    printf("ready\n");
    fflush(stdout);

    std::mt19937_64 rng(seed);
    Direction dirs[2];
    dirs[0].name = "a->b";
    dirs[0].from = a.master;
    dirs[0].to = b.master;
    dirs[1].name = "b->a";
    dirs[1].from = b.master;
    dirs[1].to = a.master;
    if (!capturePrefix.empty()) {
        dirs[0].capture = fopen((capturePrefix + ".a2b").c_str(), "wb");
        dirs[1].capture = fopen((capturePrefix + ".b2a").c_str(), "wb");
    }

    while (!stopRequested) {
        if (unplugRequested) {
            // The slaves were kept open only to hold the line up; closing everything hangs it up.
            close(a.master);
            close(b.master);
            close(a.slave);
            close(b.slave);
            unlink(a.link.c_str());
            unlink(b.link.c_str());
            while (!stopRequested) pause();
            break;
        }
        pollfd fds[2] = {{a.master, POLLIN, 0}, {b.master, POLLIN, 0}};
        int timeoutMs = 100;
        for (const Direction& d : dirs) {
            if (d.queue.empty()) continue;
            const auto wait =
                std::chrono::duration_cast<std::chrono::milliseconds>(d.queue.front().due - Clock::now());
            timeoutMs = std::min(timeoutMs, std::max(1, static_cast<int>(wait.count())));
        }
        poll(fds, 2, timeoutMs);
        for (int i = 0; i < 2; ++i) {
            if (!(fds[i].revents & POLLIN)) continue;
            unsigned char buf[512];
            const ssize_t n = read(dirs[i].from, buf, sizeof buf);
            for (ssize_t k = 0; k < n; ++k) Accept(dirs[i], buf[k], rates, rng);
        }
        Flush(dirs[0]);
        Flush(dirs[1]);
    }
    WriteStats(statsPath, dirs);
    if (trace) fclose(trace);
    for (Direction& d : dirs)
        if (d.capture) fclose(d.capture);
    unlink(a.link.c_str());
    unlink(b.link.c_str());
    return 0;
}
