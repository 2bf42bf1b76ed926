#include "playout.h"

#include <tuple>
#include <utility>
#include <vector>

namespace qxj {

namespace {

uint64_t Next(uint64_t& state) {
    // splitmix64: cheap, and the same stream for the same seed on every machine.
    uint64_t z = (state += 0x9e3779b97f4a7c15ULL);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
    return z ^ (z >> 31);
}

// Local shapes around the opponent's last move that a player answers (hane, cuts, edge moves), as
// 3x3 pictures centred on the empty point to play: X and O either colour, x not X, o not O,
// # off the board, ? anything. Either colour may play them, in any rotation or reflection.
constexpr const char* Shapes[][3] = {
    {"XOX", "...", "???"},  // hane enclosing a stone
    {"XO.", "...", "?.?"},  // hane, not cutting
    {"XO?", "X..", "x.?"},  // turn beside a hane
    {".O.", "X..", "..."},  // diagonal attachment
    {"XO?", "O.o", "?o?"},  // cut
    {"XO?", "O.X", "???"},  // cut after a peep
    {"?X?", "O.O", "ooo"},  // cut through
    {"OX?", "o.O", "???"},  // cut of a knight's move
    {"X.?", "O.?", "##?"},  // edge: chase
    {"OX?", "X.O", "###"},  // edge: block a cut
    {"?X?", "x.O", "###"},  // edge: block a connection
    {"?XO", "x.x", "###"},  // edge: descend
    {"?OX", "X.O", "###"},  // edge: cut
};

// The eight points around a point, row by row; a neighbourhood's code holds two bits per point.
constexpr int32_t Around[8] = {-PlayoutBoard::Stride - 1, -PlayoutBoard::Stride, -PlayoutBoard::Stride + 1, -1,
                               1, PlayoutBoard::Stride - 1, PlayoutBoard::Stride, PlayoutBoard::Stride + 1};

const std::array<bool, 1 << 16>& ShapeTable() {
    static const auto table = [] {
        std::array<bool, 1 << 16> matches{};
        for (const auto& shape : Shapes)
            for (int32_t variant = 0; variant < 16; ++variant) {
                const bool swap = variant & 8;
                // The set of cell values each of the eight points allows, as bits 1 << value.
                std::array<int32_t, 8> allowed{};
                for (int32_t i = 0; i < 8; ++i) {
                    const int32_t cell = i < 4 ? i : i + 1;  // of the 3x3 picture, row by row
                    int32_t r = cell / 3 - 1, c = cell % 3 - 1;
                    for (int32_t t = 0; t < (variant & 3); ++t) std::tie(r, c) = std::pair{c, -r};
                    if (variant & 4) c = -c;
                    char s = shape[r + 1][c + 1];
                    if (swap) s = s == 'X' ? 'O' : s == 'O' ? 'X' : s == 'x' ? 'o' : s == 'o' ? 'x' : s;
                    allowed[i] = s == 'X' ? 1 << Black : s == 'O' ? 1 << White : s == '.' ? 1 << Empty
                               : s == '#' ? 1 << PlayoutBoard::Border : s == 'x' ? 15 & ~(1 << Black)
                               : s == 'o' ? 15 & ~(1 << White) : 15;
                }
                std::vector<int32_t> codes{0};
                for (int32_t i = 0; i < 8; ++i) {
                    std::vector<int32_t> longer;
                    for (const int32_t code : codes)
                        for (int32_t value = 0; value < 4; ++value)
                            if (allowed[i] >> value & 1) longer.push_back(code | value << (2 * i));
                    codes = std::move(longer);
                }
                for (const int32_t code : codes) matches[code] = true;
            }
        return matches;
    }();
    return table;
}

}  // namespace

PlayoutBoard::PlayoutBoard(const Cells& cells) {
    colour_.fill(Border);
    for (int32_t y = 1; y <= BoardSize; ++y)
        for (int32_t x = 1; x <= BoardSize; ++x) {
            const int32_t p = Index(x, y);
            colour_[p] = Empty;
            emptyAt_[p] = emptyCount_;
            empties_[emptyCount_++] = p;
        }
    for (int32_t p = Stride + 1; p < Points - Stride - 1; ++p)
        for (int32_t i = 0; i < 8; ++i) shape_[p] |= static_cast<uint16_t>(colour_[p + Around[i]] << (2 * i));
    // Stones one by one, as if played, so that chains and liberties are built by Play itself;
    // the position is taken as it stands (no captures happen in a legal position).
    for (int32_t y = 1; y <= BoardSize; ++y)
        for (int32_t x = 1; x <= BoardSize; ++x)
            if (cells[x][y] == Black || cells[x][y] == White) Play(Index(x, y), cells[x][y]);
    ko_ = NoPoint;
}

// p is added once for each stone of the chain beside it, so repeats are normal. InAtari compares
// count times squares with the sum squared, which agree only when all entries are one point: 22,
// 22 gives 2 * 968 = 44 * 44, while 22, 23 gives 2026 against 2025.
void PlayoutBoard::AddLiberty(int32_t h, int32_t p) {
    ++libs_[h];
    libSum_[h] += p;
    libSquares_[h] += int64_t{p} * p;
}

void PlayoutBoard::RemoveLiberty(int32_t h, int32_t p) {
    --libs_[h];
    libSum_[h] -= p;
    libSquares_[h] -= int64_t{p} * p;
}

void PlayoutBoard::Merge(int32_t into, int32_t from) {
    int32_t s = from;
    do {
        head_[s] = into;
        s = next_[s];
    } while (s != from);
    // Swapping one link of each ring joins them: 30-31-30 and 50-51-50 become 30-51-50-31-30. On
    // two stones of the same ring it would split the ring instead, so the heads must differ.
    std::swap(next_[into], next_[from]);
    size_[into] += size_[from];
    libs_[into] += libs_[from];
    libSum_[into] += libSum_[from];
    libSquares_[into] += libSquares_[from];
}

void PlayoutBoard::Capture(int32_t h) {
    const int32_t taker = Opponent(colour_[h]);
    int32_t s = h;
    do {
        const int32_t following = next_[s];
        colour_[s] = Empty;
        // Around[7 - i] is the opposite of Around[i], so the neighbour in direction i holds s in
        // field 7 - i. Clearing the two bits leaves Empty.
        for (int32_t i = 0; i < 8; ++i) shape_[s + Around[i]] &= static_cast<uint16_t>(~(3 << (2 * (7 - i))));
        emptyAt_[s] = emptyCount_;
        empties_[emptyCount_++] = s;
        // Each adjacent taker stone gets s back as a liberty, including the stone just played,
        // whose head_ Play has already set.
        for (const int32_t d : Neighbour)
            if (colour_[s + d] == taker) AddLiberty(head_[s + d], s);
        s = following;
    } while (s != h);
}

bool PlayoutBoard::IsLegal(int32_t p, int32_t colour) const {
    if (colour_[p] != Empty || p == ko_) return false;
    for (const int32_t d : Neighbour) {
        const int32_t n = p + d;
        if (colour_[n] == Empty) return true;
        if (colour_[n] == Border) continue;
        // p is a liberty of this neighbour's chain, so atari means p is its last one. A friendly
        // chain must have another liberty; an enemy chain must not, as it is then captured.
        if ((colour_[n] == colour) != InAtari(head_[n])) return true;
    }
    return false;
}

bool PlayoutBoard::IsOwnEye(int32_t p, int32_t colour) const {
    for (const int32_t d : Neighbour)
        if (colour_[p + d] != colour && colour_[p + d] != Border) return false;
    int32_t enemies = 0, edge = 0;
    for (const int32_t d : {Stride + 1, Stride - 1, -Stride + 1, -Stride - 1}) {
        if (colour_[p + d] == Opponent(colour)) ++enemies;
        if (colour_[p + d] == Border) edge = 1;
    }
    // One enemy diagonal is allowed in the middle (1 + 0) but none at the edge (1 + 1 = 2). A
    // corner has three border diagonals, yet edge still counts 1.
    return enemies + edge < 2;
}

bool PlayoutBoard::IsOwnTwoPointEye(int32_t p, int32_t colour) const {
    int32_t other = NoPoint;
    for (const int32_t d : Neighbour) {
        const int32_t n = p + d;
        if (colour_[n] == Empty) {
            if (other != NoPoint) return false;
            other = n;
        } else if (colour_[n] != colour && colour_[n] != Border) {
            return false;
        }
    }
    // Without an empty neighbour this is a single point, which IsOwnEye judges.
    if (other == NoPoint) return false;
    for (const int32_t d : Neighbour) {
        const int32_t n = other + d;
        if (n != p && colour_[n] != colour && colour_[n] != Border) return false;
    }
    return true;
}

bool PlayoutBoard::IsSelfAtari(int32_t p, int32_t colour) const {
    int32_t found[2] = {NoPoint, NoPoint};
    int32_t count = 0;
    const auto note = [&](int32_t lib) {
        // Counts distinct liberties other than p, which the move fills. Two are enough to decide,
        // so no more are stored.
        if (lib == p || lib == found[0] || (count == 2 && lib == found[1])) return;
        if (count < 2) found[count] = lib;
        ++count;
    };
    bool friend_ = false;
    for (const int32_t d : Neighbour) {
        const int32_t n = p + d;
        if (colour_[n] == Empty) note(n);
        else if (colour_[n] == colour) friend_ = true;
        else if (colour_[n] == Opponent(colour) && InAtari(head_[n])) return false;
    }
    // A lone stone in atari is not refused, which leaves throw-ins possible.
    if (!friend_ || count >= 2) return false;
    for (const int32_t d : Neighbour) {
        const int32_t n = p + d;
        if (colour_[n] != colour) continue;
        const int32_t h = head_[n];
        int32_t s = h;
        do {
            for (const int32_t e : Neighbour)
                if (colour_[s + e] == Empty) note(s + e);
            if (count >= 2) return false;
            s = next_[s];
        } while (s != h);
    }
    return true;
}

void PlayoutBoard::Play(int32_t p, int32_t colour) {
    ko_ = NoPoint;
    // The last empty point moves into p's slot, so removal needs no search but changes the order
    // of the list.
    const int32_t last = empties_[--emptyCount_];
    empties_[emptyAt_[p]] = last;
    emptyAt_[last] = emptyAt_[p];
    colour_[p] = colour;
    for (int32_t i = 0; i < 8; ++i) shape_[p + Around[i]] |= static_cast<uint16_t>(colour << (2 * (7 - i)));
    head_[p] = next_[p] = p;
    size_[p] = 1;
    libs_[p] = 0;
    libSum_[p] = libSquares_[p] = 0;
    // Only points empty before any capture are counted here; Capture adds the ones it frees.
    for (const int32_t d : Neighbour)
        if (colour_[p + d] == Empty) AddLiberty(p, p + d);
    int32_t captured = 0, capturedAt = NoPoint;
    for (const int32_t d : Neighbour) {
        const int32_t n = p + d;
        if (colour_[n] == colour) {
            // One entry goes for each adjacent stone, even when a chain touches p twice and has
            // already been merged. An enemy chain thus reaches zero only at its last stone beside
            // p.
            RemoveLiberty(head_[n], p);
            const int32_t a = head_[n], b = head_[p];
            if (a != b) size_[a] >= size_[b] ? Merge(a, b) : Merge(b, a);
        } else if (colour_[n] == Opponent(colour)) {
            const int32_t h = head_[n];
            RemoveLiberty(h, p);
            if (libs_[h] == 0) {
                captured += size_[h];
                capturedAt = n;
                Capture(h);
            }
        }
    }
    const int32_t h = head_[p];
    // A ko needs a lone stone that took exactly one stone and whose only liberty is the point it
    // emptied.
    if (captured == 1 && size_[h] == 1 && InAtari(h)) ko_ = capturedAt;
}

int32_t PlayoutBoard::TakeBeside(int32_t h) const {
    const int32_t colour = colour_[h];
    int32_t s = h;
    do {
        for (const int32_t d : Neighbour) {
            const int32_t n = s + d;
            if (colour_[n] == Opponent(colour) && InAtari(head_[n]) && IsLegal(LastLiberty(head_[n]), colour))
                return LastLiberty(head_[n]);
        }
        s = next_[s];
    } while (s != h);
    return NoPoint;
}

int32_t PlayoutBoard::AtariAnswer(int32_t last, int32_t colour) const {
    // Take a chain the last move left in atari, or else save one of ours that it put there, by
    // taking a chain of theirs in atari beside it or else by running. Before the first move, take
    // any of theirs in atari, but save none of ours: a chain that its owner left in atari when both
    // passed is one the owner gave up, and starting each playout by saving it would call it alive
    // in every one where its side moves first.
    static constexpr auto everywhere = [] {
        std::array<int32_t, Points> all{};
        for (int32_t p = 0; p < Points; ++p) all[p] = p;
        return all;
    }();
    static constexpr int32_t around[5] = {0, Stride, -Stride, 1, -1};
    const int32_t* offsets = last == NoPoint ? everywhere.data() : around;
    const int32_t count = last == NoPoint ? Points : 5;
    for (const bool take : {true, false}) {
        if (!take && last == NoPoint) break;
        for (int32_t i = 0; i < count; ++i) {
            const int32_t n = (last == NoPoint ? 0 : last) + offsets[i];
            if (colour_[n] != (take ? Opponent(colour) : colour) || !InAtari(head_[n])) continue;
            const int32_t h = head_[n];
            const int32_t rescue = take ? NoPoint : TakeBeside(h);
            if (rescue != NoPoint) return rescue;
            const int32_t liberty = LastLiberty(h);
            if (IsLegal(liberty, colour) && (take || !IsSelfAtari(liberty, colour))) return liberty;
        }
    }
    return NoPoint;
}

int32_t PlayoutBoard::ShapeAnswer(int32_t last, int32_t colour, uint64_t& rng) const {
    const auto& shapes = ShapeTable();
    int32_t found[8];
    int32_t count = 0;
    for (const int32_t d : Around) {
        const int32_t p = last + d;
        if (colour_[p] != Empty) continue;
        if (shapes[shape_[p]] && IsLegal(p, colour) && !IsOwnEye(p, colour) && !IsSelfAtari(p, colour)) found[count++] = p;
    }
    return count == 0 ? NoPoint : found[Next(rng) % static_cast<uint64_t>(count)];
}

void PlayoutBoard::PlayOut(int32_t colour, uint64_t& rng) {
    int32_t passes = 0, last = NoPoint;
    for (int32_t moves = 0; passes < 2 && moves < 3 * Points; ++moves, colour = Opponent(colour)) {
        int32_t chosen = moves > 1 && last == NoPoint ? NoPoint : AtariAnswer(last, colour);
        if (chosen == NoPoint && last != NoPoint) chosen = ShapeAnswer(last, colour, rng);
        if (chosen == NoPoint && emptyCount_ > 0) {
            const int32_t start = static_cast<int32_t>(Next(rng) % static_cast<uint64_t>(emptyCount_));
            for (int32_t i = 0, k = start; i < emptyCount_ && chosen == NoPoint; ++i, k = k + 1 < emptyCount_ ? k + 1 : 0) {
                const int32_t p = empties_[k];
                if (!IsOwnEye(p, colour) && IsLegal(p, colour) && !IsOwnTwoPointEye(p, colour) && !IsSelfAtari(p, colour)) chosen = p;
            }
        }
        last = chosen;
        if (chosen == NoPoint) {
            ++passes;
            continue;
        }
        passes = 0;
        Play(chosen, colour);
    }
}

}  // namespace qxj
