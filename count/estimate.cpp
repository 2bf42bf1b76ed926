#include "estimate.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "playout.h"
#include "playout_policy.h"

namespace qxj {

namespace {

using Field = std::array<std::array<double, BoardSize + 1>, BoardSize + 1>;

constexpr int32_t Playouts = 256;
// A chain is dead when the opponent ends up owning it in about two playouts of three (the count's
// line after two passes is the same); an empty point is a side's when that side owns it in about
// seven of ten. Both lines were chosen on the stored set against GNU Go's estimate_score.
constexpr double DeadLine = 0.3;
constexpr double OwnLine = 0.4;
// A stone's influence on the points within three steps of it, falling to 0.4 a step. It counts only
// where the opponent has no stone as near: an open area that one side's stones alone look at is
// theirs in the making (a moyo), which random play, all fights, does not see.
constexpr int32_t Reach = 3;
constexpr double Falloff = 0.4;
constexpr double InfluenceWeight = 1.5;

uint64_t Fingerprint(const Cells& board, int32_t toMove) {
    uint64_t h = 1469598103934665603ULL;
    for (int32_t x = 1; x <= BoardSize; ++x)
        for (int32_t y = 1; y <= BoardSize; ++y) h = (h ^ static_cast<uint64_t>(board[x][y])) * 1099511628211ULL;
    return (h ^ static_cast<uint64_t>(toMove)) * 1099511628211ULL;
}

// The chains of the board, each as its stones.
std::vector<std::vector<Point>> ChainsOf(const Cells& board) {
    std::vector<std::vector<Point>> chains;
    std::array<std::array<bool, BoardSize + 1>, BoardSize + 1> seen{};
    for (int32_t x = 1; x <= BoardSize; ++x)
        for (int32_t y = 1; y <= BoardSize; ++y) {
            const int32_t c = board[x][y];
            if (c == Empty || seen[x][y]) continue;
            std::vector<Point> chain{{x, y}};
            seen[x][y] = true;
            for (size_t i = 0; i < chain.size(); ++i)
                for (const auto& d : Directions) {
                    const Point n{chain[i].x + d[0], chain[i].y + d[1]};
                    if (OnBoard(n) && !seen[n.x][n.y] && board[n.x][n.y] == c) {
                        seen[n.x][n.y] = true;
                        chain.push_back(n);
                    }
                }
            chains.push_back(std::move(chain));
        }
    return chains;
}

// How much of the chain its own side owns over some playouts, -1 (lost in all) to 1.
double Held(const Field& share, const std::vector<Point>& chain, int32_t colour) {
    double sum = 0;
    for (const Point q : chain) sum += share[q.x][q.y];
    return (colour == Black ? sum : -sum) / static_cast<double>(chain.size());
}

}  // namespace

Estimate EstimateGame(const GameData& game, Counting counting) {
    const Cells& board = game.Board;
    const int32_t toMove = SideToMove(game) == White ? White : Black;
    int32_t last = PlayoutBoard::NoPoint;
    if (const auto latest = LatestMove(game)) {
        const Point p = latest->point;
        if (!p.IsPass() && OnBoard(p)) last = PlayoutBoard::Index(p.x, p.y);
    }
    // share[first][x][y]: over the playouts where `first` moved first, how often Black ended owning
    // the point (stone or eye) less how often White did, as a fraction; [Empty] over all.
    std::array<Field, 3> share{};
    const PlayoutBoard start(board);
    uint64_t rng = Fingerprint(board, toMove);
    for (int32_t i = 0; i < Playouts; ++i) {
        // Half the playouts as the game goes on, the side to move answering the last move (a chain
        // it just put in atari is taken or saved as a player would); half as if it passed.
        const int32_t first = i % 2 ? Opponent(toMove) : toMove;
        PlayoutBoard playout = start;
        if (first == toMove) PlayOutAfter(playout, first, last, rng);
        else PlayOut(playout, first, rng);
        for (int32_t x = 1; x <= BoardSize; ++x)
            for (int32_t y = 1; y <= BoardSize; ++y) {
                const int32_t p = PlayoutBoard::Index(x, y);
                int32_t owner = playout.At(p);
                if (owner == Empty)
                    for (const int32_t d : PlayoutBoard::Neighbour)
                        if (playout.At(p + d) != PlayoutBoard::Border) owner |= playout.At(p + d);
                const double one = owner == Black ? 1.0 : owner == White ? -1.0 : 0.0;
                share[first][x][y] += one / (Playouts / 2);
                share[Empty][x][y] += one / Playouts;
            }
    }
    Estimate estimate;
    for (const auto& chain : ChainsOf(board)) {
        const int32_t colour = board[chain.front().x][chain.front().y];
        if (Held(share[Empty], chain, colour) >= -DeadLine) continue;
        // Dead on the whole, but kept by its own side moving first in most playouts: unsettled.
        const bool unsettled = Held(share[colour], chain, colour) > 0;
        for (const Point q : chain) {
            estimate.dead[q.x][q.y] = true;
            estimate.unsettled[q.x][q.y] = unsettled;
        }
    }
    // The influence of the living stones, and which colours look at each point from within reach.
    Field influence{};
    std::array<std::array<int32_t, BoardSize + 1>, BoardSize + 1> near{};
    for (int32_t x = 1; x <= BoardSize; ++x)
        for (int32_t y = 1; y <= BoardSize; ++y) {
            const int32_t c = board[x][y];
            if (c == Empty || estimate.dead[x][y]) continue;
            for (int32_t dx = -Reach; dx <= Reach; ++dx)
                for (int32_t dy = -Reach; dy <= Reach; ++dy) {
                    const int32_t steps = std::abs(dx) + std::abs(dy);
                    const Point q{x + dx, y + dy};
                    if (steps == 0 || steps > Reach || !OnBoard(q)) continue;
                    double w = 1.0;
                    for (int32_t i = 0; i < steps; ++i) w *= Falloff;
                    influence[q.x][q.y] += c == Black ? w : -w;
                    near[q.x][q.y] |= c;
                }
        }
    // Empty areas (dead stones off) walled in by one side's living stones alone, where the playouts
    // give the other side no point: that side's territory, even where random play often lives
    // inside. A wall needs a stone for every dozen points it holds: a few stones on an open board
    // wall in nothing.
    std::array<std::array<int32_t, BoardSize + 1>, BoardSize + 1> walled{};  // by the wall's colour
    std::array<std::array<bool, BoardSize + 1>, BoardSize + 1> seen{};
    const auto open = [&](Point q) { return board[q.x][q.y] == Empty || estimate.dead[q.x][q.y]; };
    for (int32_t x = 1; x <= BoardSize; ++x)
        for (int32_t y = 1; y <= BoardSize; ++y) {
            if (!open({x, y}) || seen[x][y]) continue;
            std::vector<Point> area{{x, y}};
            std::array<std::array<bool, BoardSize + 1>, BoardSize + 1> wall{};
            int32_t colours = 0, stones = 0;
            seen[x][y] = true;
            for (size_t i = 0; i < area.size(); ++i)
                for (const auto& d : Directions) {
                    const Point n{area[i].x + d[0], area[i].y + d[1]};
                    if (!OnBoard(n)) continue;
                    if (!open(n)) {
                        colours |= board[n.x][n.y];
                        stones += !wall[n.x][n.y];
                        wall[n.x][n.y] = true;
                    } else if (!seen[n.x][n.y]) {
                        seen[n.x][n.y] = true;
                        area.push_back(n);
                    }
                }
            if ((colours != Black && colours != White) || static_cast<size_t>(12 * stones) < area.size()) continue;
            bool theirs = false;
            for (const Point q : area) theirs = theirs || (colours == Black ? -1 : 1) * share[Empty][q.x][q.y] > OwnLine;
            if (theirs) continue;
            for (const Point q : area) walled[q.x][q.y] = colours;
        }
    Count& count = estimate.count;
    count.komi = HistoryOf(game).komi;
    count.counting = counting;
    count.prisoners = {0, game.Hama[White], game.Hama[Black]};
    for (int32_t x = 1; x <= BoardSize; ++x)
        for (int32_t y = 1; y <= BoardSize; ++y) {
            const int32_t c = board[x][y];
            if (c != Empty && !estimate.dead[x][y]) {
                ++count.stones[c];
                continue;
            }
            int32_t owner = Empty;
            if (c != Empty) {
                owner = Opponent(c);
                ++count.prisoners[owner];
            } else {
                const bool alone = near[x][y] == Black || near[x][y] == White;
                const double value = share[Empty][x][y] + (alone ? InfluenceWeight * std::clamp(influence[x][y], -1.0, 1.0) : 0.0);
                owner = value > OwnLine ? Black : value < -OwnLine ? White : Empty;
                if (walled[x][y] != Empty) owner = walled[x][y];
            }
            if (owner == Empty) continue;
            count.owner[x][y] = owner;
            ++count.territory[owner];
        }
    for (const int32_t c : {Black, White})
        count.total[c] = count.territory[c] + (counting == Counting::Territory ? count.prisoners[c] : count.stones[c]);
    count.total[White] += count.komi;
    return estimate;
}

}  // namespace qxj
