#include "enclosure.h"

#include <algorithm>
#include <bit>
#include <cstddef>

namespace qxj {

namespace {

using Marks = std::array<std::array<bool, BoardSize + 1>, BoardSize + 1>;

template <typename Visit>
void ForEachNeighbour(Point q, Visit visit) {
    for (const auto& d : Directions) {
        const Point n{q.x + d[0], q.y + d[1]};
        if (OnBoard(n)) visit(n);
    }
}

// The points connected to `start` through points that `joins` accepts (start included).
template <typename Joins>
std::vector<Point> Flood(Point start, Joins joins, Marks& seen) {
    std::vector<Point> found{start};
    seen[start.x][start.y] = true;
    for (size_t i = 0; i < found.size(); ++i)
        ForEachNeighbour(found[i], [&](Point n) {
            if (!seen[n.x][n.y] && joins(n)) {
                seen[n.x][n.y] = true;
                found.push_back(n);
            }
        });
    return found;
}

// The positions read for one group with one side first, and for all groups of a board: the whole
// budget is some 40 ms of this machine's cores.
constexpr int64_t NodeLimit = 60000;
constexpr int64_t PositionNodeLimit = 160000;

class Reader {
public:
    Reader(const Cells& cells, std::vector<Point> area, int32_t own) : points_(std::move(area)), own_(own) {
        Marks inArea{};
        for (const Point p : points_) inArea[p.x][p.y] = true;
        const auto room = [&](Point p) {
            int32_t r = 0;
            ForEachNeighbour(p, [&](Point n) { r += inArea[n.x][n.y]; });
            return r;
        };
        // Central points first, where the reading has a choice: the vital point of an eye space
        // has the most room around it.
        std::stable_sort(points_.begin(), points_.end(), [&](Point a, Point b) { return room(a) > room(b); });
        std::array<std::array<int32_t, BoardSize + 1>, BoardSize + 1> index{};
        for (size_t i = 0; i < points_.size(); ++i) index[points_[i].x][points_[i].y] = static_cast<int32_t>(i);
        const int32_t enemy = Opponent(own);
        for (size_t i = 0; i < points_.size(); ++i) {
            const Point p = points_[i];
            const Mask bit = Mask{1} << i;
            if (cells[p.x][p.y] == own) ownStones_ |= bit;
            if (cells[p.x][p.y] == enemy) enemyStones_ |= bit;
            ForEachNeighbour(p, [&](Point n) {
                if (inArea[n.x][n.y]) neighbours_[i] |= Mask{1} << index[n.x][n.y];
                else wallSide_ |= bit;  // off the area means a wall stone
            });
            int32_t enemies = 0;
            bool edge = false;
            for (const auto& d : {std::array{1, 1}, std::array{1, -1}, std::array{-1, 1}, std::array{-1, -1}}) {
                const Point q{p.x + d[0], p.y + d[1]};
                if (!OnBoard(q)) edge = true;
                else if (inArea[q.x][q.y]) diagonals_[i] |= Mask{1} << index[q.x][q.y];
                else ++enemies;
            }
            fixedDiagonals_[i] = enemies + edge;
        }
        all_ = points_.size() == 64 ? ~Mask{0} : (Mask{1} << points_.size()) - 1;
        depthLimit_ = 2 * static_cast<int32_t>(points_.size()) + 8;
    }

    Fate Read(int32_t first, int64_t nodeLimit) {
        nodes_ = 0;
        nodeLimit_ = nodeLimit;
        if (Unconditional(ownStones_, enemyStones_)) return Fate::Lives;
        return Prove(first == own_);
    }

    int64_t Nodes() const { return nodes_; }

private:
    using Mask = uint64_t;
    struct Stones {
        Mask own, enemy;
    };

    Mask Around(Mask m) const {
        Mask around = 0;
        for (; m; m &= m - 1) around |= neighbours_[static_cast<size_t>(std::countr_zero(m))];
        return around;
    }

    // The chain of the stones `of` through the point with bit `start`.
    Mask Chain(Mask start, Mask of) const {
        Mask chain = start, grown = start;
        while ((grown = (chain | Around(chain)) & of) != chain) chain = grown;
        return chain;
    }

    // An empty point whose neighbours are all the group's stones, and which has at most one
    // diagonal point of the enemy's (none on the edge): filling it can only cost the group an
    // eye, so the reading never tries it.
    bool OwnEye(size_t i, const Stones& s) const {
        if ((wallSide_ >> i) & 1 || (neighbours_[i] & ~s.own)) return false;
        return fixedDiagonals_[i] + std::popcount(diagonals_[i] & s.enemy) < 2;
    }

