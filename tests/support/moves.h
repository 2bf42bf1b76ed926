// The one move type of the tests: a point with the colour that played it; (0, 0) is a pass.
#pragma once

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "coords.h"
#include "game.h"

namespace qxj {

// How a failed assertion shows a stone or a move: "B3,4".
inline void PrintTo(const Stone& m, std::ostream* out) {
    *out << (m.colour == Black ? "B" : m.colour == White ? "W" : "?") << m.point.x << "," << m.point.y;
}

}  // namespace qxj

namespace qxj::test {

// The board's own point: (x, y), (0, 0) a pass.
using qxj::Point;

// A move: the board's own Stone, its point the pass point for a pass.
using Move = qxj::Stone;

// Up to eight moves from `from`, for failure messages.
inline std::string Describe(const std::vector<Move>& moves, size_t from = 0) {
    std::string text;
    for (size_t i = from; i < moves.size() && i < from + 8; ++i)
        text += (moves[i].colour == Black ? " B" : " W") + std::to_string(moves[i].point.x) + "," + std::to_string(moves[i].point.y);
    return text;
}

// The points of `moves`, colours left out.
inline std::vector<Point> Points(const std::vector<Move>& moves) {
    std::vector<Point> points;
    for (const Move& m : moves) points.push_back(m.point);
    return points;
}

// The moves and passes of the record in order, each with its colour.
inline std::vector<Move> RecordMoves(const GameData& game) {
    std::vector<Move> moves;
    for (const RecordedMove& m : RecordedMoves(game)) moves.push_back({m.point(), m.colour});
    return moves;
}

}  // namespace qxj::test
