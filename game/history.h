// What a game is beyond its board: the stones it began with, who moved first, each move with its
// colour, and the komi. One line of the game tree read as a value (HistoryAt, HistoryOf): what
// the turn cycle, the game record and the bridge read. Standard library only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "point.h"
#include "stone.h"
#include "terms.h"  // the komi constants and KomiText

namespace qxj {

// A stone on the board before the first move: a handicap stone or a record's AB or AW.
using SetupStone = Stone;
// One move or pass as it was played: the pass point for a pass.
using PlayedMove = Stone;

struct GameHistory {
    std::vector<SetupStone> setup;   // column by column, each point once
    int32_t handicap = 0;            // the handicap stones among the setup; 0 for none
    double komi = DefaultKomi;
    // Who moves first, or moved first once there is a move; 0 for the default (DefaultFirstToMove).
    int32_t firstToMove = 0;
    std::vector<PlayedMove> moves;   // in order; one per move of the move record

    friend bool operator==(const GameHistory&, const GameHistory&) = default;
};

// Who moves first unless told otherwise: White after a handicap, else Black.
inline int32_t DefaultFirstToMove(int32_t handicap) { return handicap >= 2 ? White : Black; }

// Who moves first in `history`.
inline int32_t FirstToMove(const GameHistory& history) {
    return history.firstToMove != 0 ? history.firstToMove : DefaultFirstToMove(history.handicap);
}

// The side to move: the other colour than the last move's, or who moves first before any move.
inline int32_t SideToMove(const GameHistory& history) {
    return history.moves.empty() ? FirstToMove(history) : Opponent(history.moves.back().colour);
}

// The passes at the end of the game, in a row.
inline int32_t PassesInARow(const GameHistory& history) {
    int32_t passes = 0;
    for (auto it = history.moves.rbegin(); it != history.moves.rend() && it->point.IsPass(); ++it) ++passes;
    return passes;
}

// Ended by two passes in a row: nothing is left to play.
inline bool EndedByPasses(const GameHistory& history) { return PassesInARow(history) >= 2; }

}  // namespace qxj
