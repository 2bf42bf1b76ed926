// Reading a game record back: the main line of an SGF file replayed through the rules. Pure: text
// in, a position out, no I/O.
#pragma once

#include <cstdint>
#include <string_view>

#include "game.h"
#include "result.h"
#include "score.h"

namespace qxj {

struct RecordedGame {
    GameData game;           // the position after the last move, with the prisoners taken
    double komi = Komi;      // the record's KM when it has one
    int32_t toMove = Black;  // the colour after the last move
};

// The first game of `text`, 19x19: the setup stones (AB, AW, also as "aa:cc" rectangles) and moves
// (B, W) of its main line, in order, through PlayMove; other properties and variations are passed
// over. Text before the game's "(;" is ignored, as SGF allows. Fails, saying in a few words what is
// wrong, for text that holds no game, a game other than Go, another board size, a point off the
// board, a move the rules refuse, a komi that is no number, or a file cut short.
Result<RecordedGame> ReadSgfGame(std::string_view text);

}  // namespace qxj
