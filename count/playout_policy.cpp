#include "playout_policy.h"

#include <array>
#include <cassert>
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


using B = PlayoutBoard;

// The point that takes an enemy chain in atari beside chain h, if any.
int32_t TakeBeside(const B& board, int32_t h) {
    const int32_t colour = board.At(h);
    int32_t s = h;
    do {
        for (const int32_t d : B::Neighbour) {
            const int32_t n = s + d;
            if (board.At(n) == Opponent(colour) && board.InAtari(board.Head(n)) &&
                board.IsLegal(board.LastLiberty(board.Head(n)), colour))
                return board.LastLiberty(board.Head(n));
        }
        s = board.NextStone(s);
    } while (s != h);
    return B::NoPoint;
}

int32_t AtariAnswer(const B& board, int32_t last, int32_t colour) {
    // Before the first move, take any of theirs in atari, but save none of ours: starting each
    // playout by saving a chain its owner gave up would call it alive in every one where its side
    // moves first.
    static constexpr auto everywhere = [] {
        std::array<int32_t, B::Points> all{};
        for (int32_t p = 0; p < B::Points; ++p) all[p] = p;
        return all;
    }();
    static constexpr int32_t around[5] = {0, B::Stride, -B::Stride, 1, -1};
    const int32_t* offsets = last == B::NoPoint ? everywhere.data() : around;
    const int32_t count = last == B::NoPoint ? B::Points : 5;
    for (const bool take : {true, false}) {
        if (!take && last == B::NoPoint) break;
        for (int32_t i = 0; i < count; ++i) {
            const int32_t n = (last == B::NoPoint ? 0 : last) + offsets[i];
            if (board.At(n) != (take ? Opponent(colour) : colour) || !board.InAtari(board.Head(n))) continue;
            const int32_t h = board.Head(n);
            const int32_t rescue = take ? B::NoPoint : TakeBeside(board, h);
            if (rescue != B::NoPoint) return rescue;
            const int32_t liberty = board.LastLiberty(h);
            if (board.IsLegal(liberty, colour) && (take || !board.IsSelfAtari(liberty, colour))) return liberty;
        }
    }
    return B::NoPoint;
}

// One of the points around the last move where a known local shape says to play, if any.
int32_t ShapeAnswer(const B& board, int32_t last, int32_t colour, uint64_t& rng) {
    const auto& shapes = ShapeTable();
    int32_t found[8];
    int32_t count = 0;
    for (const int32_t d : B::Around) {
        const int32_t p = last + d;
        if (board.At(p) != Empty) continue;
        if (shapes[board.Shape(p)] && board.IsLegal(p, colour) && !board.IsOwnEye(p, colour) &&
            !board.IsSelfAtari(p, colour))
            found[count++] = p;
    }
    return count == 0 ? B::NoPoint : found[Next(rng) % static_cast<uint64_t>(count)];
}

}  // namespace

int32_t ChoosePlayoutMove(const PlayoutBoard& board, int32_t colour, int32_t last, bool start, uint64_t& rng) {
    int32_t chosen = !start && last == B::NoPoint ? B::NoPoint : AtariAnswer(board, last, colour);
    if (chosen == B::NoPoint && last != B::NoPoint) chosen = ShapeAnswer(board, last, colour, rng);
    const int32_t empties = board.EmptyCount();
    if (chosen == B::NoPoint && empties > 0) {
        const int32_t from = static_cast<int32_t>(Next(rng) % static_cast<uint64_t>(empties));
        for (int32_t i = 0, k = from; i < empties && chosen == B::NoPoint; ++i, k = k + 1 < empties ? k + 1 : 0) {
            const int32_t p = board.EmptyPoint(k);
            if (!board.IsOwnEye(p, colour) && board.IsLegal(p, colour) && !board.IsOwnTwoPointEye(p, colour) &&
                !board.IsSelfAtari(p, colour))
                chosen = p;
        }
    }
    return chosen;
}

namespace {

void PlayOutFrom(PlayoutBoard& board, int32_t colour, int32_t last, bool after, uint64_t& rng) {
    int32_t passes = 0;
    for (int32_t moves = 0; passes < 2 && moves < 3 * B::Points; ++moves, colour = Opponent(colour)) {
        last = ChoosePlayoutMove(board, colour, last, !after && moves <= 1, rng);
        if (last == B::NoPoint) {
            ++passes;
            board.Pass();
            continue;
        }
        passes = 0;
        board.Play(last, colour);
    }
    // Once a playout, not once a move, so that debug builds still count in reasonable time; the
    // tests check every move.
    assert(board.CheckConsistency().ok());
}

}  // namespace

void PlayOut(PlayoutBoard& board, int32_t colour, uint64_t& rng) { PlayOutFrom(board, colour, B::NoPoint, false, rng); }

void PlayOutAfter(PlayoutBoard& board, int32_t colour, int32_t last, uint64_t& rng) {
    PlayOutFrom(board, colour, last, last != B::NoPoint, rng);
}

}  // namespace qxj
