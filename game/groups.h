// PlayMove's two searches over one group, inside game/ only (and its rule tests). They mark stones
// in place on the board, so a board they leave marked is not one anything else may read.
#pragma once

#include <cstdint>
#include <vector>

#include "game.h"

namespace qxj {

// Liberty search: true when the stones of colour connected to (x, y) have no liberty. Leaves the
// stones it visited marked (-colour): all of the group when true, a connected part holding (x, y)
// when false. The caller must then call ReplaceGroup(x, y, -colour, ...) before anything else
// reads the board: to colour to keep the group, to Empty to take it off.
bool GroupIsDead(GameData& game, int32_t x, int32_t y, int32_t colour);

// Replaces the connected cells holding `from`, starting at (x, y), by `to`, notifying each;
// counts a prisoner of colour -from for each cell emptied, and adds it to `emptied` when given.
void ReplaceGroup(GameData& game, BoardObserver& view, int32_t x, int32_t y, int32_t from, int32_t to,
                  std::vector<Point>* emptied = nullptr);

}  // namespace qxj