    // Plays at point i for the own side or the enemy; false for a suicide. ko gets the point that
    // may not be retaken at once, or -1.
    bool Play(size_t i, bool ownMoves, Stones& s, int32_t& ko) const {
        const Mask bit = Mask{1} << i;
        Mask& mine = ownMoves ? s.own : s.enemy;
        Mask& theirs = ownMoves ? s.enemy : s.own;
        mine |= bit;
        Mask empty = all_ & ~(s.own | s.enemy);
        int32_t captured = 0;
        int32_t takenAt = -1;
        for (Mask n = neighbours_[i] & theirs; n; n &= n - 1) {
            const Mask chain = Chain(n & -n, theirs);
            // An enemy chain beside a wall is part of it.
            if (ownMoves && (chain & wallSide_)) continue;
            if (Around(chain) & empty) continue;
            theirs &= ~chain;
            captured += std::popcount(chain);
            takenAt = std::countr_zero(chain);
        }
        empty = all_ & ~(s.own | s.enemy);
        const Mask chain = Chain(bit, mine);
        const bool safe = !ownMoves && (chain & wallSide_);
        const int32_t liberties = std::popcount(Around(chain) & empty);
        if (!safe && liberties == 0) {
            mine &= ~bit;
            return false;
        }
        ko = captured == 1 && chain == bit && liberties == 1 && !safe ? takenAt : -1;
        return true;
    }

    // Benson's test inside the area: own chains with two regions each that only they enclose and
    // whose empty points are all their liberties.
    bool Unconditional(Mask own, Mask enemy) const {
        if (!own) return false;
        std::array<Mask, 64> chains{};
        size_t count = 0;
        for (Mask left = own; left; ++count) {
            chains[count] = Chain(left & -left, own);
            left &= ~chains[count];
        }
        const Mask empty = all_ & ~(own | enemy);
        struct Region {
            Mask borders = 0;  // bit c for chain c
            Mask vitalTo = 0;
        };
        std::array<Region, 64> regions{};
        size_t regionCount = 0;
        for (Mask left = all_ & ~own; left;) {
            const Mask region = Chain(left & -left, all_ & ~own);
            left &= ~region;
            if (region & wallSide_) continue;
            Region r;
            const Mask border = Around(region) & own;
            const Mask empties = region & empty;
            for (size_t c = 0; c < count; ++c) {
                if (!(chains[c] & border)) continue;
                r.borders |= Mask{1} << c;
                if ((empties & ~Around(chains[c])) == 0) r.vitalTo |= Mask{1} << c;
            }
            regions[regionCount++] = r;
        }
        Mask alive = count == 64 ? ~Mask{0} : (Mask{1} << count) - 1;
        Mask healthy = regionCount == 64 ? ~Mask{0} : (Mask{1} << regionCount) - 1;
        for (bool changed = true; changed;) {
            changed = false;
            for (size_t c = 0; c < count; ++c) {
                if (!((alive >> c) & 1)) continue;
                int32_t vital = 0;
                for (size_t r = 0; r < regionCount; ++r) vital += ((healthy >> r) & 1) && ((regions[r].vitalTo >> c) & 1);
                if (vital < 2) alive &= ~(Mask{1} << c), changed = true;
            }
            for (size_t r = 0; r < regionCount; ++r)
                if (((healthy >> r) & 1) && (regions[r].borders & ~alive)) healthy &= ~(Mask{1} << r), changed = true;
        }
        return alive != 0;
    }

    // Proof-number search for "the group lives": the own side's nodes need one child that lives,
    // the enemy's need all. It reads first the line that is cheapest to settle, so forcing lines
    // (few answers) are read deep before wide ones. A tree, not a table of positions: whether a
    // line has come back to where it was depends on the line.
    static constexpr uint32_t Infinite = 1u << 30;
    struct Node {
        Stones s;
        int32_t parent = -1, firstChild = -1;
        uint32_t proof = 1, disproof = 1;  // how much is still to read to prove life, or death
        int16_t children = 0, depth = 0;
        int8_t ko = -1, passes = 0;
        bool ownToMove = false;
    };

    static uint32_t Add(uint32_t a, uint32_t b) { return std::min(Infinite, a + b); }

