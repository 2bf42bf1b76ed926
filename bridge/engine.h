// The GTP engine as a child process: its standard input and output are pipes of ours, its
// standard error stays ours so that what it says reaches the person who started the bridge.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace qxj::gtp {

struct EngineProcess {
    pid_t pid = -1;
    int in = -1;   // we write commands here
    int out = -1;  // and read answers here
};

// Starts argv[0] (looked up on PATH) with no shell in between. nullopt, with the reason in `error`,
// when the program cannot be started. The engine dies with the bridge.
std::optional<EngineProcess> StartEngine(const std::vector<std::string>& argv, std::string& error);

// How a process ended, for a message: "exited with status 3", "crashed (signal 11, Segmentation
// fault)". nullopt while it still runs after `wait`.
std::optional<std::string> EndOf(pid_t pid, std::chrono::milliseconds wait);

// Asks the engine to quit, gives it `grace`, then kills it; closes our ends of its pipes.
void StopEngine(EngineProcess& engine, std::chrono::milliseconds grace);

}  // namespace qxj::gtp
