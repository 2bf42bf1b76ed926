// Real parts for line tests: pseudo-terminals, the real qxjcom.dll through the loader, and a
// scripted GMP peer on a pty master.
#pragma once

#include <dlfcn.h>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "gmp_packet.h"
#include "loader.h"
#include "moves.h"
#include "process.h"

namespace qxj::test {

// One pseudo-terminal, raw from the start as a serial line is: the library opens the slave by
// its path, the other end of the cable is the master.
class Pty {
public:
    Pty() {
        termios raw{};
        cfmakeraw(&raw);
        char name[256];
        if (openpty(&master, &slave, name, &raw, nullptr) != 0) throw std::runtime_error("openpty failed");
        path = name;
        fcntl(master, F_SETFD, FD_CLOEXEC);
        fcntl(slave, F_SETFD, FD_CLOEXEC);
    }
    ~Pty() { Close(); }
    Pty(const Pty&) = delete;
    Pty& operator=(const Pty&) = delete;

    // Both sides close, as when the process behind the cable dies.
    void Close() {
        if (master >= 0) close(master);
        if (slave >= 0) close(slave);
        master = slave = -1;
    }

    int master = -1, slave = -1;
    std::string path;
};

// qxjcom.dll loaded from the run directory by the loader; a private copy when `copy` is set, so
// that two instances with their own state can live in one process.
class Library {
public:
    explicit Library(bool copy = false) {
        std::string dir = QXJ_RUN_DIR;
        if (copy) {
            std::filesystem::copy_file(dir + "/qxjcom.dll", copyDir_.path + "/qxjcom.dll");
            dir = copyDir_.path;
        }
        link_ = LoadLink(dir, [this](const std::string& m) { messages.push_back(m); });
    }
    ~Library() {
        if (link_.table.closecom) link_.table.closecom();
        UnloadLink(link_);
    }
    Library(const Library&) = delete;
    Library& operator=(const Library&) = delete;
    const LinkTable* operator->() const { return &link_.table; }
    bool Complete() const { return link_.Complete(); }

    // Polls receivexy as the board's timer would, until a move comes or `timeout` passes.
    std::optional<Point> Receive(Ms timeout = 5000ms) const {
        std::optional<Point> move;
        WaitUntil(
            [&] {
                int32_t x = -1, y = -1;
                if (link_.table.receivexy(&x, &y) == QXJCOM_NO_MOVE) return false;
                move.emplace(x, y);
                return true;
            },
            timeout);
        return move;
    }

    // What the library's farend says: nothing while the far end is there, else the cause and
    // the far end's last words.
    struct Gone {
        std::string cause, words;
    };
    std::optional<Gone> FarEnd() const {
        using FarEndFn = decltype(&::farend);
        const auto fn = reinterpret_cast<FarEndFn>(dlsym(link_.handle, "farend"));
        if (!fn) throw std::runtime_error("the library has no farend");
        char cause[128] = "unchanged", words[256] = "unchanged";
        if (fn(cause, sizeof cause, words, sizeof words) == QXJCOM_FAR_END_THERE) return std::nullopt;
        return Gone{cause, words};
    }
    // Polls farend until the far end is gone or `timeout` passes.
    std::optional<Gone> AwaitGone(Ms timeout) const {
        std::optional<Gone> gone;
        WaitUntil([&] { return (gone = FarEnd()).has_value(); }, timeout);
        return gone;
    }

    // What the library's comerror says: why the last initcom or newgame failed; nothing when it
    // says none.
    std::optional<std::string> Failure() const {
        if (!link_.table.comerror) throw std::runtime_error("the library has no comerror");
        char text[256] = "unchanged";
        const int32_t told = link_.table.comerror(text, sizeof text);
        if (told == QXJCOM_NO_CAUSE) {
            if (text[0] != '\0') throw std::runtime_error("comerror said none but left text");
            return std::nullopt;
        }
        return text;
    }

    std::vector<std::string> messages;

private:
    TempDir copyDir_;
    LoadedLink link_;
};

// The far end of the line, played by the test: builds packets with its own sequence bits and
// reads the library's packets from the pty master.
class ScriptedPeer {
public:
    explicit ScriptedPeer(int fd) : fd_(fd) {}

    // The next numbered command of ours, with fresh bits.
    gmp::Packet Command(gmp::Command c, uint16_t value) {
        my_ = !my_;
        return {my_, his_, c, value};
    }
    gmp::Packet Ok() const { return {my_, his_, gmp::Command::Ok, 0}; }

    void Send(const gmp::Packet& p) const { SendBytes(gmp::Encode(p)); }
    template <typename Bytes>
    void SendBytes(const Bytes& bytes) const {
        if (write(fd_, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size()))
            throw std::runtime_error("write to pty master failed");
    }

    // The next packet from the library, or nothing within `timeout`. A numbered command's bits
    // are taken, as a GMP end does on accepting it. Repeats of the last command, which the library
    // sends when the line is quiet, are passed over unless `repeats` asks for them.
    std::optional<gmp::Packet> Next(Ms timeout = 5000ms, bool repeats = false) {
        const auto end = std::chrono::steady_clock::now() + timeout;
        for (;;) {
            const auto left = std::chrono::duration_cast<Ms>(end - std::chrono::steady_clock::now());
            if (left.count() <= 0) return std::nullopt;
            pollfd p{fd_, POLLIN, 0};
            if (poll(&p, 1, static_cast<int>(left.count())) <= 0) continue;
            uint8_t b;
            if (read(fd_, &b, 1) != 1) continue;
            if (auto packet = reader_.Feed(b)) {
                if (packet->command == gmp::Command::Ok) return packet;
                if (packet == lastCommand_ && !repeats) continue;
                lastCommand_ = packet;
                his_ = packet->s;
                return packet;
            }
        }
    }

    // Reads packets until one carries `c`; false when the line falls silent first.
    bool Await(gmp::Command c, Ms timeout = 10000ms) {
        for (;;) {
            const auto p = Next(timeout);
            if (!p) return false;
            if (p->command == c) return true;
        }
    }

    // After our NEWGAME to a White library: its questions (the handicap, the position check)
    // answered as GNU Go answers them, 0 for "unknown", up to the OK that closes them. False when
    // the line falls silent first.
    bool AnswerQuestions(Ms timeout = 10000ms) {
        bool asked = false;
        for (;;) {
            const auto p = Next(timeout);
            if (!p) return false;
            if (p->command == gmp::Command::Ok && asked) return true;
            if (p->command == gmp::Command::Query) {
                asked = true;
                Send(Command(gmp::Command::Answer, 0));
            }
        }
    }

    void Reset() {
        my_ = his_ = false;
        reader_ = {};
        lastCommand_.reset();
    }

private:
    int fd_;
    bool my_ = false, his_ = false;
    std::optional<gmp::Packet> lastCommand_;
    gmp::PacketReader reader_;
};

}  // namespace qxj::test
