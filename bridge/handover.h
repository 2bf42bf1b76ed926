// A game handed to the engine before the GMP exchange, so that a board can continue it: the stones
// set up, the moves played, the komi and the side to move. Pure; the record reader fills it.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "point.h"
#include "position.h"
#include "result.h"
#include "stone.h"

namespace qxj::gtp {

struct Position {
    std::vector<Stone> setup;  // placed as they are, before the moves
    std::vector<Stone> moves;  // in the order played; a pass is PassPoint
    std::optional<double> komi;
    int32_t toMove = Black;
    int32_t handicap = 1;      // what the game was started with, for the board that asks
};

// Whether the position is a new game, nothing played yet: an empty board with Black to move, or
// the fixed handicap's stones with White to move. The board hands over such a game for its terms
// (the handicap and komi it chose), which the bridge offers as a new game's.
bool IsNewGame(const Position& position);

// The board the position leaves: the setup stones, then each move with its captures. Fails, saying
// which, for a stone off the board or on an occupied point, a setup pass, a suicide or a colour
// that is neither.
Result<PositionCells> Replay(const Position& position);

}  // namespace qxj::gtp
