// Reading a game record back: the main line of an SGF file replayed through the rules, the rest of
// its tree kept. Pure: text
// in, a position out, no I/O.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "game.h"
#include "result.h"
#include "sgf_tree.h"

namespace qxj {

struct RecordedGame {
    // The position after the last move, with the prisoners taken; its history holds the setup, the
    // komi (KM, else the default), the handicap (HA), who moved first and every move's colour, and
    // its counters the moves and the passes in a row.
    GameData game;
    std::string blackName, whiteName;  // PB and PW as written, escapes taken out
    // Setup stones (AB, AW) came after a move: the position is right, but the history cannot give
    // it back from its setup and moves.
    bool setupAfterMoves = false;
    // The kept copy whose game this one took up (ContinuesProperty), "" when none is named.
    std::string continues;
};

// Game `game` (counted from 0) of `text`, 19x19: the setup stones (AB, AW, also as "aa:cc"
// rectangles) and moves (B, W) of its main line, in order, through AcceptMove, with KM, HA, PL, PB,
// PW and QXJCONTINUES. The game's tree holds the whole game of the file: each node of the main
// line (its comment C, setup AB, AW, emptied points AE, and every other property as written, the
// root's information in GameInfo), the line ending at its last node, and every variation, stored
// without meeting the rules. AE empties its points on the main line too. Text before the
// game's "(;" is ignored, as SGF allows, and so is everything after it. Fails, saying in a few
// words what is wrong, for text that holds no such game, a game other than Go, another board size,
// a point off the board, a move the rules refuse, a komi that is no number, a handicap that is no
// number from 0 to 9, or what ParseSgf refuses (sgf_tree.h; what the main line says wrong before
// the byte at fault is told first).
Result<RecordedGame> ReadSgfGame(std::string_view text, size_t game = 0);

}  // namespace qxj
