// Runs a piece of a test in a child process of its own: for what must not stay with the test
// (a lowered file-size limit, another user, a private mount), or what a crash may end.
#pragma once

#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <string>

namespace qxj::test {

// The unprivileged user that tests run as when they need to be without root's powers.
inline constexpr uid_t Nobody = 65534;

// Drops root's powers for good (no-op for another user); false when that failed.
inline bool BecomeNobody() {
    if (geteuid() != 0) return true;
    return setgroups(0, nullptr) == 0 && setgid(Nobody) == 0 && setuid(Nobody) == 0;
}

// Runs `body` in a forked child and returns what it returned; "child failed: ..." when the child
// did not end normally.
inline std::string InChild(const std::function<std::string()>& body) {
    int out[2];
    if (pipe(out) != 0) return "child failed: no pipe";
    const pid_t pid = fork();
    if (pid < 0) return "child failed: no fork";
    if (pid == 0) {
        close(out[0]);
        const std::string answer = body();
        const bool written = write(out[1], answer.data(), answer.size()) == static_cast<ssize_t>(answer.size());
        _exit(written ? 0 : 3);
    }
    close(out[1]);
    std::string answer;
    char buffer[4096];
    for (ssize_t n; (n = read(out[0], buffer, sizeof buffer)) > 0;) answer.append(buffer, static_cast<size_t>(n));
    close(out[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return "child failed: status " + std::to_string(status) + ", said: " + answer;
    return answer;
}

}  // namespace qxj::test
