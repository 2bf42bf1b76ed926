// The game a board leaves for its opponent before it opens the line: one of its records, read with
// the board's own reader and turned into the game the engine is handed.
#pragma once

#include <string>
#include <string_view>

#include "handover.h"
#include "result.h"

namespace qxj::gtp {

// The game of the SGF record `text`: its history (setup stones, moves with their colours, komi,
// handicap, who moved first) and the board the reader's replay left. Fails, saying what is wrong,
// for text the record reader refuses or a game whose setup stones come after its moves.
Result<HandedGame> PositionFromSgf(std::string_view text);

// The same, read from the file at `path`; fails for a file that cannot be read or is too large to
// be a record.
Result<HandedGame> LoadPosition(const std::string& path);

}  // namespace qxj::gtp
