// Start-up of the board against a bare Qt window built the same way: time from launching the
// process until its window has been painted, the processor time it used up to then (user and
// system, which a busy machine disturbs less than the time on the clock), and its peak resident
// memory. Each iteration launches each once, one after the other; the counters are medians over the
// iterations. Goal: the board within 1.2x the bare window's time and 1.25x its memory.
//
// Measured twice: on an X server (a private Xvfb, as the program runs on a desktop) and offscreen.
// Offscreen the bare window costs next to nothing, so its ratios overstate what a user sees.
// For scale, the same bare window showing a single label: most of what the board adds is the cost
// of showing text at all (the font configuration, the faces, their glyphs).
#include <benchmark/benchmark.h>

#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

struct Launch {
    double ms;
    double cpuMs;
    long peakKb;
};

double Ms(const timeval& t) { return t.tv_sec * 1e3 + t.tv_usec / 1e3; }

Launch Run(const std::vector<std::string>& command) {
    int out[2];
    if (pipe(out) != 0) throw std::runtime_error("pipe");
    const auto start = std::chrono::steady_clock::now();
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(out[1], STDOUT_FILENO);
        close(out[0]);
        close(out[1]);
        std::vector<char*> argv;
        for (const auto& a : command) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execv(argv[0], argv.data());
        _exit(127);
    }
    close(out[1]);
    std::string said;
    char c;
    while (read(out[0], &c, 1) == 1 && c != '\n') said += c;
    const auto shown = std::chrono::steady_clock::now();
    close(out[0]);
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    if (said != "shown") throw std::runtime_error(command[0] + " did not show its window");
    return {std::chrono::duration<double, std::milli>(shown - start).count(),
            Ms(usage.ru_utime) + Ms(usage.ru_stime), usage.ru_maxrss};
}

// A private X server for the time of one benchmark; none when Xvfb is not installed.
class XServer {
public:
    XServer() {
        int fd[2];
        if (pipe(fd) != 0) return;
        pid_ = fork();
        if (pid_ == 0) {
            close(fd[0]);
            prctl(PR_SET_PDEATHSIG, SIGTERM);  // no stray server when the benchmark dies
            const std::string displayFd = std::to_string(fd[1]);
            execlp("Xvfb", "Xvfb", "-displayfd", displayFd.c_str(), "-screen", "0", "1024x768x24", "-nolisten",
                   "tcp", static_cast<char*>(nullptr));
            _exit(127);
        }
        close(fd[1]);
        std::string number;
        char c;
        while (pid_ > 0 && read(fd[0], &c, 1) == 1 && c != '\n') number += c;
        close(fd[0]);
        if (!number.empty()) display_ = ":" + number;
    }
    ~XServer() {
        if (pid_ <= 0) return;
        kill(pid_, SIGTERM);
        waitpid(pid_, nullptr, 0);
    }
    XServer(const XServer&) = delete;
    XServer& operator=(const XServer&) = delete;

    const std::string& Display() const { return display_; }

private:
    pid_t pid_ = -1;
    std::string display_;
};

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

void WindowStartUp(benchmark::State& state, const char* platform) {
    const std::string xcb = "xcb";
    std::unique_ptr<XServer> server;
    if (platform == xcb) {
        server = std::make_unique<XServer>();
        if (server->Display().empty()) {
            state.SkipWithError("no X server: Xvfb is not installed");
            for (auto _ : state) {
            }
            return;
        }
        setenv("DISPLAY", server->Display().c_str(), 1);
    }
    setenv("QT_QPA_PLATFORM", platform, 1);

    struct Series {
        std::vector<double> ms, cpuMs, kb;
        void Add(const Launch& l) { ms.push_back(l.ms), cpuMs.push_back(l.cpuMs), kb.push_back(l.peakKb); }
    } bare, label, board;
    for (auto _ : state) {
        bare.Add(Run({QXJ_BARE_PROBE, QXJ_RUN_DIR}));
        label.Add(Run({QXJ_BARE_PROBE, QXJ_RUN_DIR, "label"}));
        const Launch shown = Run({QXJ_BOARD_PROBE, QXJ_RUN_DIR});
        board.Add(shown);
        state.SetIterationTime(shown.ms / 1000.0);
    }
    auto& c = state.counters;
    c["bare_ms"] = Median(bare.ms);
    c["label_ms"] = Median(label.ms);
    c["board_ms"] = Median(board.ms);
    c["time_ratio"] = Median(board.ms) / Median(bare.ms);
    c["time_ratio_label"] = Median(board.ms) / Median(label.ms);
    c["bare_cpu_ms"] = Median(bare.cpuMs);
    c["board_cpu_ms"] = Median(board.cpuMs);
    c["cpu_ratio"] = Median(board.cpuMs) / Median(bare.cpuMs);
    c["bare_peak_kb"] = Median(bare.kb);
    c["label_peak_kb"] = Median(label.kb);
    c["board_peak_kb"] = Median(board.kb);
    c["memory_ratio"] = Median(board.kb) / Median(bare.kb);
    c["memory_ratio_label"] = Median(board.kb) / Median(label.kb);
}
BENCHMARK_CAPTURE(WindowStartUp, xcb, "xcb")->Iterations(41)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(WindowStartUp, offscreen, "offscreen")
    ->Iterations(41)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
