// Our own reader of the moves in an SGF file: small and strict enough for the files our writer and
// GNU Go write. The independent reader is @sabaki/sgf (tests/oracles), kept apart on purpose.
#pragma once

#include <regex>
#include <string>
#include <vector>

#include "moves.h"
#include "process.h"

namespace qxj::test {

// The moves of an SGF file in order, with their colours; "tt" and "" are passes. Empty when the
// file cannot be read.
inline std::vector<Move> SgfMoves(const std::string& path) {
    const std::string sgf = ReadFile(path);
    std::vector<Move> moves;
    static const std::regex move(R"(;\s*([BW])\[([a-s]{2}|tt|)\])");
    for (auto it = std::sregex_iterator(sgf.begin(), sgf.end(), move); it != std::sregex_iterator(); ++it) {
        const int32_t colour = (*it)[1] == "B" ? Black : White;
        const Point p = PointOfSgfLetters((*it)[2].str()).value_or(PassPoint);
        moves.push_back({p.x, p.y, colour});
    }
    return moves;
}

// GNU Go's record once it holds at least `count` moves, cut to `count` (an extra pass of its own may
// follow); what it holds at `timeout`, else. GNU Go writes the file anew after every move, so a
// single read may catch it half written.
inline std::vector<Move> GnuGoRecord(const std::string& sgf, size_t count, Ms timeout) {
    std::vector<Move> moves;
    WaitUntil(
        [&] {
            moves = SgfMoves(sgf);
            return moves.size() >= count;
        },
        timeout);
    if (moves.size() > count) moves.resize(count);
    return moves;
}

}  // namespace qxj::test