    // Settles a new node where the rules know its end.
    void Judge(Node& n) const {
        const auto set = [&](uint32_t proof, uint32_t disproof) { n.proof = proof, n.disproof = disproof; };
        if (!n.s.own) return set(Infinite, 0);
        if (n.passes == 2) return set(0, Infinite);
        // Back where this line has been, with the same side to move (throw-ins taken again and
        // again, a ko fought round): the side that began the round got nowhere by it, and has
        // other moves (a pass at least) to try.
        for (int32_t a = n.parent; a >= 0; a = tree_[static_cast<size_t>(a)].parent) {
            const Node& before = tree_[static_cast<size_t>(a)];
            if (before.ownToMove == n.ownToMove && before.s.own == n.s.own && before.s.enemy == n.s.enemy)
                return n.ownToMove ? set(Infinite, 0) : set(0, Infinite);
        }
        if (n.depth >= depthLimit_) return set(Infinite, Infinite);  // left unread either way
    }

    void Expand(int32_t at) {
        const Node n = tree_[static_cast<size_t>(at)];
        const auto first = static_cast<int32_t>(tree_.size());
        const auto child = [&](const Stones& s, int32_t ko, int32_t passes, bool lives) {
            Node c;
            c.s = s;
            c.parent = at;
            c.depth = static_cast<int16_t>(n.depth + 1);
            c.ko = static_cast<int8_t>(ko);
            c.passes = static_cast<int8_t>(passes);
            c.ownToMove = !n.ownToMove;
            if (lives) c.proof = 0, c.disproof = Infinite;
            else Judge(c);
            tree_.push_back(c);
        };
        for (Mask m = all_ & ~(n.s.own | n.s.enemy); m; m &= m - 1) {
            const auto i = static_cast<size_t>(std::countr_zero(m));
            if (static_cast<int32_t>(i) == n.ko || (n.ownToMove && OwnEye(i, n.s))) continue;
            Stones next = n.s;
            int32_t ko = -1;
            if (!Play(i, n.ownToMove, next, ko)) continue;
            child(next, ko, 0, n.ownToMove && Unconditional(next.own, next.enemy));
        }
        child(n.s, -1, n.passes + 1, false);
        Node& node = tree_[static_cast<size_t>(at)];
        node.firstChild = first;
        node.children = static_cast<int16_t>(tree_.size() - static_cast<size_t>(first));
    }

    // The node's numbers from its children's; true when they changed.
    bool Update(Node& n) const {
        uint32_t proof = n.ownToMove ? Infinite : 0, disproof = n.ownToMove ? 0 : Infinite;
        for (int32_t c = n.firstChild; c < n.firstChild + n.children; ++c) {
            const Node& child = tree_[static_cast<size_t>(c)];
            if (n.ownToMove) proof = std::min(proof, child.proof), disproof = Add(disproof, child.disproof);
            else proof = Add(proof, child.proof), disproof = std::min(disproof, child.disproof);
        }
        const bool changed = proof != n.proof || disproof != n.disproof;
        n.proof = proof, n.disproof = disproof;
        return changed;
    }

    Fate Prove(bool ownFirst) {
        tree_.clear();
        Node root;
        root.s = {ownStones_, enemyStones_};
        root.ownToMove = ownFirst;
        tree_.push_back(root);
        while (tree_[0].proof != 0 && tree_[0].disproof != 0 && static_cast<int64_t>(tree_.size()) < nodeLimit_) {
            // Down to the leaf that settles most.
            int32_t at = 0;
            while (tree_[static_cast<size_t>(at)].firstChild >= 0) {
                const Node& n = tree_[static_cast<size_t>(at)];
                if (n.proof >= Infinite && n.disproof >= Infinite) break;
                // The mover's best child; where no child can give the mover its aim (some lines
                // too deep), the child that is cheapest to settle the other way.
                const bool mine = n.ownToMove ? n.proof < Infinite : n.disproof < Infinite;
                const bool byProof = n.ownToMove == mine;
                int32_t next = -1;
                uint32_t least = Infinite;
                for (int32_t c = n.firstChild; c < n.firstChild + n.children; ++c) {
                    const Node& child = tree_[static_cast<size_t>(c)];
                    const uint32_t cost = byProof ? child.proof : child.disproof;
                    if (cost > 0 && cost < least) least = cost, next = c;
                }
                if (next < 0) break;
                at = next;
            }
            // Nothing left that could settle it: the rest is too deep.
            if (tree_[static_cast<size_t>(at)].firstChild >= 0) break;
            Expand(at);
            for (; at >= 0; at = tree_[static_cast<size_t>(at)].parent)
                if (!Update(tree_[static_cast<size_t>(at)])) break;
        }
        nodes_ = static_cast<int64_t>(tree_.size());
        return tree_[0].proof == 0 ? Fate::Lives : tree_[0].disproof == 0 ? Fate::Dies : Fate::Unknown;
    }

