// Real processes and files for tests: waiting on a condition, private temporary folders, child
// processes that die with their process group, and settings read from the environment.
#pragma once

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "number.h"
#include "private_folders.h"

namespace qxj::test {

using namespace std::chrono_literals;
using Ms = std::chrono::milliseconds;

// A free TCP port on loopback, as the kernel hands one out.
inline int FreePort() {
    const int s = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof a;
    bind(s, reinterpret_cast<sockaddr*>(&a), size);
    getsockname(s, reinterpret_cast<sockaddr*>(&a), &size);
    close(s);
    return ntohs(a.sin_port);
}

// True while a socket listens on `port` (the kernel's table, so no connection is taken).
inline bool Listening(int port) {
    std::ifstream table("/proc/net/tcp");
    std::string line;
    std::getline(table, line);
    char local[16];
    std::snprintf(local, sizeof local, ":%04X", port);
    while (std::getline(table, line)) {
        std::istringstream fields(line);
        std::string slot, address, remote, state;
        fields >> slot >> address >> remote >> state;
        if (address.ends_with(local) && state == "0A") return true;
    }
    return false;
}

// The scripts that ./run starts.
inline const std::string ScriptsDir = QXJ_SCRIPTS_DIR;

// Polls `done` every few milliseconds until it holds or `timeout` passes.
inline bool WaitUntil(const std::function<bool()>& done, Ms timeout) {
    const auto end = std::chrono::steady_clock::now() + timeout;
    while (!done()) {
        if (std::chrono::steady_clock::now() >= end) return false;
        std::this_thread::sleep_for(2ms);
    }
    return true;
}

// A whole number from the environment, `otherwise` when unset or empty.
inline int EnvInt(const char* name, int otherwise) {
    const char* text = std::getenv(name);
    return text && *text ? std::atoi(text) : otherwise;
}

// A file's text; empty when it cannot be read.
inline std::string ReadFile(const std::string& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Writes `text` as the whole of the file at `path`; false when it cannot.
inline bool WriteFile(const std::string& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
    return static_cast<bool>(out.flush());
}

// A private folder in the run's own temporary folder, removed with everything in it, locked
// folders included.
class TempDir {
public:
    TempDir() {
        std::string pattern = CaseTemp() + "/qxj-test-XXXXXX";
        if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
        path = pattern;
    }
    ~TempDir() { RemoveTree(path); }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    std::string path;
};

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
    // The child is reaped only here, once its group is killed: until then its pid, and with it the
    // group's id, cannot pass to a process of another test, whose group this would kill.
    ~Child() {
        kill(-pid_, SIGKILL);
        while (waitpid(-pid_, nullptr, 0) > 0 || errno == EINTR) {
        }
    }
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;

    pid_t Pid() const { return pid_; }

    // Sends `signal` to the process itself, not its group.
    void Signal(int signal) const { kill(pid_, signal); }

    // Waits up to `timeout` for the process to end; true when it has.
    bool WaitExit(Ms timeout) {
        return WaitUntil([&] { return !Running(); }, timeout);
    }

    // True while the process runs. An ended one is left unreaped (see the destructor); one that
    // NoStrays reaped has ended too.
    bool Running() {
        if (exited_) return false;
        siginfo_t info{};
        if (waitid(P_PID, static_cast<id_t>(pid_), &info, WEXITED | WNOHANG | WNOWAIT) == 0) {
            if (info.si_pid == pid_) {
                exited_ = true;
                exitCode_ = info.si_code == CLD_EXITED ? info.si_status : -1;
            }
        } else if (errno == ECHILD) {
            exited_ = true;
        }
        return !exited_;
    }

    // The exit status once it has ended by exit, else -1.
    int ExitStatus() { return Running() ? -1 : exitCode_; }

private:
    pid_t pid_ = -1;
    bool exited_ = false;
    int exitCode_ = -1;
};

struct Process {
    pid_t pid, parent;
    std::string name;
    char state;  // 'Z' once ended and not yet reaped
};

inline std::vector<Process> Processes() {
    std::vector<Process> all;
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
        const std::string pid = entry.path().filename();
        const std::optional<int32_t> id = ParseInteger(pid);
        if (!id || pid.find_first_not_of("0123456789") != std::string::npos) continue;
        std::ifstream stat(entry.path() / "stat");
        std::string line;
        if (!std::getline(stat, line)) continue;
        // pid (name) state ppid ...; the name may hold spaces and parentheses.
        const auto open = line.find('('), close = line.rfind(')');
        if (open == std::string::npos || close == std::string::npos) continue;
        std::istringstream rest(line.substr(close + 2));
        char state;
        pid_t parent;
        rest >> state >> parent;
        all.push_back({*id, parent, line.substr(open + 1, close - open - 1), state});
    }
    return all;
}

