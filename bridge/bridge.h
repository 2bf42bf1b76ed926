// The bridge's loop: a GMP line on one side, a GTP engine on the other, one thread, poll(). What
// the bridge decides is the core's (core.h); the loop reads, writes and keeps time.
#pragma once

#include <sys/types.h>

#include <string>

#include "core.h"

namespace qxj::gtp {

class Bridge {
public:
    // `line` is the open device; the engine's pipes are non-blocking; `engine` is its process, or
    // -1 when the engine is not a child of ours. Run ends when `stop` becomes readable.
    Bridge(const Options& options, int line, int engineIn, int engineOut, pid_t engine, int stop);

    // Serves the line until the game cannot go on or `stop`; returns the exit status: 0 after a
    // stop or a hang-up once the game is over, 1 after a fault (said on standard error).
    int Run();

private:
    void ReadLine(gmp::Time now);
    void ReadEngine(gmp::Time now);
    // Writes what the core has for the engine and the line, and prints what it said.
    void Carry();
    void FlushEngine();
    void FlushLine();

    Core core_;
    int line_, engineIn_, engineOut_, stop_;
    pid_t engine_;
    std::string engineBytes_;  // what one read of the engine's output brought
};

}  // namespace qxj::gtp
