// What two ends of a line compare to know that they continue the same game, and where a fixed
// handicap puts its stones. The standard library only.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "point.h"

namespace qxj {

// Every point's value (Empty, Black, White), row by row from the top, each row from the left: the
// cell of (x, y) is at CellIndex(x, y).
using PositionCells = std::array<int32_t, BoardSize * BoardSize>;
constexpr int32_t CellIndex(int32_t x, int32_t y) { return (y - 1) * BoardSize + (x - 1); }

// The points of a fixed handicap of `stones` (2..9), where GTP's fixed_handicap and GNU Go put
// them (D4 Q16, then D16, Q4, K10 ...); none for any other count.
std::vector<Point> FixedHandicap(int32_t stones);

// A position's check: the stones and the side to move, hashed to 20 bits whose two halves of 10
// bits are each 1..1023, so that each fits a GMP answer and none reads as "unknown". Values other
// than Black or White count as empty. The same position always gives the same value; two different
// ones the same value about once in a million.
int32_t PositionCheck(const PositionCells& cells, int32_t toMove);

// The check of a new game: an empty board with Black to move, or the fixed handicap's stones with
// White to move.
int32_t NewGameCheck(int32_t handicap);

// The two halves of a check, each 1..1023 (0 only for a check of 0).
constexpr int32_t CheckLow(int32_t check) { return check & 0x3FF; }
constexpr int32_t CheckHigh(int32_t check) { return (check >> 10) & 0x3FF; }

}  // namespace qxj
