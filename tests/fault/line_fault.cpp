// A faulty null-modem cable for tests: two pseudo-terminals whose slave ends are linked at two
// paths; bytes written at one end reach the other after seeded, reproducible faults.
//
//   line_fault --a /tmp/com1 --b /tmp/peer [--drop P] [--corrupt P] [--dup P] [--delay P]
//              [--max-delay-ms N] [--forge P] [--forge-kinds K,...] [--forge-to a|b|both]
//              [--seed N] [--stats FILE] [--capture PREFIX] [--trace FILE]
//
// Each rate applies per byte and per direction. --forge turns that share of the whole packets into
// other packets whose checksum fits, which no GMP end can tell from real ones (a garbled packet
// passes the 7-bit checksum once in 128): K is ok (the packet becomes an OK with its own sequence
// bits), okbits (an OK with other sequence bits), answer (an ANSWER with another value) or move (a
// MOVE to another point); one of those that fit the packet is drawn. --forge-to limits forgery to
// the packets that reach end a or end b. Forgery comes first, then the byte faults. A delayed byte holds up the bytes behind it, as a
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
#include <utility>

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

enum ForgeKind : unsigned { ForgeOk = 1, ForgeOkBits = 2, ForgeAnswer = 4, ForgeMove = 8 };

struct Rates {
    double drop = 0, corrupt = 0, dup = 0, delay = 0;
    int maxDelayMs = 50;
    double forge = 0;
    unsigned forgeKinds = ForgeOk;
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
    long in = 0, out = 0, dropped = 0, corrupted = 0, duplicated = 0, delayed = 0, forged = 0;
    // The packet under way, held until it is whole so that it can be forged as a whole.
    unsigned char packet[4] = {};
    int packetBytes = 0;
    bool forges = true;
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

constexpr unsigned char Checksum(const unsigned char* p) {
    return static_cast<unsigned char>(0x80 | ((p[0] + p[2] + p[3]) & 0x7F));
}

// Turns a whole, valid packet into another valid one, at the forge rate.
void Forge(Direction& d, const Rates& r, std::mt19937_64& rng) {
    unsigned char* p = d.packet;
    if (!d.forges || p[1] != Checksum(p) || (p[2] & 0x08)) return;
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    if (!(unit(rng) < r.forge)) return;
    const int command = (p[2] >> 4) & 7;
    unsigned fitting = 0;
    if (command != 0) fitting |= ForgeOk | ForgeOkBits;
    if (command == 4) fitting |= ForgeAnswer;
    if (command == 5) fitting |= ForgeMove;
    fitting &= r.forgeKinds;
    if (!fitting) return;
    unsigned kinds[4];
    int count = 0;
    for (unsigned k = ForgeOk; k <= ForgeMove; k <<= 1)
        if (fitting & k) kinds[count++] = k;
    const unsigned kind = kinds[rng() % static_cast<unsigned>(count)];
    const unsigned char was[4] = {p[0], p[1], p[2], p[3]};
    int value = ((p[2] & 7) << 7) | (p[3] & 0x7F);
    int newCommand = command;
    switch (kind) {
    case ForgeOkBits:
        p[0] = static_cast<unsigned char>(p[0] ^ (1 + rng() % 3));
        [[fallthrough]];
    case ForgeOk:
        newCommand = 0;
        break;
    case ForgeAnswer: {
        // Small values are the ones that mean something: colours, handicaps, sizes.
        const int other = rng() % 2 ? static_cast<int>(rng() % 11) : static_cast<int>(rng() % 1024);
        value = other == value ? (value + 1) % 1024 : other;
        break;
    }
    case ForgeMove:
        value = (value & 0x200) | static_cast<int>(1 + (((value & 0x1FF) + rng() % 360) % 361));
        break;
    }
    p[2] = static_cast<unsigned char>(0x80 | (newCommand << 4) | ((value >> 7) & 7));
    p[3] = static_cast<unsigned char>(0x80 | (value & 0x7F));
    p[1] = Checksum(p);
    ++d.forged;
    if (trace) {
        const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - started).count();
        fprintf(trace, "%8lld %s forged %02x %02x %02x %02x -> %02x %02x %02x %02x\n", static_cast<long long>(ms),
                d.name, was[0], was[1], was[2], was[3], p[0], p[1], p[2], p[3]);
    }
}

// The held part of a packet goes on to the byte faults.
void Release(Direction& d, const Rates& r, std::mt19937_64& rng) {
    for (int i = 0; i < d.packetBytes; ++i) Accept(d, d.packet[i], r, rng);
    d.packetBytes = 0;
}

// A byte as sent: packets are gathered whole for forgery, everything else passes on at once.
void Take(Direction& d, unsigned char byte, const Rates& r, std::mt19937_64& rng) {
    if (r.forge <= 0) return Accept(d, byte, r, rng);
    if (byte <= 0x03) {
        Release(d, r, rng);
        d.packet[0] = byte;
        d.packetBytes = 1;
    } else if (byte >= 0x80 && d.packetBytes > 0) {
        d.packet[d.packetBytes++] = byte;
        if (d.packetBytes == 4) {
            Forge(d, r, rng);
            Release(d, r, rng);
        }
    } else {
        Release(d, r, rng);
        Accept(d, byte, r, rng);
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
        fprintf(f, "%s in=%ld out=%ld dropped=%ld corrupted=%ld duplicated=%ld delayed=%ld forged=%ld\n",
                dirs[i].name, dirs[i].in, dirs[i].out, dirs[i].dropped, dirs[i].corrupted, dirs[i].duplicated,
                dirs[i].delayed, dirs[i].forged);
    if (path) fclose(f);
}

}  // namespace

int main(int argc, char** argv) {
    std::string linkA, linkB;
    const char* statsPath = nullptr;
    std::string capturePrefix;
    Rates rates;
    unsigned long long seed = 1;
    std::string forgeTo = "both";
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
        else if (k == "--forge") rates.forge = atof(v);
        else if (k == "--forge-kinds") {
            rates.forgeKinds = 0;
            const std::string list = std::string(",") + v + ",";
            const std::pair<const char*, unsigned> names[] = {
                {",ok,", ForgeOk}, {",okbits,", ForgeOkBits}, {",answer,", ForgeAnswer}, {",move,", ForgeMove}};
            for (auto [name, kind] : names)
                if (list.find(name) != std::string::npos) rates.forgeKinds |= kind;
            if (!rates.forgeKinds) {
                fprintf(stderr, "line_fault: no forgery kind in %s (ok, okbits, answer, move)\n", v);
                return 2;
            }
        }
        else if (k == "--forge-to") forgeTo = v;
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
    dirs[0].forges = forgeTo != "a";  // a->b reaches b
    dirs[1].forges = forgeTo != "b";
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
            for (ssize_t k = 0; k < n; ++k) Take(dirs[i], buf[k], rates, rng);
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
