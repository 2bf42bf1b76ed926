/*
 * Finds groups of one colour shut in by the other and reads out whether they live, once for each
 * side moving first. ReadEnclosedGroups floods out from a stone up to the enemy's stones, adds
 * enemy chains that lie wholly inside, skips areas that are too large or have no wall, and gives
 * those with firm walls to a Reader. The Reader plays moves on its own copy of the board and
 * searches depth first, taking each move back and remembering settled results. Groups behind weak
 * walls are still returned, but without a reading.
 */
#include "enclosure.h"

#include <algorithm>
#include <unordered_map>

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
    // The vector is result and queue in one, and the point under way is passed by value, so
    // growing the vector during a visit does no harm. seen belongs to the caller, so one flood
    // does not enter what an earlier one with the same marks has covered.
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

int32_t LibertiesOf(const Cells& cells, const std::vector<Point>& chain) {
    Marks counted{};
    int32_t liberties = 0;
    for (const Point s : chain)
        ForEachNeighbour(s, [&](Point n) {
            // An empty point beside two stones of the chain is one liberty, hence the marks.
            if (cells[n.x][n.y] == Empty && !counted[n.x][n.y]) counted[n.x][n.y] = true, ++liberties;
        });
    return liberties;
}

// p must hold a stone: from an empty point this would gather the empty region instead.
std::vector<Point> ChainAt(const Cells& cells, Point p) {
    Marks seen{};
    const int32_t colour = cells[p.x][p.y];
    return Flood(p, [&](Point n) { return cells[n.x][n.y] == colour; }, seen);
}

// Positions one Read may expand before it answers Unknown.
constexpr int64_t NodeLimit = 4000;

// The fight inside one area. Every point the fight can change lies in `area`; the walls around it
// stay, so captures are looked for only inside.
class Reader {
public:
    Reader(const Cells& cells, std::vector<Point> area, int32_t own)
        : cells_(cells), points_(std::move(area)), own_(own), enemy_(Opponent(own)) {
        // Filled before the sort below, because Room counts these marks.
        for (const Point p : points_) inArea_[p.x][p.y] = true;
        // Central points first: the vital point of an eye space has the most room around it.
        std::stable_sort(points_.begin(), points_.end(), [&](Point a, Point b) { return Room(a) > Room(b); });
        // Captured points can be played again, so the number of points alone does not bound a line
        // of play. An area of 7 points allows a depth of 22.
        depthLimit_ = 2 * static_cast<int32_t>(points_.size()) + 8;
    }

    // Each reading starts with a full node budget and an empty table. Search puts the board back
    // after every move, so the same Reader can be asked again for the other side.
    Fate Read(int32_t first) {
        nodes_ = 0;
        known_.clear();
        return Search(first, {}, 0, 0);
    }

private:
    int32_t Room(Point p) const {
        int32_t room = 0;
        ForEachNeighbour(p, [&](Point n) { room += inArea_[n.x][n.y]; });
        return room;
    }

    // An empty point whose neighbours are all the group's stones, and which has at most one
    // diagonal point of the enemy's (none on the edge): filling it can only cost the group an
    // eye, so the reading never tries it.
    bool OwnEye(Point p) const {
        bool eye = true;
        ForEachNeighbour(p, [&](Point n) { eye = eye && cells_[n.x][n.y] == own_; });
        if (!eye) return false;
        int32_t enemies = 0, edge = 0;
        for (const auto& d : {std::array{1, 1}, std::array{1, -1}, std::array{-1, 1}, std::array{-1, -1}}) {
            const Point q{p.x + d[0], p.y + d[1]};
            if (!OnBoard(q)) edge = 1;
            else enemies += cells_[q.x][q.y] == enemy_;
        }
        // Leaving the board counts once, however many diagonals do. In the middle one enemy
        // diagonal is allowed and two are not; in a corner three diagonals are off the board, so a
        // single enemy on the fourth already spoils the eye.
        return enemies + edge < 2;
    }

    // Plays colour at p; false, with nothing changed, for suicide. ko gets the point that may not
    // be retaken at once.
    bool Play(Point p, int32_t colour, Point& ko) {
        // The stone goes down first, so that its point no longer counts as a liberty of the chains
        // around it.
        cells_[p.x][p.y] = colour;
        int32_t captured = 0;
        Point takenAt{};
        ForEachNeighbour(p, [&](Point n) {
            // Enemy stones outside the area are the wall and stay. A chain that touches p twice is
            // already empty at the second look, so its stones are counted once.
            if (!inArea_[n.x][n.y] || cells_[n.x][n.y] != Opponent(colour)) return;
            const auto chain = ChainAt(cells_, n);
            if (LibertiesOf(cells_, chain) > 0) return;
            for (const Point s : chain) cells_[s.x][s.y] = Empty;
            captured += static_cast<int32_t>(chain.size());
            takenAt = n;
        });
        const auto mine = ChainAt(cells_, p);
        const int32_t liberties = LibertiesOf(cells_, mine);
        // No liberty here means that nothing was captured, since a captured neighbour would have
        // left one; taking back the single stone therefore restores the board.
        if (liberties == 0) {
            cells_[p.x][p.y] = Empty;
            return false;
        }
        // A ko needs one stone taken by a lone stone whose only liberty is the point just emptied.
        // In all other cases an empty Point stands for no ban.
        ko = captured == 1 && mine.size() == 1 && liberties == 1 ? takenAt : Point{};
        return true;
    }

