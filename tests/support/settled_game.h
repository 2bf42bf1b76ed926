// A short game whose count leaves no doubt, whatever finds the dead stones: Black walls off the
// columns left of x = 10, White those right of x = 11, Black takes one White stone in the corner on
// the way, and both pass. No stone is dead; every empty point is one side's territory.
#pragma once

#include <string>
#include <vector>

#include "moves.h"

namespace qxj::test {

// The moves in order, Black first, ending in White's pass and Black's.
inline std::vector<Move> SettledGame() {
    // Black's (2, 1) takes White's (1, 1).
    std::vector<Move> moves = {{10, 1, Black}, {1, 1, White}, {1, 2, Black}, {11, 1, White}, {2, 1, Black}};
    for (int32_t y = 2; y <= BoardSize; ++y) {
        moves.push_back({11, y, White});
        moves.push_back({10, y, Black});
    }
    moves.push_back({0, 0, White});
    moves.push_back({0, 0, Black});
    return moves;
}

// Its count: territory and prisoners, and the result with the komi of 5.5.
struct SettledCount {
    static constexpr int32_t blackTerritory = 9 * 19 - 2, whiteTerritory = 8 * 19;
    static constexpr int32_t blackPrisoners = 1, whitePrisoners = 0;
    static constexpr int32_t blackStones = 19 + 2, whiteStones = 19;
    static inline const std::string result = "B+12.5", areaResult = "B+13.5";
};

}  // namespace qxj::test
