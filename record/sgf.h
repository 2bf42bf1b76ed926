// The game record as SGF text. A pure function of the move record and the two names: no I/O.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "game.h"

namespace qxj {

// A property value with a "\" before every "]" and "\", so that readers get the text back as typed.
std::string SgfEscape(std::string_view text);

// The whole file: "(", the root line, the names line, one line per recorded move or pass, ")",
// each ending in CR LF. A move's colour comes from the parity of the index of its end marker
// (odd: Black). Names are UTF-8; when either holds a non-ASCII byte the root line ends in
// CA[UTF-8], otherwise the text is plain ASCII.
std::string SgfText(const GameData& game, std::string_view blackName, std::string_view whiteName);

}  // namespace qxj