    // Benson's test inside the area: own chains with two regions each that only they enclose and
    // whose empty points are all their liberties.
    bool Unconditional() const {
        Marks seen{};
        std::vector<std::vector<Point>> chains;
        Labels label{};
        for (const Point p : points_)
            if (cells_[p.x][p.y] == own_ && !seen[p.x][p.y]) {
                chains.push_back(Flood(p, [&](Point n) { return cells_[n.x][n.y] == own_; }, seen));
                // Chains are numbered from 1, so that 0 can mean a point without an own stone.
                for (const Point s : chains.back()) label[s.x][s.y] = static_cast<int32_t>(chains.size());
            }
        if (chains.empty()) return false;
        struct Region {
            std::vector<int32_t> borders;
            std::vector<int32_t> vitalTo;
        };
        std::vector<Region> regions;
        for (const Point p : points_) {
            if (cells_[p.x][p.y] == own_ || seen[p.x][p.y]) continue;
            bool enclosed = true;
            const auto points = Flood(p, [&](Point n) {
                // A neighbour outside the area that is not an own stone belongs to the wall, so a
                // region touching the wall does not count as enclosed.
                if (!inArea_[n.x][n.y]) enclosed = enclosed && cells_[n.x][n.y] == own_;
                return inArea_[n.x][n.y] && cells_[n.x][n.y] != own_;
            }, seen);
            if (!enclosed) continue;
            Region region;
            for (const Point q : points)
                ForEachNeighbour(q, [&](Point n) {
                    const int32_t id = label[n.x][n.y];
                    if (id && std::find(region.borders.begin(), region.borders.end(), id) == region.borders.end())
                        region.borders.push_back(id);
                });
            for (const int32_t id : region.borders) {
                bool all = true;
                for (const Point q : points) {
                    // Only empty points have to touch the chain; enemy stones inside the region do
                    // not spoil it.
                    if (cells_[q.x][q.y] != Empty) continue;
                    bool beside = false;
                    ForEachNeighbour(q, [&](Point n) { beside = beside || label[n.x][n.y] == id; });
                    all = all && beside;
                }
                if (all) region.vitalTo.push_back(id);
            }
            regions.push_back(std::move(region));
        }
        std::vector<bool> alive(chains.size() + 1, true);
        std::vector<bool> healthy(regions.size(), true);
        // Begins with every chain alive and strikes out until nothing changes. A chain with fewer
        // than two healthy vital regions falls, each region it borders falls with it, and that may
        // bring another chain from two regions down to one.
        for (bool changed = true; changed;) {
            changed = false;
            std::vector<int32_t> vital(chains.size() + 1, 0);
            for (size_t r = 0; r < regions.size(); ++r)
                if (healthy[r])
                    for (const int32_t id : regions[r].vitalTo) ++vital[id];
            for (size_t id = 1; id <= chains.size(); ++id)
                if (alive[id] && vital[id] < 2) alive[id] = false, changed = true;
            for (size_t r = 0; r < regions.size(); ++r)
                for (const int32_t id : regions[r].borders)
                    if (healthy[r] && !alive[id]) healthy[r] = false, changed = true;
        }
        // One surviving chain is enough. Entry 0 is skipped because no chain has that number.
        return std::find(alive.begin() + 1, alive.end(), true) != alive.end();
    }

    uint64_t Key(int32_t toMove, Point ko, int32_t passes) const {
        uint64_t h = 1469598103934665603ULL;
        const auto mix = [&](uint64_t v) { h = (h ^ v) * 1099511628211ULL; };
        // Only the area's points go in, since the walls do not change during a reading. The depth
        // is left out, so a position met again at another depth finds its earlier result.
        for (const Point p : points_) mix(static_cast<uint64_t>(cells_[p.x][p.y]));
        mix(static_cast<uint64_t>(toMove));
        mix(static_cast<uint64_t>(ko.x * 32 + ko.y));
        mix(static_cast<uint64_t>(passes));
        return h;
    }

