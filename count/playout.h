// A lean board for random playouts: the same rules as GameData (captures, no suicide, simple ko),
// without observer or record, fast enough for hundreds of games per position. How a playout
// chooses its moves is playout_policy.h's.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "result.h"
#include "score.h"

namespace qxj {

class PlayoutBoard {
public:
    // Points are indices of a (BoardSize + 2)-wide grid with a border ring.
    static constexpr int32_t Stride = BoardSize + 2;
    static constexpr int32_t Points = Stride * Stride;
    static constexpr int32_t Border = 3;
    static constexpr int32_t NoPoint = 0;
    static constexpr int32_t Index(int32_t x, int32_t y) { return y * Stride + x; }

    explicit PlayoutBoard(const Cells& cells);

    int32_t At(int32_t p) const { return colour_[p]; }
    // Legal for colour: empty, not the ko point, not suicide.
    bool IsLegal(int32_t p, int32_t colour) const;
    // An empty point all of whose neighbours are colour's stones and which the opponent cannot
    // make false: filling it could only hurt colour.
    bool IsOwnEye(int32_t p, int32_t colour) const;
    // One of two empty points that only colour's stones (and the edge) enclose: filling it can
    // only turn a room that the opponent cannot enter safely into a smaller one.
    bool IsOwnTwoPointEye(int32_t p, int32_t colour) const;
    // Playing there would leave colour's new chain of more than one stone with a single liberty,
    // capturing nothing.
    bool IsSelfAtari(int32_t p, int32_t colour) const;
    // A legal move (IsLegal) of colour at p.
    void Play(int32_t p, int32_t colour);
    // A pass: the ko point, if any, is free again.
    void Pass() { ko_ = NoPoint; }

    // The chain of the stone at p, named by one of its stones.
    int32_t Head(int32_t p) const { return head_[p]; }
    // The stone after s in its chain: going round from a head visits the whole chain.
    int32_t NextStone(int32_t s) const { return next_[s]; }
    bool InAtari(int32_t h) const {
        return libs_[h] > 0 && libs_[h] * libSquares_[h] == libSum_[h] * libSum_[h];
    }
    // The liberty of a chain in atari.
    int32_t LastLiberty(int32_t h) const { return static_cast<int32_t>(libSum_[h] / libs_[h]); }
    // The colours of the eight points around p, two bits each, row by row.
    uint16_t Shape(int32_t p) const { return shape_[p]; }
    int32_t EmptyCount() const { return emptyCount_; }
    // The i-th empty point, in an order that moves change.
    int32_t EmptyPoint(int32_t i) const { return empties_[i]; }

    // Whether every record the board keeps (chains, their pseudo-liberties, the shapes around each
    // point, the list of empty points) is what the stones on it make; what is wrong, if not.
    // Debug builds ask it after each playout; the tests after every move.
    Status CheckConsistency() const;

    static constexpr int32_t Neighbour[4] = {Stride, -Stride, 1, -1};
    // The eight points around a point, row by row, as the shape codes hold them.
    static constexpr int32_t Around[8] = {-Stride - 1, -Stride, -Stride + 1, -1, 1, Stride - 1, Stride, Stride + 1};

private:
    void AddLiberty(int32_t h, int32_t p);
    void RemoveLiberty(int32_t h, int32_t p);
    void Merge(int32_t into, int32_t from);
    void Capture(int32_t h);

    std::array<int32_t, Points> colour_{};
    std::array<int32_t, Points> head_{};   // the chain a stone belongs to
    std::array<int32_t, Points> next_{};   // the next stone of the same chain, a ring
    std::array<int32_t, Points> size_{};
    // Pseudo-liberties (one per stone-liberty adjacency) with their sum and sum of squares: a chain
    // is in atari when all of them are the same point.
    std::array<int32_t, Points> libs_{};
    std::array<int64_t, Points> libSum_{};
    std::array<int64_t, Points> libSquares_{};
    // The colours of the eight points around each point, two bits each, row by row.
    std::array<uint16_t, Points> shape_{};
    std::array<int32_t, Points> empties_{};  // the empty points, in any order
    std::array<int32_t, Points> emptyAt_{};  // where each empty point sits in empties_
    int32_t emptyCount_ = 0;
    int32_t ko_ = NoPoint;
};

}  // namespace qxj
