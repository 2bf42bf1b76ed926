// The faulty null-modem cable of the reliability tests: the line_fault program (LINE_FAULT) between
// two pseudo-terminals, our end at `a`, the peer's at `b`.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "process.h"

namespace qxj::test {

// Per-byte rates, each direction on its own; and the share of whole packets forged into other
// packets whose checksum fits (line_fault's --forge-kinds and --forge-to say which and where).
struct Faults {
    double drop = 0, corrupt = 0, dup = 0, delay = 0;
    double forge = 0;
    const char* forgeKinds = "ok";
    const char* forgeTo = "both";
};

// Counters of the cable, both directions added up.
struct CableStats {
    long bytes = 0, dropped = 0, corrupted = 0, duplicated = 0, delayed = 0, forged = 0;
    CableStats& operator+=(const CableStats& o) {
        bytes += o.bytes;
        dropped += o.dropped;
        corrupted += o.corrupted;
        duplicated += o.duplicated;
        delayed += o.delayed;
        forged += o.forged;
        return *this;
    }
};

// Starts line_fault in `dir` with the given rates and seed; Stop ends it.
class FaultyCable {
public:
    FaultyCable(const std::string& dir, const Faults& f, uint64_t seed) : stats_(dir + "/cable.stats") {
        a = dir + "/com-a";
        b = dir + "/com-b";
        std::vector<std::string> argv = {LINE_FAULT, "--a", a, "--b", b, "--seed", std::to_string(seed),
                                         "--stats", stats_};
        const std::pair<const char*, double> rates[] = {
            {"--drop", f.drop}, {"--corrupt", f.corrupt}, {"--dup", f.dup}, {"--delay", f.delay}};
        for (auto [option, rate] : rates) {
            argv.push_back(option);
            argv.push_back(std::to_string(rate));
        }
        if (f.forge > 0) argv.insert(argv.end(), {"--forge", std::to_string(f.forge), "--forge-kinds", f.forgeKinds,
                                                  "--forge-to", f.forgeTo});
        // For a closer look: the bytes as delivered, and every byte's fate.
        const std::pair<const char*, const char*> looks[] = {{"QXJ_FAULT_CAPTURE", "--capture"},
                                                             {"QXJ_FAULT_TRACE", "--trace"}};
        for (auto [variable, option] : looks) {
            if (const char* value = std::getenv(variable)) {
                argv.push_back(option);
                argv.push_back(value + std::to_string(seed));
            }
        }
        process_ = std::make_unique<Child>(argv, -1, dir + "/cable.err");
        ready_ = WaitUntil([&] { return std::filesystem::exists(a) && std::filesystem::exists(b); }, 20000ms);
    }

    ~FaultyCable() {
        if (!stopped_) Stop();
    }
    FaultyCable(const FaultyCable&) = delete;
    FaultyCable& operator=(const FaultyCable&) = delete;

    bool Ready() const { return ready_; }

    // Pulls the plug: both ends see a hang-up, and the link paths go away.
    void Unplug() const { process_->Signal(SIGUSR1); }

    // Ends the cable and reads its counters.
    CableStats Stop() {
        stopped_ = true;
        process_->Signal(SIGTERM);
        process_->WaitExit(20000ms);
        CableStats s;
        std::ifstream in(stats_);
        std::string line;
        while (std::getline(in, line)) {
            long in_ = 0, out = 0, dropped = 0, corrupted = 0, duplicated = 0, delayed = 0, forged = 0;
            char dir[16];
            if (std::sscanf(line.c_str(),
                            "%15s in=%ld out=%ld dropped=%ld corrupted=%ld duplicated=%ld delayed=%ld forged=%ld",
                            dir, &in_, &out, &dropped, &corrupted, &duplicated, &delayed, &forged) == 8)
                s += CableStats{in_, dropped, corrupted, duplicated, delayed, forged};
        }
        return s;
    }

    std::string a, b;

private:
    std::string stats_;
    std::unique_ptr<Child> process_;
    bool ready_ = false;
    bool stopped_ = false;
};

}  // namespace qxj::test