    std::vector<Point> points_;
    int32_t own_;
    Mask ownStones_ = 0, enemyStones_ = 0, wallSide_ = 0, all_ = 0;
    std::array<Mask, 64> neighbours_{}, diagonals_{};
    std::array<int32_t, 64> fixedDiagonals_{};
    int32_t depthLimit_ = 0;
    int64_t nodes_ = 0, nodeLimit_ = 0;
    std::vector<Node> tree_;
};

}  // namespace

std::vector<EnclosedGroup> ReadEnclosedGroups(const Cells& board) {
    std::vector<EnclosedGroup> groups;
    std::vector<std::pair<size_t, std::vector<Point>>> toRead;  // a group's index, its area
    for (const int32_t own : {Black, White}) {
        const int32_t enemy = Opponent(own);
        Marks seen{};
        for (int32_t x = 1; x <= BoardSize; ++x)
            for (int32_t y = 1; y <= BoardSize; ++y) {
                if (board[x][y] != own || seen[x][y]) continue;
                // The area: what the enemy's stones enclose around this stone.
                auto area = Flood({x, y}, [&](Point n) { return board[n.x][n.y] != enemy; }, seen);
                // Enemy chains that touch nothing but the area are inside it, not part of the wall.
                Marks inArea{}, looked{};
                for (const Point p : area) inArea[p.x][p.y] = true;
                std::vector<std::vector<Point>> walls;
                for (size_t i = 0, n = area.size(); i < n; ++i)
                    ForEachNeighbour(area[i], [&](Point q) {
                        if (board[q.x][q.y] != enemy || looked[q.x][q.y]) return;
                        const auto chain = Flood(q, [&](Point r) { return board[r.x][r.y] == enemy; }, looked);
                        bool inside = true;
                        for (const Point s : chain)
                            ForEachNeighbour(s, [&](Point r) {
                                inside = inside && (inArea[r.x][r.y] || board[r.x][r.y] == enemy);
                            });
                        if (inside) area.insert(area.end(), chain.begin(), chain.end());
                        else walls.push_back(chain);
                    });
                int32_t space = 0;
                EnclosedGroup group;
                group.colour = own;
                for (const Point p : area) {
                    if (board[p.x][p.y] == own) group.stones.push_back(p);
                    else ++space;
                }
                if (space > MaxEyeSpace || group.stones.size() > MaxGroupStones || walls.empty()) continue;
                for (const Point p : area) inArea[p.x][p.y] = true;
                bool firm = true;
                for (const auto& wall : walls) {
                    Marks counted{};
                    int32_t outside = 0;
                    for (const Point s : wall)
                        ForEachNeighbour(s, [&](Point n) {
                            if (board[n.x][n.y] == Empty && !inArea[n.x][n.y] && !counted[n.x][n.y])
                                counted[n.x][n.y] = true, ++outside;
                        });
                    firm = firm && outside >= 2;
                }
                if (firm) toRead.push_back({groups.size(), std::move(area)});
                groups.push_back(std::move(group));
            }
    }
    // Small areas first: they are read to the end in few positions, and the budget that is left
    // goes to the large ones.
    std::stable_sort(toRead.begin(), toRead.end(), [](const auto& a, const auto& b) { return a.second.size() < b.second.size(); });
    int64_t budget = PositionNodeLimit;
    for (auto& [index, area] : toRead) {
        EnclosedGroup& group = groups[index];
        Reader reader(board, std::move(area), group.colour);
        group.opponentFirst = reader.Read(Opponent(group.colour), std::min(NodeLimit, budget));
        budget -= reader.Nodes();
        // Moving first is worth a pass at least: a group that lives with the opponent first lives.
        if (group.opponentFirst == Fate::Lives) {
            group.ownFirst = Fate::Lives;
        } else {
            group.ownFirst = reader.Read(group.colour, std::min(NodeLimit, budget));
            budget -= reader.Nodes();
        }
        if (budget <= 0) break;
    }
    return groups;
}

}  // namespace qxj
