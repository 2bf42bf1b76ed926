// Where the board lies in the window and which tile each point shows. Pure integer arithmetic, no Qt.
#pragma once

#include <array>
#include <cstdint>

#include "game.h"

namespace qxj {

// The fourteen tiles, in the order they are loaded at start-up.
enum class Tile : int32_t {
    Black, White, Star, Cross, Left, Right, Top, Bottom, LTop, RTop, LBottom, RBottom, NewBlack, NewWhite,
    None  // nothing is drawn
};
constexpr int32_t TileCount = 14;

inline constexpr std::array<const char*, TileCount> TileFiles = {
    "Black.Bmp", "White.Bmp", "Star.Bmp",    "Cross.Bmp",   "Left.Bmp",     "Right.Bmp",    "Top.Bmp",
    "Bottom.Bmp", "LTop.Bmp", "RTop.Bmp",    "LBottom.Bmp", "RBottom.Bmp",  "NewBlack.Bmp", "NewWhite.Bmp",
};

constexpr int32_t TileSize = 17;

// Top-left pixel of the tile of point (x, y) in the client area.
constexpr int32_t TileLeft(int32_t x) { return TileSize * x + 220; }
constexpr int32_t TileTop(int32_t y) { return TileSize * y + 50; }

// The pixels the 19 x 19 tiles cover: columns 237..559, rows 67..389.
constexpr int32_t BoardLeft = TileLeft(1);
constexpr int32_t BoardTop = TileTop(1);
constexpr int32_t BoardPixels = TileSize * BoardSize;

// The point under a client-area pixel. Division truncates toward zero, so pixels a little above or
// left of the board still give 0; the caller checks the range.
constexpr Point PixelToPoint(int32_t X, int32_t Y) { return {(X - 220) / TileSize, (Y - 50) / TileSize}; }

// The tile an empty point shows, by where it lies.
constexpr Tile EmptyTile(int32_t x, int32_t y) {
    const bool starLine = x == 4 || x == 10 || x == 16;
    const bool starRow = y == 4 || y == 10 || y == 16;
    if (y == 1) return x == 1 ? Tile::LTop : x == BoardSize ? Tile::RTop : Tile::Top;
    if (y == BoardSize) return x == 1 ? Tile::LBottom : x == BoardSize ? Tile::RBottom : Tile::Bottom;
    if (x == 1) return Tile::Left;
    if (x == BoardSize) return Tile::Right;
    return starLine && starRow ? Tile::Star : Tile::Cross;
}

// The tile for a cell value at (x, y); None for the pass point and for a liberty-search mark.
constexpr Tile PointTile(int32_t cell, int32_t x, int32_t y) {
    if (!OnBoard({x, y})) return Tile::None;
    switch (cell) {
    case Black: return Tile::Black;
    case White: return Tile::White;
    case Empty: return EmptyTile(x, y);
    default: return Tile::None;
    }
}

// The last-move marker for a cell value; None unless the cell holds a stone.
constexpr Tile MarkerTile(int32_t cell) {
    return cell == Black ? Tile::NewBlack : cell == White ? Tile::NewWhite : Tile::None;
}

// The count's mark on a point, painted over its tile: a stone taken off as dead, one taken off whose
// group would live if its side moved first (unsettled), or an empty point of one side's territory.
enum class Mark { None, Dead, Unsettled, BlackTerritory, WhiteTerritory };

constexpr Mark PointMark(int32_t cell, bool dead, int32_t owner, bool unsettled = false) {
    if (cell == Black || cell == White) return !dead ? Mark::None : unsettled ? Mark::Unsettled : Mark::Dead;
    if (cell != Empty) return Mark::None;
    return owner == Black ? Mark::BlackTerritory : owner == White ? Mark::WhiteTerritory : Mark::None;
}

// Where a mark shows, inside its tile: the dead stone's cross is centred on the tile, the territory's
// square fills 6..10 both ways (White's within a dark outline on 5 and 11, as white is faint on the
// light wood), the unsettled stone's hollow triangle has its apex at 8,4 and its base on row 12 from
// 3 to 13. All keep clear of the tile's top and bottom three rows.
constexpr int32_t CrossFrom = 4, CrossTo = 12;
constexpr int32_t SquareFrom = 6, SquareSize = 5;
constexpr int32_t TriangleTop = 4, TriangleBase = 12, TriangleLeft = 3, TriangleRight = 13;

}  // namespace qxj
