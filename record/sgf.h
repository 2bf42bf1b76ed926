// The game record as SGF text: the line (SgfText) or the game's tree (SgfTreeText). Pure: no I/O.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "game.h"
#include "result.h"
#include "sgf_tree.h"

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

// A game tree as an SGF tree, every node and variation as it stands: each node's properties in the
// order of the record it was read from (its move, setup, comment and the root's information written
// from what the tree holds, the rest as read); a node of the program's own, its move, setup and
// comment. A root of the program's own (no record's order) is SgfText's first node: GM, SZ, TM, KM,
// HA, CA, the names, the setup and PL. A tree with only a line and no notes gives SgfText's bytes.
SgfGame SgfGameOf(const GameTree& tree);

// A game read from a file (its tree, SgfGameOf) with the line played in `game` as its
// main line: the moves the file has are followed as far as the line goes (a variation that holds
// the next move becomes the main line, nodes without a move on the way are kept), the rest is added
// as new nodes, and a main line that went on past the end of the line played stays as a variation
// beside a copy of the line's last node. The root gets the names and, where they differ, the komi
// and handicap; CA[UTF-8] when a name needs it and the file declares no character set; our kept
// copy's mark (ContinuesProperty) goes. Every other node, variation, comment and property stays as
// written. Fails when the line cannot be placed in the tree: it leaves the tree at its root's
// own move, or the tree with it does not read back (ReadSgfGame) as the game and the names.
Result<SgfGame> TreeWithLine(const GameTree& tree, const GameData& game, std::string_view blackName,
                             std::string_view whiteName);

// The file of a game read from a file, `tree` being its game tree (GameData::Tree after the reader):
// TreeWithLine written (WriteSgfGame); SgfText where the line cannot be placed in it. A record we
// wrote, read and played on, and a tree that holds only the line, give the bytes SgfText gives.
std::string SgfTreeText(const GameTree& tree, const GameData& game, std::string_view blackName,
                        std::string_view whiteName);

// The root property by which a kept copy names the kept copy whose game it took up.
inline constexpr std::string_view ContinuesProperty = "QXJCONTINUES";

}  // namespace qxj
