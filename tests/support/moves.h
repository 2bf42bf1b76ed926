// The one move type of the tests: a point with the colour that played it; (0, 0) is a pass.
#pragma once

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "coords.h"
#include "game.h"

namespace qxj::test {

// The board's own point: (x, y), (0, 0) a pass.
using qxj::Point;

struct Move {
    int32_t x = 0, y = 0, colour = 0;
    Point point() const { return {x, y}; }
    bool IsPass() const { return point().IsPass(); }
    friend bool operator==(const Move&, const Move&) = default;
};

inline void PrintTo(const Move& m, std::ostream* out) {
    *out << (m.colour == Black ? "B" : m.colour == White ? "W" : "?") << m.x << "," << m.y;
}

// Up to eight moves from `from`, for failure messages.
inline std::string Describe(const std::vector<Move>& moves, size_t from = 0) {
    std::string text;
    for (size_t i = from; i < moves.size() && i < from + 8; ++i)
        text += (moves[i].colour == Black ? " B" : " W") + std::to_string(moves[i].x) + "," + std::to_string(moves[i].y);
    return text;
}

// The points of `moves`, colours left out.
inline std::vector<Point> Points(const std::vector<Move>& moves) {
    std::vector<Point> points;
    for (const Move& m : moves) points.push_back(m.point());
    return points;
}

// The moves and passes of the record in order, each with its colour.
inline std::vector<Move> RecordMoves(const GameData& game) {
    std::vector<Move> moves;
    for (const RecordedMove& m : RecordedMoves(game)) moves.push_back({m.x, m.y, m.colour});
    return moves;
}

}  // namespace qxj::test
