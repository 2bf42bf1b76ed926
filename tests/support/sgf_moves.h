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

// The moves of the main line only, as a reader takes a record with variations (CGoban keeps every
// move taken back as one): at each fork the first variation. Property values are skipped whole,
// escapes included, so a bracket in a comment does not count.
inline std::vector<Move> SgfMainLine(const std::string& path) {
    const std::string sgf = ReadFile(path);
    std::string main;  // the text of the main line's nodes
    std::vector<bool> taken{false};  // per open tree: whether its first variation is done
    int skipping = 0;                // depth inside a variation that is not the first
    for (size_t i = 0; i < sgf.size(); ++i) {
        const char c = sgf[i];
        if (c == '[') {
            const size_t start = i;
            for (++i; i < sgf.size() && sgf[i] != ']'; ++i)
                if (sgf[i] == '\\') ++i;
            if (!skipping) main.append(sgf, start, i - start + 1);
        } else if (c == '(') {
            if (skipping || taken.back()) ++skipping;
            taken.push_back(false);
        } else if (c == ')') {
            taken.pop_back();
            if (skipping) --skipping;
            if (!taken.empty()) taken.back() = true;
        } else if (!skipping) {
            main += c;
        }
    }
    std::vector<Move> moves;
    static const std::regex move(R"(;\s*([BW])\[([a-s]{2}|tt|)\])");
    for (auto it = std::sregex_iterator(main.begin(), main.end(), move); it != std::sregex_iterator(); ++it) {
        const Point p = PointOfSgfLetters((*it)[2].str()).value_or(PassPoint);
        moves.push_back({p.x, p.y, (*it)[1] == "B" ? Black : White});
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
