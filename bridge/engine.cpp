#include "engine.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <thread>

namespace qxj::gtp {

std::optional<EngineProcess> StartEngine(const std::vector<std::string>& argv, std::string& error) {
    int toEngine[2], fromEngine[2], report[2];
    if (pipe2(toEngine, O_CLOEXEC) != 0 || pipe2(fromEngine, O_CLOEXEC) != 0 || pipe2(report, O_CLOEXEC) != 0) {
        error = std::string("no pipe: ") + std::strerror(errno);
        return std::nullopt;
    }
    std::vector<char*> args;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    const pid_t parent = getpid();
    const pid_t pid = fork();
    if (pid < 0) {
        error = std::string("cannot fork: ") + std::strerror(errno);
        return std::nullopt;
    }
    if (pid == 0) {
        // Only async-signal-safe calls from here on. The engine goes when the bridge goes, even
        // when the bridge is killed and cannot stop it.
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (getppid() != parent) _exit(127);
        dup2(toEngine[0], 0);
        dup2(fromEngine[1], 1);
        signal(SIGPIPE, SIG_DFL);
        sigset_t none;
        sigemptyset(&none);
        sigprocmask(SIG_SETMASK, &none, nullptr);
        execvp(args[0], args.data());
        const int e = errno;
        [[maybe_unused]] ssize_t n = write(report[1], &e, sizeof e);
        _exit(127);
    }
    close(toEngine[0]);
    close(fromEngine[1]);
    close(report[1]);
    // The report pipe closes unwritten when exec succeeds.
    int e = 0;
    ssize_t n;
    while ((n = read(report[0], &e, sizeof e)) < 0 && errno == EINTR) {
    }
    close(report[0]);
    if (n == sizeof e) {
        waitpid(pid, nullptr, 0);
        close(toEngine[1]);
        close(fromEngine[0]);
        error = "cannot start the engine " + argv[0] + ": " + std::strerror(e);
        return std::nullopt;
    }
    fcntl(toEngine[1], F_SETFL, O_NONBLOCK);
    fcntl(fromEngine[0], F_SETFL, O_NONBLOCK);
    return EngineProcess{pid, toEngine[1], fromEngine[0]};
}

std::optional<std::string> EndOf(pid_t pid, std::chrono::milliseconds wait) {
    const auto end = std::chrono::steady_clock::now() + wait;
    for (;;) {
        int status = 0;
        const pid_t r = waitpid(pid, &status, WNOHANG);
        if (r == pid) {
            if (WIFEXITED(status)) return "exited with status " + std::to_string(WEXITSTATUS(status));
            if (WIFSIGNALED(status))
                return "crashed (signal " + std::to_string(WTERMSIG(status)) + ", " + strsignal(WTERMSIG(status)) + ")";
            return "ended";
        }
        if (r < 0) return "ended";
        if (std::chrono::steady_clock::now() >= end) return std::nullopt;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

void StopEngine(EngineProcess& engine, std::chrono::milliseconds grace) {
    if (engine.in >= 0) {
        static constexpr char quit[] = "quit\n";
        [[maybe_unused]] ssize_t n = write(engine.in, quit, sizeof quit - 1);
        close(engine.in);
        engine.in = -1;
    }
    if (engine.pid > 0 && !EndOf(engine.pid, grace)) {
        kill(engine.pid, SIGKILL);
        waitpid(engine.pid, nullptr, 0);
    }
    engine.pid = -1;
    if (engine.out >= 0) close(engine.out);
    engine.out = -1;
}

}  // namespace qxj::gtp
