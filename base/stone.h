// A stone: a point with the colour on it, and the order in which the board lists points. The one
// point-plus-colour type of every module: a setup stone, a move (its point the pass point for a
// pass), a stone handed to an engine. The standard library only.
#pragma once

#include <cstdint>

#include "point.h"

namespace qxj {

struct Stone {
    Point point;
    int32_t colour = Empty;
    friend constexpr bool operator==(const Stone&, const Stone&) = default;
};

// Column by column from the left, each column from the top: x, then y. How the setup is kept and
// written, and the order in which a view hears of points changed back.
struct ColumnOrder {
    constexpr bool operator()(Point a, Point b) const { return a.x != b.x ? a.x < b.x : a.y < b.y; }
    constexpr bool operator()(const Stone& a, const Stone& b) const { return (*this)(a.point, b.point); }
};

}  // namespace qxj
