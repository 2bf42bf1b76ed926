// Start-up of the board against a bare Qt window built the same way: time from launching the
// process until its window has been painted, and the peak resident memory up to then. Each
// iteration launches each once, one after the other; the counters are medians over the iterations.
// Goal: the board within 1.2x the bare window's time and 1.25x its memory. For scale, the same bare
// window showing a single label: most of what the board adds is the cost of showing text at all
// (the font configuration, the faces, their glyphs).
#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

struct Launch {
    double ms;
    long peakKb;
};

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
    return {std::chrono::duration<double, std::milli>(shown - start).count(), usage.ru_maxrss};
}

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

void WindowStartUp(benchmark::State& state) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    std::vector<double> bareMs, labelMs, boardMs, bareKb, labelKb, boardKb;
    for (auto _ : state) {
        const Launch bare = Run({QXJ_BARE_PROBE});
        const Launch label = Run({QXJ_BARE_PROBE, "label"});
        const Launch board = Run({QXJ_BOARD_PROBE, QXJ_RUN_DIR});
        bareMs.push_back(bare.ms), labelMs.push_back(label.ms), boardMs.push_back(board.ms);
        bareKb.push_back(bare.peakKb), labelKb.push_back(label.peakKb), boardKb.push_back(board.peakKb);
        state.SetIterationTime(board.ms / 1000.0);
    }
    state.counters["bare_ms"] = Median(bareMs);
    state.counters["label_ms"] = Median(labelMs);
    state.counters["board_ms"] = Median(boardMs);
    state.counters["time_ratio"] = Median(boardMs) / Median(bareMs);
    state.counters["time_ratio_label"] = Median(boardMs) / Median(labelMs);
    state.counters["bare_peak_kb"] = Median(bareKb);
    state.counters["label_peak_kb"] = Median(labelKb);
    state.counters["board_peak_kb"] = Median(boardKb);
    state.counters["memory_ratio"] = Median(boardKb) / Median(bareKb);
    state.counters["memory_ratio_label"] = Median(boardKb) / Median(labelKb);
}
BENCHMARK(WindowStartUp)->Iterations(15)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
