// The words every module shares: the board's size, the colours, a point. The standard library only.
#pragma once

#include <cstdint>

namespace qxj {

// Lines on each side of the board.
inline constexpr int32_t BoardSize = 19;

// Cell values and colours. A running liberty search stores -colour in a visited cell.
enum : int32_t { Empty = 0, Black = 1, White = 2 };

// The other colour: White for Black, Black for White.
constexpr int32_t Opponent(int32_t colour) { return 3 - colour; }

// A point of the board: x the column 1..19 from the left, y the row 1..19 from the top.
// (0, 0) stands for a pass wherever a move is handed on.
struct Point {
    int32_t x = 0, y = 0;
    constexpr bool IsPass() const { return x == 0 && y == 0; }
    friend constexpr bool operator==(const Point&, const Point&) = default;
};

inline constexpr Point PassPoint{0, 0};

constexpr bool OnBoard(Point p) { return p.x >= 1 && p.x <= BoardSize && p.y >= 1 && p.y <= BoardSize; }

// A stone's point or the pass.
constexpr bool IsMovePoint(Point p) { return p.IsPass() || OnBoard(p); }

}  // namespace qxj