    // Returns the fate of the own stones with toMove to play, and leaves cells_ as it found it.
    // The plain endings come first: no own stones left is death, and two passes in a row with
    // stones still standing is life.
    Fate Search(int32_t toMove, Point ko, int32_t passes, int32_t depth) {
        int32_t stones = 0;
        for (const Point p : points_) stones += cells_[p.x][p.y] == own_;
        if (stones == 0) return Fate::Dies;
        if (passes == 2) return Fate::Lives;
        if (Unconditional()) return Fate::Lives;
        // Positions settled by the tests above use up none of the node budget.
        if (depth >= depthLimit_ || ++nodes_ > NodeLimit) return Fate::Unknown;
        const uint64_t key = Key(toMove, ko, passes);
        if (const auto it = known_.find(key); it != known_.end()) return it->second;
        // The mover's aim: its fate for the own side, its opposite for the enemy.
        const Fate win = toMove == own_ ? Fate::Lives : Fate::Dies;
        const Fate loss = toMove == own_ ? Fate::Dies : Fate::Lives;
        // Starts at the worst result for the mover. One reply that could not be read lifts it to
        // Unknown, and a winning one settles it at once. For the enemy to move, the worst is Lives
        // and a win is Dies.
        Fate best = loss;
        for (const Point p : points_) {
            if (cells_[p.x][p.y] != Empty || p == ko || (toMove == own_ && OwnEye(p))) continue;
            // A move may take many stones, so the whole board is copied and put back instead of
            // undoing captures one by one.
            const Cells before = cells_;
            Point nextKo{};
            if (!Play(p, toMove, nextKo)) continue;
            // A stone played breaks a run of passes, so the count goes back to 0.
            const Fate fate = Search(Opponent(toMove), nextKo, 0, depth + 1);
            cells_ = before;
            if (fate == win) {
                best = win;
                break;
            }
            if (fate == Fate::Unknown) best = Fate::Unknown;
        }
        if (best != win) {
            // Passing is tried last and lifts the ko ban. With one pass already made, this second
            // one ends the reading as Lives if own stones remain.
            const Fate fate = Search(Opponent(toMove), {}, passes + 1, depth + 1);
            if (fate == win) best = win;
            else if (fate == Fate::Unknown) best = Fate::Unknown;
        }
        // Only what was read to the end is kept: a fight cut short may end otherwise elsewhere.
        if (best != Fate::Unknown) known_[key] = best;
        return best;
    }

    using Labels = std::array<std::array<int32_t, BoardSize + 1>, BoardSize + 1>;

    Cells cells_;
    std::vector<Point> points_;
    Marks inArea_{};
    int32_t own_, enemy_;
    int32_t depthLimit_ = 0;
    int64_t nodes_ = 0;
    std::unordered_map<uint64_t, Fate> known_;
};

}  // namespace

std::vector<EnclosedGroup> ReadEnclosedGroups(const Cells& board) {
    std::vector<EnclosedGroup> groups;
    for (const int32_t own : {Black, White}) {
        const int32_t enemy = Opponent(own);
        // Fresh marks for each colour, since the same empty point can lie in an area of Black and
        // in one of White.
        Marks seen{};
        for (int32_t x = 1; x <= BoardSize; ++x)
            for (int32_t y = 1; y <= BoardSize; ++y) {
                // Stones covered by an earlier flood are passed over, so several chains in one
                // area make one group.
                if (board[x][y] != own || seen[x][y]) continue;
                // The area: what the enemy's stones enclose around this stone.
                auto area = Flood({x, y}, [&](Point n) { return board[n.x][n.y] != enemy; }, seen);
                // Enemy chains that touch nothing but the area are inside it, not part of the wall.
                Marks inArea{}, looked{};
                for (const Point p : area) inArea[p.x][p.y] = true;
                std::vector<std::vector<Point>> walls;
                // The size is taken before the loop because enemy chains found inside are appended
                // to area; only the flooded points are searched for neighbours.
                for (size_t i = 0, n = area.size(); i < n; ++i)
                    ForEachNeighbour(area[i], [&](Point q) {
                        // A chain is sorted once, at its first contact, as either inside or wall.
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
                // Space counts empty points and the enemy stones inside. Without a wall, as on a
                // board with no enemy stones, nothing encloses the group.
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
                    // The Reader treats walls as fixed, so each wall chain must have two different
                    // empty points outside the area. A chain with only one makes the whole area
                    // unfit for reading.
                    firm = firm && outside >= 2;
                }
                if (firm) {
                    Reader reader(board, area, own);
                    group.ownFirst = reader.Read(own);
                    group.opponentFirst = reader.Read(enemy);
                }
                groups.push_back(std::move(group));
            }
    }
    return groups;
}

}  // namespace qxj
