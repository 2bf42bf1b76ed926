// How a playout chooses its moves, apart from the board it plays on: what a player would not
// leave undone (a capture, a rescue, the answer to a local shape) before a random move, and never a
// move that only hurts the mover (filling its own eye, putting a chain of several stones in atari).
#pragma once

#include <cstdint>

#include "playout.h"

namespace qxj {

// colour's move on `board`, the last move having been `last` (NoPoint for a pass or none): take a
// chain the last move left in atari, else save one of ours it put there (by taking a chain of
// theirs in atari beside it, else by running); else answer the last move's local shape (hane,
// cut, edge block) next to it; else a random legal move. NoPoint for a pass. At the start
// (`start`, before a stone of the playout is played) any chain of theirs in atari is taken, and
// none of ours saved: a chain that its owner left in atari when both passed is one the owner gave
// up. rng is advanced.
int32_t ChoosePlayoutMove(const PlayoutBoard& board, int32_t colour, int32_t last, bool start, uint64_t& rng);

// Plays from colour on until both pass (or the board has seen three moves a point).
void PlayOut(PlayoutBoard& board, int32_t colour, uint64_t& rng);

// The same from the middle of a game, `last` the move just played (NoPoint for a pass or none):
// colour's first move answers it, taking or saving beside it, as a player to move would.
void PlayOutAfter(PlayoutBoard& board, int32_t colour, int32_t last, uint64_t& rng);

}  // namespace qxj
