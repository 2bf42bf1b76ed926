#include "handover.h"

#include <algorithm>
#include <string>

#include "coords.h"
#include "history.h"

namespace qxj::gtp {

namespace {

constexpr Point Neighbours[] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}};

// The group at `from` (a stone), and whether it has a liberty.
bool HasLiberty(const PositionCells& cells, Point from, std::vector<Point>& group) {
    const int32_t colour = cells[CellIndex(from.x, from.y)];
    std::vector<bool> seen(cells.size(), false);
    group = {from};
    seen[CellIndex(from.x, from.y)] = true;
    bool liberty = false;
    for (size_t i = 0; i < group.size(); ++i) {
        for (const Point d : Neighbours) {
            const Point n{group[i].x + d.x, group[i].y + d.y};
            if (!OnBoard(n)) continue;
            const int32_t at = CellIndex(n.x, n.y);
            if (cells[at] == Empty) liberty = true;
            if (cells[at] != colour || seen[at]) continue;
            seen[at] = true;
            group.push_back(n);
        }
    }
    return liberty;
}

std::string Named(const Stone& s) { return (s.colour == Black ? "black " : "white ") + GtpVertex(s.point); }

}  // namespace

bool IsNewGame(const Position& position) {
    const int32_t stones = position.handicap >= 2 ? position.handicap : 0;
    if (!position.moves.empty() || position.toMove != DefaultFirstToMove(stones)) return false;
    const std::vector<Point> fixed = FixedHandicap(stones);
    if (position.setup.size() != fixed.size()) return false;
    for (const Stone& s : position.setup)
        if (s.colour != Black || std::find(fixed.begin(), fixed.end(), s.point) == fixed.end()) return false;
    return true;
}

Result<PositionCells> Replay(const Position& position) {
    PositionCells cells{};
    for (const Stone& s : position.setup) {
        if (s.colour != Black && s.colour != White) return Fail("a setup stone of no colour");
        if (!OnBoard(s.point)) return Fail("a setup stone off the board");
        if (cells[CellIndex(s.point.x, s.point.y)] != Empty) return Fail("two setup stones on " + GtpVertex(s.point));
        cells[CellIndex(s.point.x, s.point.y)] = s.colour;
    }
    std::vector<Point> group;
    for (const Stone& s : position.moves) {
        if (s.colour != Black && s.colour != White) return Fail("a move of no colour");
        if (s.point.IsPass()) continue;
        if (!OnBoard(s.point)) return Fail("a move off the board");
        if (cells[CellIndex(s.point.x, s.point.y)] != Empty) return Fail("the move " + Named(s) + " on a stone");
        cells[CellIndex(s.point.x, s.point.y)] = s.colour;
        for (const Point d : Neighbours) {
            const Point n{s.point.x + d.x, s.point.y + d.y};
            if (!OnBoard(n) || cells[CellIndex(n.x, n.y)] != Opponent(s.colour)) continue;
            if (!HasLiberty(cells, n, group))
                for (const Point p : group) cells[CellIndex(p.x, p.y)] = Empty;
        }
        if (!HasLiberty(cells, s.point, group)) return Fail("the move " + Named(s) + " takes its own last liberty");
    }
    return cells;
}

}  // namespace qxj::gtp
