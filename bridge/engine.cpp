/*
 * Turns a command line into arguments, runs the program as a child with pipes on its standard
 * input and output, and ends it again. The words from SplitCommandLine can serve as the argv of
 * StartEngine, whose EngineProcess then holds the pid and the parent's two pipe ends until
 * StopEngine closes them and sets the fields to -1. EndOf reaps the child once it has ended, so a
 * later wait on the same pid finds nothing.
 */
#include "engine.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cctype>
#include <cstring>
#include <initializer_list>
#include <thread>

namespace qxj::gtp {

std::optional<std::vector<std::string>> SplitCommandLine(std::string_view line) {
    std::vector<std::string> words;
    std::string word;
    // Tells an empty quoted word from no word at all: a '' b gives three words, the middle one
    // empty.
    bool inWord = false;
    char quote = 0;
    for (size_t i = 0; i < line.size(); ++i) {
        const char c = line[i];
        if (quote == '\'') {
            if (c == '\'') quote = 0;
            else word += c;
        } else if (quote == '"') {
            if (c == '"') {
                quote = 0;
            } else if (c == '\\' && i + 1 < line.size() &&
                       (line[i + 1] == '"' || line[i + 1] == '\\')) {
                // Before any other character the backslash stays, so "a\b" in double quotes keeps
                // all three characters.
                word += line[++i];
            } else {
                word += c;
            }
        } else if (c == '\'' || c == '"') {
            quote = c;
            inWord = true;
        } else if (c == '\\' && i + 1 < line.size()) {
            word += line[++i];
            inWord = true;
        } else if (std::isspace(static_cast<unsigned char>(c))) {
            if (inWord) words.push_back(std::move(word));
            // A moved-from string has an unspecified value, so it is cleared before the next word.
            word.clear();
            inWord = false;
        } else {
            word += c;
            inWord = true;
        }
    }
    if (quote) return std::nullopt;
    if (inWord) words.push_back(std::move(word));
    if (words.empty()) return std::nullopt;
    return words;
}

namespace {

// Closes what is open of the pipes; keeps errno for the message.
void ClosePipes(std::initializer_list<int*> pipes) {
    const int saved = errno;
    for (int* p : pipes)
        for (int i = 0; i < 2; ++i)
            if (p[i] >= 0) close(p[i]);
    errno = saved;
}

}  // namespace

Result<EngineProcess> StartEngine(const std::vector<std::string>& argv) {
    // -1 marks an end that was not opened, which ClosePipes passes over.
    int toEngine[2] = {-1, -1}, fromEngine[2] = {-1, -1}, report[2] = {-1, -1};
    if (pipe2(toEngine, O_CLOEXEC) != 0 || pipe2(fromEngine, O_CLOEXEC) != 0 || pipe2(report, O_CLOEXEC) != 0) {
        ClosePipes({toEngine, fromEngine, report});
        return Fail(std::string("no pipe: ") + std::strerror(errno));
    }
    // Built before the fork, because allocating memory is not async-signal-safe in the child.
    std::vector<char*> args;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    const pid_t parent = getpid();
    const pid_t pid = fork();
    if (pid < 0) {
        ClosePipes({toEngine, fromEngine, report});
        return Fail(std::string("cannot fork: ") + std::strerror(errno));
    }
    if (pid == 0) {
        // Only async-signal-safe calls from here on. The engine goes when the bridge goes, even
        // when the bridge is killed and cannot stop it.
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        // If the bridge died before prctl took effect, no death signal would come; a changed
        // parent tells that case.
        if (getppid() != parent) _exit(127);
        // dup2 does not copy close-on-exec, so 0 and 1 survive the exec while the original pipe
        // ends close.
        dup2(toEngine[0], 0);
        dup2(fromEngine[1], 1);
        // Ignored signals and the blocked mask pass through exec, and main sets both before it
        // starts the engine.
        signal(SIGPIPE, SIG_DFL);
        sigset_t none;
        sigemptyset(&none);
        sigprocmask(SIG_SETMASK, &none, nullptr);
        execvp(args[0], args.data());
        const int e = errno;
        [[maybe_unused]] ssize_t n = write(report[1], &e, sizeof e);
        _exit(127);
    }
    // While the parent held these write ends, neither the report nor the engine's output would
    // ever reach end of file.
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
        return Fail("cannot start the engine " + argv[0] + ": " + std::strerror(e));
    }
    // The two ends of a pipe have separate status flags, so the engine still sees blocking input
    // and output.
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
        // Tested after waitpid, so even a wait of zero looks at the process once.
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
    // The kill is reached only while the child is not yet reaped, so its pid cannot have passed to
    // another process.
    if (engine.pid > 0 && !EndOf(engine.pid, grace)) {
        kill(engine.pid, SIGKILL);
        waitpid(engine.pid, nullptr, 0);
    }
    engine.pid = -1;
    if (engine.out >= 0) close(engine.out);
    engine.out = -1;
}

}  // namespace qxj::gtp
