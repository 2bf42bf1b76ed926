#include "score.h"

#include <algorithm>
#include <cstdio>
#include <optional>
#include <vector>

#include "enclosure.h"
#include "playout.h"
#include "playout_policy.h"

namespace qxj {

namespace {

using Marks = std::array<std::array<bool, BoardSize + 1>, BoardSize + 1>;
using Labels = std::array<std::array<int32_t, BoardSize + 1>, BoardSize + 1>;

// The points connected to `start` through points that `joins` accepts (start included).
template <typename Joins>
std::vector<Point> Flood(Point start, Joins joins, Marks& seen) {
    std::vector<Point> found{start}, todo{start};
    seen[start.x][start.y] = true;
    while (!todo.empty()) {
        const Point q = todo.back();
        todo.pop_back();
        for (const auto& d : Directions) {
            const Point n{q.x + d[0], q.y + d[1]};
            if (OnBoard(n) && !seen[n.x][n.y] && joins(n)) {
                seen[n.x][n.y] = true;
                found.push_back(n);
                todo.push_back(n);
            }
        }
    }
    return found;
}

template <typename Visit>
void ForEachNeighbour(Point q, Visit visit) {
    for (const auto& d : Directions) {
        const Point n{q.x + d[0], q.y + d[1]};
        if (OnBoard(n)) visit(n);
    }
}

// The chains of both colours, labelled 1.. in the order met; 0 for an empty point.
struct Chains {
    Labels label{};
    std::vector<std::vector<Point>> stones{{}};
    std::vector<int32_t> colour{0};

