// Real parts for line tests: pseudo-terminals, the real qxjcom.dll through the loader, a scripted
// GMP peer on a pty master, and child processes that die with their process group.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "gmp_packet.h"
#include "loader.h"

namespace qxj::test {

using namespace std::chrono_literals;
using Ms = std::chrono::milliseconds;

// Polls `done` every few milliseconds until it holds or `timeout` passes.
inline bool WaitUntil(const std::function<bool()>& done, Ms timeout) {
    const auto end = std::chrono::steady_clock::now() + timeout;
    while (!done()) {
        if (std::chrono::steady_clock::now() >= end) return false;
        std::this_thread::sleep_for(2ms);
    }
    return true;
}

class TempDir {
public:
    TempDir() {
        char pattern[] = "/tmp/qxj-line-XXXXXX";
        if (!mkdtemp(pattern)) throw std::runtime_error("mkdtemp failed");
        path = pattern;
    }
    ~TempDir() { std::filesystem::remove_all(path); }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    std::string path;
};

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
    ~Pty() {
        close(master);
        close(slave);
    }
    Pty(const Pty&) = delete;
    Pty& operator=(const Pty&) = delete;
    int master = -1, slave = -1;
    std::string path;
};

// qxjcom.dll loaded from `dir` by the loader; a private copy when `copy` is set, so that two
// instances with their own state can live in one process.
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
    std::optional<std::pair<int32_t, int32_t>> Receive(Ms timeout = 5000ms) const {
        std::optional<std::pair<int32_t, int32_t>> move;
        WaitUntil(
            [&] {
                int32_t x = -1, y = -1;
                if (link_.table.receivexy(&x, &y) == 0) return false;
                move.emplace(x, y);
                return true;
            },
            timeout);
        return move;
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

// Where GNU Go lives: Debian's /usr/games, or on PATH.
inline std::string GnuGoProgram() {
    for (const char* candidate : {"/usr/games/gnugo", "/usr/bin/gnugo", "/usr/local/bin/gnugo"})
        if (access(candidate, X_OK) == 0) return candidate;
    return "gnugo";
}

// A child process in a process group of its own; the whole group is killed on destruction, so no
// GNU Go or socat outlives a test.
class Child {
public:
    // `io` >= 0 becomes the child's standard input and output; standard error goes to `errPath`.
    Child(const std::vector<std::string>& argv, int io, const std::string& errPath) {
        // Grandchildren (GNU Go under socat) come back to us when their parent dies, to be reaped.
        prctl(PR_SET_CHILD_SUBREAPER, 1);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        if (io >= 0) {
            posix_spawn_file_actions_adddup2(&actions, io, 0);
            posix_spawn_file_actions_adddup2(&actions, io, 1);
        } else {
            posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
        }
        posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawnattr_t attr;
        posix_spawnattr_init(&attr);
        posix_spawnattr_setpgroup(&attr, 0);
        sigset_t none;
        sigemptyset(&none);
        posix_spawnattr_setsigmask(&attr, &none);
        posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK);
        std::vector<char*> args;
        for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        const int rc = posix_spawnp(&pid_, args[0], &actions, &attr, args.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        posix_spawnattr_destroy(&attr);
        if (rc != 0) throw std::runtime_error("cannot start " + argv[0]);
    }
    ~Child() {
        kill(-pid_, SIGKILL);
        while (waitpid(-pid_, nullptr, 0) > 0 || errno == EINTR) {
        }
    }
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;

    // Sends `signal` to the process itself, not its group.
    void Signal(int signal) const { kill(pid_, signal); }

    // Waits up to `timeout` for the process to end; true when it has.
    bool WaitExit(Ms timeout) {
        return WaitUntil([&] { return !Running(); }, timeout);
    }

    // True while the process runs.
    bool Running() {
        if (exited_) return false;
        int status = 0;
        if (waitpid(pid_, &status, WNOHANG) == pid_) exited_ = true;
        return !exited_;
    }

private:
    pid_t pid_ = -1;
    bool exited_ = false;
};

}  // namespace qxj::test

#include <algorithm>
#include <fstream>
#include <random>
#include <regex>
#include <sstream>

#include "game.h"
#include "random_game.h"

namespace qxj::test {

// The moves of an SGF file in order, as (x, y) with (0, 0) for a pass; empty when unreadable.
inline std::vector<std::pair<int32_t, int32_t>> SgfMoves(const std::string& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    const std::string sgf = text.str();
    std::vector<std::pair<int32_t, int32_t>> moves;
    static const std::regex move(R"(;\s*[BW]\[([a-s]{2}|tt|)\])");
    for (auto it = std::sregex_iterator(sgf.begin(), sgf.end(), move); it != std::sregex_iterator(); ++it) {
        const std::string point = (*it)[1];
        if (point.empty() || point == "tt")
            moves.emplace_back(0, 0);
        else
            moves.emplace_back(point[0] - 'a' + 1, point[1] - 'a' + 1);
    }
    return moves;
}

// GNU Go's record once it holds at least `count` moves, cut to `count` (an extra pass of its own may
// follow); what it holds at `timeout`, else. GNU Go writes the file anew after every move, so a
// single read may catch it half written.
inline std::vector<std::pair<int32_t, int32_t>> RecordedMoves(const std::string& sgf, size_t count,
                                                               Ms timeout) {
    std::vector<std::pair<int32_t, int32_t>> moves;
    WaitUntil(
        [&] {
            moves = SgfMoves(sgf);
            return moves.size() >= count;
        },
        timeout);
    if (moves.size() > count) moves.resize(count);
    return moves;
}

inline std::string ReadFile(const std::string& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

}  // namespace qxj::test
