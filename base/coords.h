// A point in each notation the system speaks: GMP's point value, GTP's vertex and SGF's letters.
// Every conversion between them and Point lives here.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "point.h"

namespace qxj {

// GMP: 0 for the pass, 1..361 for a stone, counted from the bottom-left corner along the rows.
// -1 for a point off the board.
int32_t GmpValue(Point p);
// Nothing for a value outside 0..361.
std::optional<Point> PointOfGmpValue(int32_t value);

// GTP: "pass", or a column letter (A..T without I) and a row counted from the bottom ("D4").
// Empty for a point off the board.
std::string GtpVertex(Point p);
// Letters in either case, surrounding blanks ignored. Nothing for anything but a vertex on this
// board or "pass" ("resign" included: that is not a point).
std::optional<Point> PointOfGtpVertex(std::string_view text);

// SGF: two letters, 'a' + v - 1 for x and y in 1..19; the pass is "tt". Empty off the board.
std::string SgfLetters(Point p);
// "tt" and "" read as the pass (both are the pass on a 19x19 board). Nothing for anything else
// off the board.
std::optional<Point> PointOfSgfLetters(std::string_view text);

}  // namespace qxj
