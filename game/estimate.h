// The count of a game that has not ended: an estimate of where it would end, from the position as it
// stands. Pure and deterministic, as the count is.
#pragma once

#include <array>
#include <cstdint>

#include "game.h"
#include "score.h"

namespace qxj {

struct Estimate {
    // owner holds Empty for a point still open (nobody's yet); dead stones' points are the
    // opponent's, as in the count.
    Count count;
    DeadMarks dead{};
    DeadMarks unsettled{};
};

Estimate EstimateGame(const GameData& game, Counting counting = Counting::Territory);

}  // namespace qxj
