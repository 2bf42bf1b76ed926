// gtp2gmp (GTP2GMP) as a process on one end of a line, and GNU Go in GTP mode as its engine,
// behind the recorder of the scripted engine (SCRIPTED_ENGINE) that keeps the engine's own record
// of the game. The program's test target defines both paths.
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <memory>
#include <set>
#include <utility>
#include <sstream>
#include <string>
#include <vector>

#include "coords.h"
#include "gnugo.h"
#include "moves.h"
#include "process.h"

namespace qxj::test {

// gtp2gmp on `device`, its standard error in `dir`/bridge.err and its standard output (the engine's
// count) in `dir`/bridge.out.
class BridgeProcess {
public:
    BridgeProcess(const std::string& dir, const std::string& device, const std::string& engine,
                  std::vector<std::string> extra = {})
        : err(dir + "/bridge.err"), out(dir + "/bridge.out") {
        std::vector<std::string> argv = {GTP2GMP, "--engine", engine};
        argv.insert(argv.end(), extra.begin(), extra.end());
        argv.push_back(device);
        // The bridge reads nothing on standard input; the file takes its standard output.
        const int io = open(out.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        process = std::make_unique<Child>(argv, io, err);
        close(io);
    }
    std::string Said() const { return ReadFile(err); }
    std::string err, out;
    std::unique_ptr<Child> process;
};

// GNU Go in GTP mode, its own record of the game kept in `record`.
inline std::string GnuGoEngine(const std::string& record) {
    return std::string(SCRIPTED_ENGINE) + " --record " + record + " -- " + GnuGoPath() + " --mode gtp --level 1";
}

// The engine's record once it holds `count` moves (its move_history: "white D17" lines, latest
// first), in playing order.
inline std::vector<Point> EngineRecord(const std::string& record, size_t count) {
    std::vector<Point> moves;
    WaitUntil(
        [&] {
            moves.clear();
            std::istringstream in(ReadFile(record));
            for (std::string colour, vertex; in >> colour >> vertex;)
                moves.insert(moves.begin(), PointOfGtpVertex(vertex).value_or(Point{-1, -1}));
            return moves.size() >= count;
        },
        20000ms);
    return moves;
}

// The stones on the engine's board as its recorder last wrote them: Black's and White's vertices.
inline std::pair<std::set<std::string>, std::set<std::string>> EngineStones(const std::string& record) {
    std::istringstream in(ReadFile(record + ".stones"));
    std::pair<std::set<std::string>, std::set<std::string>> stones;
    std::string line;
    for (auto* colour : {&stones.first, &stones.second}) {
        if (!std::getline(in, line)) break;
        std::istringstream words(line);
        for (std::string w; words >> w;) colour->insert(w);
    }
    return stones;
}

}  // namespace qxj::test
