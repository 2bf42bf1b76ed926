// The count of a game that has not ended: an estimate of where it would end, from the position as it
// stands. Counting such a position as if both had passed would call every stone dead that is not
// yet safe, and a few setup stones the owners of the whole board. Pure and deterministic, as the
// count is; some ten milliseconds of one core.
#pragma once

#include "game.h"
#include "score.h"

namespace qxj {

struct Estimate {
    // As the count's, with owner Empty for a point still open (nobody's yet); a dead stone's point
    // is the opponent's and the stone a prisoner, as in the count.
    Count count;
    DeadMarks dead{};
    // The dead stones that their own side saves, mostly, by moving first.
    DeadMarks unsettled{};
};

// The estimate of `game` where it stands, its side to move next after its last move: random games
// played out from the position decide which stones are dead and which points a side will own;
// where they leave a point open, a side whose stones alone are near it (a framework) or wall it
// in gets it.
Estimate EstimateGame(const GameData& game, Counting counting = Counting::Territory);

}  // namespace qxj
