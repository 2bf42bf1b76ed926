// The GTP engine as a child process: its standard input and output are pipes of ours, its
// standard error stays ours so that what it says reaches the person who started the bridge.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "result.h"

namespace qxj::gtp {

struct EngineProcess {
    pid_t pid = -1;
    int in = -1;   // we write commands here
    int out = -1;  // and read answers here
};

// Splits a command line into arguments as a shell would split words, and does nothing else: quotes
// ('...' and "...") and backslashes group and escape, while $, `, *, ; and | stay plain characters.
// nullopt for an unterminated quote or an empty line.
std::optional<std::vector<std::string>> SplitCommandLine(std::string_view line);

// Starts argv[0] (looked up on PATH) with no shell in between; fails, saying why, when the program
// cannot be started. The engine dies with the bridge.
Result<EngineProcess> StartEngine(const std::vector<std::string>& argv);

// How a process ended, for a message: "exited with status 3", "crashed (signal 11, Segmentation
// fault)". nullopt while it still runs after `wait`.
std::optional<std::string> EndOf(pid_t pid, std::chrono::milliseconds wait);

// Asks the engine to quit, gives it `grace`, then kills it; closes our ends of its pipes.
void StopEngine(EngineProcess& engine, std::chrono::milliseconds grace);

}  // namespace qxj::gtp