    explicit Chains(const Cells& cells) {
        Marks seen{};
        for (int32_t x = 1; x <= BoardSize; ++x)
            for (int32_t y = 1; y <= BoardSize; ++y) {
                const int32_t c = cells[x][y];
                if (c == Empty || seen[x][y]) continue;
                const auto chain = Flood({x, y}, [&](Point n) { return cells[n.x][n.y] == c; }, seen);
                for (const Point q : chain) label[q.x][q.y] = static_cast<int32_t>(stones.size());
                stones.push_back(chain);
                colour.push_back(c);
            }
    }
    int32_t Of(Point p) const { return label[p.x][p.y]; }
};

// Benson's unconditional life: the chains of `colour` that no sequence of the opponent's moves
// can capture, even if colour always passes.
std::vector<bool> UnconditionallyAlive(const Cells& cells, const Chains& chains, int32_t colour) {
    // Regions: connected points not holding colour, with the chains bordering them and whether
    // every empty point of the region is a liberty of a given chain.
    struct Region {
        std::vector<int32_t> borders;
        std::vector<Point> empties;
    };
    std::vector<Region> regions;
    Marks seen{};
    for (int32_t x = 1; x <= BoardSize; ++x)
        for (int32_t y = 1; y <= BoardSize; ++y) {
            if (cells[x][y] == colour || seen[x][y]) continue;
            Region region;
            for (const Point q : Flood({x, y}, [&](Point n) { return cells[n.x][n.y] != colour; }, seen)) {
                if (cells[q.x][q.y] == Empty) region.empties.push_back(q);
                ForEachNeighbour(q, [&](Point n) {
                    const int32_t id = chains.Of(n);
                    if (cells[n.x][n.y] == colour && std::find(region.borders.begin(), region.borders.end(), id) == region.borders.end())
                        region.borders.push_back(id);
                });
            }
            regions.push_back(std::move(region));
        }
    const auto touches = [&](const Point q, int32_t id) {
        bool adjacent = false;
        ForEachNeighbour(q, [&](Point n) { adjacent = adjacent || chains.Of(n) == id; });
        return adjacent;
    };
    std::vector<bool> alive(chains.stones.size(), false);
    for (size_t id = 1; id < chains.stones.size(); ++id) alive[id] = chains.colour[id] == colour;
    std::vector<bool> live(regions.size(), true);
    for (bool changed = true; changed;) {
        changed = false;
        std::vector<int32_t> vital(chains.stones.size(), 0);
        for (size_t r = 0; r < regions.size(); ++r) {
            if (!live[r]) continue;
            for (const int32_t id : regions[r].borders) {
                bool all = true;
                for (const Point q : regions[r].empties) all = all && touches(q, id);
                if (all) ++vital[id];
            }
        }
        for (size_t id = 1; id < chains.stones.size(); ++id)
            if (alive[id] && vital[id] < 2) alive[id] = false, changed = true;
        for (size_t r = 0; r < regions.size(); ++r) {
            if (!live[r]) continue;
            for (const int32_t id : regions[r].borders)
                if (!alive[id]) live[r] = false, changed = true;
        }
    }
    return alive;
}

// The empty points beside `stones`, each once; `except` is not counted.
int32_t Liberties(const Cells& board, const std::vector<Point>& stones, std::optional<Point> except = {}) {
    Marks counted{};
    int32_t liberties = 0;
    for (const Point s : stones)
        ForEachNeighbour(s, [&](Point n) {
            if (board[n.x][n.y] == Empty && n != except && !counted[n.x][n.y]) {
                counted[n.x][n.y] = true;
                ++liberties;
            }
        });
    return liberties;
}

// The liberties, counted up to `limit`, of colour's chain after a stone of colour at q, ignoring
// any capture it makes.
int32_t LibertiesAfter(const Cells& cells, Point q, int32_t colour, int32_t limit) {
    Marks seen{};
    return std::min(limit, Liberties(cells, Flood(q, [&](Point n) { return cells[n.x][n.y] == colour; }, seen), q));
}

uint64_t Fingerprint(const Cells& board, int32_t toMove) {
    uint64_t h = 1469598103934665603ULL;
    for (int32_t x = 1; x <= BoardSize; ++x)
        for (int32_t y = 1; y <= BoardSize; ++y) h = (h ^ static_cast<uint64_t>(board[x][y])) * 1099511628211ULL;
    return (h ^ static_cast<uint64_t>(toMove)) * 1099511628211ULL;
}

constexpr int32_t Playouts = 256;
// Random play defends worse than a player: a chain is dead only when it is lost in clearly more
// than half of the playouts.
constexpr int64_t LostPercent = 65;

// How often, over the playouts, each point ended as each colour's: stone or eye.
struct Ownership {
    std::array<Labels, 3> times{};
    int32_t playouts = 0;
    bool Mostly(Point p, int32_t colour) const { return 2 * times[colour][p.x][p.y] > playouts; }
};

// Stones adrift in a wide area that only the opponent's stones bound, enclosing at most one point
// of their own, where the opponent ends up owning most points (nearly all, unless the stones are a
// handful in that room): after two passes nobody plays on to give them life, though random play
// in so much room often does. Small areas (seki, a few liberties) are left to the playouts.
bool Floating(const Cells& board, const Ownership& ownership, Point stone) {
    constexpr int32_t WideArea = 8;
    const int32_t colour = board[stone.x][stone.y];
    Marks seen{};
    const auto area = Flood(stone, [&](Point n) { return board[n.x][n.y] != Opponent(colour); }, seen);
    int32_t empties = 0, theirs = 0, own = 0, stones = 0;
    Marks regionSeen{};
    for (const Point q : area) {
        stones += board[q.x][q.y] == colour;
        if (board[q.x][q.y] != Empty || regionSeen[q.x][q.y]) continue;
        const auto region = Flood(q, [&](Point n) { return board[n.x][n.y] == Empty; }, regionSeen);
        bool onlyOwn = true;
        for (const Point r : region) {
            ForEachNeighbour(r, [&](Point n) { onlyOwn = onlyOwn && board[n.x][n.y] != Opponent(colour); });
            theirs += ownership.Mostly(r, Opponent(colour));
        }
        empties += static_cast<int32_t>(region.size());
        if (onlyOwn) own += static_cast<int32_t>(region.size());
    }
    const int32_t needed = 8 * stones <= empties ? 50 : 70;
    return empties >= WideArea && 100 * theirs > needed * empties && own <= 1;
}

// A chain with room (three liberties or more) beside a capturable enemy chain of several stones
// that has two liberties or fewer wins that capturing race: it is not adrift, however much of the
// area around it the opponent owns.
bool WinsARace(const Cells& board, const Chains& chains, const std::vector<bool>& safe, size_t id) {
    const int32_t own = Liberties(board, chains.stones[id]);
    if (own < 3) return false;
    bool wins = false;
    for (const Point s : chains.stones[id])
        ForEachNeighbour(s, [&](Point n) {
            const int32_t enemy = chains.Of(n);
            if (wins || board[n.x][n.y] != Opponent(chains.colour[id]) || safe[enemy] ||
                chains.stones[enemy].size() < 2)
                return;
            wins = Liberties(board, chains.stones[enemy]) <= 2;
        });
    return wins;
}

}  // namespace

DeadMarks FindDeadStones(const Cells& board, int32_t toMove, DeadMarks* unsettled) {
    if (unsettled) *unsettled = DeadMarks{};
    if (toMove != Black && toMove != White) toMove = Black;
    const Chains chains(board);
    const auto safeBlack = UnconditionallyAlive(board, chains, Black);
    const auto safeWhite = UnconditionallyAlive(board, chains, White);
    // Half the playouts start with each colour: a chain is dead when it is lost even in those
    // where its own side moves first.
    std::array<Ownership, 3> byFirst{};  // by the colour that moved first
    Ownership ownership;                 // over all playouts
    const PlayoutBoard start(board);
    uint64_t rng = Fingerprint(board, toMove);
    for (int32_t i = 0; i < Playouts; ++i) {
        const int32_t first = i % 2 ? Opponent(toMove) : toMove;
        PlayoutBoard playout = start;
        PlayOut(playout, first, rng);
        ++byFirst[first].playouts;
        ++ownership.playouts;
        for (int32_t x = 1; x <= BoardSize; ++x)
            for (int32_t y = 1; y <= BoardSize; ++y) {
                const int32_t p = PlayoutBoard::Index(x, y);
                int32_t owner = playout.At(p);
                if (owner == Empty) {
                    for (const int32_t d : {PlayoutBoard::Stride, -PlayoutBoard::Stride, 1, -1})
                        if (playout.At(p + d) != PlayoutBoard::Border) owner |= playout.At(p + d);
                }
                if (owner == Black || owner == White) {
                    ++byFirst[first].times[owner][x][y];
                    ++ownership.times[owner][x][y];
                }
            }
    }
    std::vector<bool> safe(chains.stones.size());
    for (size_t id = 1; id < chains.stones.size(); ++id) safe[id] = safeBlack[id] || safeWhite[id];
    DeadMarks dead{};
    for (size_t id = 1; id < chains.stones.size(); ++id) {
        if (safe[id]) continue;
        const int32_t colour = chains.colour[id];
        int64_t lost = 0;
        for (const Point q : chains.stones[id]) lost += byFirst[colour].times[Opponent(colour)][q.x][q.y];
        const int64_t chances = int64_t{byFirst[colour].playouts} * static_cast<int64_t>(chains.stones[id].size());
        // A chain that random play nearly always saves is not adrift, however much room the
        // opponent owns around it: it is a living group that has still to settle its borders.
        if (100 * lost > LostPercent * chances ||
            (10 * lost >= chances && !WinsARace(board, chains, safe, id) && Floating(board, ownership, chains.stones[id].front())))
            for (const Point q : chains.stones[id]) dead[q.x][q.y] = true;
    }
    // Groups shut in are read out rather than guessed: random play gives a group
    // that lives only by moving first the same life as one that lives either way. After two
    // passes the opponent may move first, so such a group is dead, and unsettled.
    for (const EnclosedGroup& group : ReadEnclosedGroups(board)) {
        const bool lives = group.ownFirst == Fate::Lives && group.opponentFirst == Fate::Lives;
        const bool dies = group.opponentFirst == Fate::Dies;
        if (!lives && !dies) continue;
        for (const Point q : group.stones) {
            if (safe[chains.Of(q)]) continue;
            dead[q.x][q.y] = dies;
            if (unsettled) (*unsettled)[q.x][q.y] = dies && group.ownFirst == Fate::Lives;
        }
    }
    return dead;
}

void ToggleDeadGroup(const Cells& board, DeadMarks& dead, Point p, DeadMarks* unsettled) {
    if (!OnBoard(p) || board[p.x][p.y] == Empty) return;
    const int32_t colour = board[p.x][p.y];
    // One chain both ways: a press changes only the stones under it, so a second press on the same
    // stone undoes the first and no chain the player did not point at changes with it.
    const bool mark = !dead[p.x][p.y];
    Marks seen{};
    for (const Point q : Flood(p, [&](Point n) { return board[n.x][n.y] == colour; }, seen)) {
        dead[q.x][q.y] = mark;
        // The player has decided this chain, whichever way.
        if (unsettled) (*unsettled)[q.x][q.y] = false;
    }
}

Count CountPosition(const Cells& board, const std::array<int32_t, 3>& hama, const DeadMarks& dead,
                    Counting counting, double komi) {
    Count count;
    count.komi = komi;
    count.counting = counting;
    count.prisoners = {0, hama[White], hama[Black]};
    // The board as counted: dead stones off.
    Cells cells = board;
    for (int32_t x = 1; x <= BoardSize; ++x)
        for (int32_t y = 1; y <= BoardSize; ++y)
            if (cells[x][y] != Empty && dead[x][y]) {
                ++count.prisoners[Opponent(cells[x][y])];
                cells[x][y] = Empty;
            } else if (cells[x][y] != Empty) {
                ++count.stones[cells[x][y]];
            }
    const Chains chains(cells);
    const auto safeBlack = UnconditionallyAlive(cells, chains, Black);
    const auto safeWhite = UnconditionallyAlive(cells, chains, White);
    // Empty regions with the colours and chains bordering them.
    struct Region {
        std::vector<Point> points;
        std::vector<int32_t> borders;
        int32_t colours = 0;  // bit 1 Black, bit 2 White
    };
    std::vector<Region> regions;
    Marks seen{};
    for (int32_t x = 1; x <= BoardSize; ++x)
        for (int32_t y = 1; y <= BoardSize; ++y) {
            if (cells[x][y] != Empty || seen[x][y]) continue;
            Region region;
            region.points = Flood({x, y}, [&](Point n) { return cells[n.x][n.y] == Empty; }, seen);
            for (const Point q : region.points)
                ForEachNeighbour(q, [&](Point n) {
                    if (cells[n.x][n.y] == Empty) return;
                    region.colours |= cells[n.x][n.y];
                    region.borders.push_back(chains.Of(n));
                });
            regions.push_back(std::move(region));
        }
    // Seki: a shared point that either colour fills only by putting itself in atari. The chains
    // beside it (unless they live unconditionally) own no territory, not even their eyes. Asked
    // with the dead stones still on: a dead stone in an eye keeps that eye small until taken.
    std::vector<bool> inSeki(chains.stones.size(), false);
    for (const Region& region : regions) {
        if (region.colours != (Black | White)) continue;
        bool seki = false;
        for (const Point q : region.points)
            seki = seki || (board[q.x][q.y] == Empty && LibertiesAfter(board, q, Black, 2) <= 1 &&
                            LibertiesAfter(board, q, White, 2) <= 1);
        if (seki)
            for (const int32_t id : region.borders) inSeki[id] = !safeBlack[id] && !safeWhite[id];
    }
    for (const Region& region : regions) {
        if (region.colours != Black && region.colours != White) continue;
        bool allSeki = counting == Counting::Territory;
        for (const int32_t id : region.borders) allSeki = allSeki && inSeki[id];
        if (allSeki) continue;
        for (const Point q : region.points) count.owner[q.x][q.y] = region.colours;
        count.territory[region.colours] += static_cast<int32_t>(region.points.size());
    }
    for (const int32_t c : {Black, White}) {
        count.total[c] = count.territory[c] +
                         (counting == Counting::Territory ? count.prisoners[c] : count.stones[c]);
    }
    count.total[White] += komi;
    return count;
}

std::string Count::Result() const {
    const double margin = total[Black] - total[White];
    if (margin == 0) return "Draw";
    char text[32];
    std::snprintf(text, sizeof text, "%s+%g", margin > 0 ? "B" : "W", margin > 0 ? margin : -margin);
    return text;
}

}  // namespace qxj
