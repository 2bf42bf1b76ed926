// The game a board leaves for its opponent before it opens the line: one of its records, read with
// the board's own reader and turned into the position the engine is handed.
#pragma once

#include <string>
#include <string_view>

#include "handover.h"
#include "result.h"

namespace qxj::gtp {

// The position of the SGF game `text`: its setup stones, its moves with their colours, its komi,
// handicap and side to move. Fails, saying what is wrong, for text the record reader refuses or a
// game whose setup stones come after its moves.
Result<Position> PositionFromSgf(std::string_view text);

// The same, read from the file at `path`; fails for a file that cannot be read or is too large to
// be a record.
Result<Position> LoadPosition(const std::string& path);

}  // namespace qxj::gtp
