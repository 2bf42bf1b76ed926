// The game record as SGF text. A pure function of the move record and the two names: no I/O.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "game.h"

namespace qxj {

// A property value with a "\" before every "]" and "\", so that readers get the text back as typed.
std::string SgfEscape(std::string_view text);

// The whole file: "(", the root line, the names line, the setup line, one line per recorded move or
// pass, ")", each ending in CR LF. The root line holds the history's komi and, when there is one,
// its handicap (HA); the setup line, only when the history has setup stones or a first mover that no
// move shows, holds AB, AW and PL. A move's colour is the history's. Names are UTF-8; when either
// holds a non-ASCII byte the root line ends in CA[UTF-8], otherwise the text is plain ASCII. An
// even game with the default komi gives the lines it always gave. A kept copy of a game continued
// from another kept copy names that file in `continues`, which ends the root line as
// QXJCONTINUES[name]; "" writes none.
std::string SgfText(const GameData& game, std::string_view blackName, std::string_view whiteName,
                    std::string_view continues = {});

// The root property by which a kept copy names the kept copy whose game it took up.
inline constexpr std::string_view ContinuesProperty = "QXJCONTINUES";

}  // namespace qxj
