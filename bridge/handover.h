// A game handed to the engine before the GMP exchange, so that a board can continue it: game/'s
// history (the stones set up, the moves played, the komi, who moved first) and the board it leaves,
// replayed once by game/'s rules. Pure; the record reader fills it.
#pragma once

#include <cstdint>

#include "history.h"
#include "point.h"
#include "position.h"
#include "result.h"
#include "stone.h"

namespace qxj::gtp {

struct HandedGame {
    GameHistory history;  // handicap 0 for none
    PositionCells board;  // what the history leaves
};

// Whether the history is a new game, nothing played yet: an empty board with Black to move, or
// the fixed handicap's stones with White to move. The board hands over such a game for its terms
// (the handicap and komi it chose), which the bridge offers as a new game's.
bool IsNewGame(const GameHistory& history);

// The board `history` leaves, by game/'s rules: the setup stones, then each move with its captures.
// Fails, saying which, for a stone off the board or on an occupied point, a setup pass, a suicide,
// a ko retaken at once or a colour that is neither.
Result<HandedGame> Replay(const GameHistory& history);

}  // namespace qxj::gtp
