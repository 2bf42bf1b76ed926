// Groups that the other colour's stones shut in an area, read out move by move: do they live
// when their own side moves first, and when the opponent does? Random playouts cannot tell a group
// that lives only by moving first from one that lives either way; a reading of its eye space can.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "score.h"

namespace qxj {

enum class Fate { Lives, Dies, Unknown };

struct EnclosedGroup {
    int32_t colour = Empty;
    std::vector<Point> stones;
    Fate ownFirst = Fate::Unknown;       // its own side moves first
    Fate opponentFirst = Fate::Unknown;  // the opponent moves first
};

// The largest eye space read (empty points plus the enemy stones inside it), and the most stones
// of the group: a large group shut in by the enemy mostly hangs on more than its area shows
// (walls short of liberties elsewhere, races), which the playouts judge better.
inline constexpr int32_t MaxEyeSpace = 20;
inline constexpr int32_t MaxGroupStones = 24;
static_assert(MaxEyeSpace + MaxGroupStones <= 64, "the reader keeps an area's points in 64 bits");

// Every group of at most MaxGroupStones stones that the other colour alone encloses in an area of
// at most MaxEyeSpace points besides its own stones, behind walls that moves inside cannot capture
// (each enemy chain of the wall has two liberties or more outside). Both sides play only inside
// the area and may pass; the group lives if it gets stones that can never be captured, or keeps
// stones on the board when both pass (seki), and dies when every stone of it is taken (its side's
// return into the room left is not read). A line that comes back to a position it had, with the
// same side to move, is lost for the side that began the round. The reading is a proof-number
// search with a budget of positions for each group and for the board; what it does not settle
// within them is Unknown. Deterministic.
std::vector<EnclosedGroup> ReadEnclosedGroups(const Cells& board);

}  // namespace qxj