// Everything below `root`, by name.
inline std::multimap<std::string, pid_t> Descendants(pid_t root) {
    const auto all = Processes();
    std::multimap<std::string, pid_t> found;
    std::vector<pid_t> todo{root};
    while (!todo.empty()) {
        const pid_t p = todo.back();
        todo.pop_back();
        for (const auto& q : all)
            if (q.parent == p) {
                found.emplace(q.name, q.pid);
                todo.push_back(q.pid);
            }
    }
    return found;
}

// `root` and the processes below it that run `program` (by /proc/PID/exe): a launcher that has
// become the program, or the programs it started.
inline std::vector<pid_t> RunningProgram(pid_t root, const std::filesystem::path& program) {
    std::vector<pid_t> found;
    auto add = [&](pid_t pid) {
        std::error_code error;
        if (std::filesystem::read_symlink("/proc/" + std::to_string(pid) + "/exe", error) == program)
            found.push_back(pid);
    };
    add(root);
    for (const auto& [name, pid] : Descendants(root)) add(pid);
    return found;
}

// True once no process is left below this one, the subreaper (a Child makes it one): what a child
// orphaned comes to us. Reaps the ended ones.
inline bool NoStrays(Ms timeout) {
    return WaitUntil(
        [] {
            while (waitpid(-1, nullptr, WNOHANG) > 0) {
            }
            return Descendants(getpid()).empty();
        },
        timeout);
}

// The processes below this one that still run (ended ones not yet reaped left out), by name, but
// for `besides` and what runs below it: what a run has left behind at the moment its launcher
// ended, before any of it could end late.
inline std::string LiveStrays(pid_t besides = 0) {
    const auto all = Processes();
    std::multimap<std::string, pid_t> others;
    if (besides > 0) others = Descendants(besides);
    std::string live;
    for (const auto& [name, pid] : Descendants(getpid())) {
        bool other = pid == besides;
        for (const auto& [otherName, otherPid] : others) other = other || otherPid == pid;
        for (const auto& p : all)
            if (p.pid == pid && p.state != 'Z' && !other) live += name + " ";
    }
    return live;
}

// A variable of a running process's environment as it was started; none when unset or unreadable.
inline std::optional<std::string> EnvironmentOf(pid_t pid, const std::string& name) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/environ", std::ios::binary);
    for (std::string entry; std::getline(in, entry, '\0');)
        if (entry.compare(0, name.size() + 1, name + "=") == 0) return entry.substr(name.size() + 1);
    return std::nullopt;
}

// The command line process `pid` was started with, argument by argument.
inline std::vector<std::string> CommandLineOf(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/cmdline", std::ios::binary);
    std::vector<std::string> argv;
    for (std::string arg; std::getline(in, arg, '\0');) argv.push_back(arg);
    return argv;
}

// Sets an environment variable for as long as it lives (a Child started meanwhile inherits it).
class ScopedEnv {
public:
    // No value unsets the variable for as long.
    ScopedEnv(const char* name, const std::optional<std::string>& value) : name_(name) {
        if (const char* old = std::getenv(name)) old_ = old;
        value ? setenv(name, value->c_str(), 1) : unsetenv(name);
    }
    ~ScopedEnv() { old_ ? setenv(name_, old_->c_str(), 1) : unsetenv(name_); }
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    const char* name_;
    std::optional<std::string> old_;
};

}  // namespace qxj::test
