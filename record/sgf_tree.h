// Any SGF file as a tree of nodes and their properties, as text: what the file holds, not what it
// means for the board. Nodes live in one vector per game and point at each other by index; every
// property keeps its values exactly as written between the brackets (escapes included), so that
// writing a tree read back gives the same value bytes. Pure: text in, text out, no I/O.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "result.h"

namespace qxj {

// What a file may hold before it is refused: far beyond any real record (a 1 MB record with 1,000
// nodes of variations reads), short of what would take the program's memory. Each refusal names
// the limit and the byte where it was crossed.
inline constexpr size_t SgfMaxBytes = 16 * 1024 * 1024;      // the whole text
inline constexpr size_t SgfMaxValueBytes = 1024 * 1024;       // one property value
inline constexpr int32_t SgfMaxNodes = 500'000;               // all games of the file together
inline constexpr int32_t SgfMaxValues = 1'000'000;            // property values, all games together
inline constexpr int32_t SgfMaxDepth = 10'000;                // variations open inside each other

using SgfNodeId = int32_t;                // index into SgfGame::nodes; 0 is the root
inline constexpr SgfNodeId SgfNoNode = -1;

struct SgfProperty {
    std::string id;                   // its capital letters only ("GaMe" of old files is "GM")
    std::vector<std::string> values;  // as written between "[" and "]", escapes kept; at least one
    friend bool operator==(const SgfProperty&, const SgfProperty&) = default;
};

struct SgfNode {
    std::vector<SgfProperty> properties;  // in file order
    std::vector<SgfNodeId> children;      // the first one is the main line
    SgfNodeId parent = SgfNoNode;
    friend bool operator==(const SgfNode&, const SgfNode&) = default;

    // The first property `id`, or null.
    const SgfProperty* Find(std::string_view id) const;
    SgfProperty* Find(std::string_view id);
};

struct SgfGame {
    std::vector<SgfNode> nodes;  // nodes[0] is the root; a parent comes before its children
    friend bool operator==(const SgfGame&, const SgfGame&) = default;

    // A new node, the last child of `parent`.
    SgfNodeId Add(SgfNodeId parent);
    // From the root down the first children to the end.
    std::vector<SgfNodeId> MainLine() const;
};

struct SgfCollection {
    std::vector<SgfGame> games;
    friend bool operator==(const SgfCollection&, const SgfCollection&) = default;
};

// The games of `text` in order, at most `games` of them (the rest of the text is then not looked
// at). A game begins at "(" followed by ";" (blanks between allowed); text before it, between games
// and after the last is passed over, as readers do. Inside a game: nodes, properties with their
// values (escapes "\]" and "\\", and a "\" before a line break, are part of the value), blanks
// between them, lower-case letters in identifiers ignored as old files want; an empty "()" holds
// nothing, and whatever follows a variation's end inside the variation around it (nodes after its
// variations) is passed over, as other readers do. Fails, saying what and at which byte (counted
// from 1), for text that holds no game, anything else out of place, a property without a value or
// an identifier without capitals, text that ends inside a game, and past the limits above.
Result<SgfCollection> ParseSgf(std::string_view text, size_t games = SIZE_MAX);

// Where a parse stopped: the "(" of the last game it began (byte offset), its first ")" (SIZE_MAX
// when the parse did not get there), and whether it failed at text out of place or cut short (not
// at a limit).
struct SgfStop {
    size_t game = 0;
    size_t mainLineEnd = SIZE_MAX;
    bool outOfPlace = false;
};

// As ParseSgf, with what was read before a failure left in `read`: every complete property of
// every node before the byte at fault; and, in `stop`, where it stopped.
Status ParseSgfInto(std::string_view text, size_t games, SgfCollection& read, SgfStop* stop = nullptr);

// The text of a game: "(", then each node on its own line (";" and its properties; a line break
// before a property of another kind than the one before it: the players' names, the setup, and
// the rest), each variation between lines "(" and ")", then ")". Every line ends in CR LF. The text
// reads back as the same game, and a record written by SgfText (sgf.h) gives back its own bytes.
std::string WriteSgfGame(const SgfGame& game);
// Every game, one after another.
std::string WriteSgf(const SgfCollection& collection);

// A value as text: escapes taken out, a "\" before a line break removes both.
std::string SgfUnescape(std::string_view raw);

// The line of a node a property is written on: 1 for the players (PB, PW, BR, WR, BT, WT), 2 for
// the setup (AB, AW, AE, PL), 0 for the rest; a node breaks its line where the kind changes.
int SgfPropertyKind(std::string_view id);

// Text of a file for a message: in quotes, at most 20 bytes, what cannot be printed as "?".
std::string SgfQuoted(std::string_view text);

}  // namespace qxj
