// The board picture a game calls for: each point's tile, the latest move's stone with the marker,
// and after a count its marks over the tiles. Window and view tests compare what is shown against it.
#pragma once

#include <QImage>
#include <QPainter>

#include <array>
#include <functional>
#include <string>

#include "board_geometry.h"
#include "game.h"
#include "score.h"

namespace qxj::test {

// The tile point (x, y) must show.
inline Tile ExpectedTile(const GameData& game, int32_t x, int32_t y) {
    const int32_t cell = game.Board[x][y];
    const auto last = LastMove(game);
    return last && last->x == x && last->y == y ? MarkerTile(cell) : PointTile(cell, x, y);
}

// The board area (BoardPixels square) as `game` calls for it, drawn from `tile`'s pictures.
inline QImage ExpectedPicture(const GameData& game, const std::function<QImage(Tile)>& tile) {
    QImage picture(BoardPixels, BoardPixels, QImage::Format_RGB32);
    picture.fill(Qt::black);
    {
        QPainter painter(&picture);
        for (int32_t x = 1; x <= BoardSize; ++x)
            for (int32_t y = 1; y <= BoardSize; ++y)
                painter.drawImage((x - 1) * TileSize, (y - 1) * TileSize, tile(ExpectedTile(game, x, y)));
    }
    return picture;
}

// The count's mark on each point; all Mark::None where no count is shown.
using MarkMap = std::array<std::array<Mark, BoardSize + 1>, BoardSize + 1>;

inline MarkMap CountMarks(const GameData& game, const DeadMarks& dead, const Cells& owner,
                          const DeadMarks& unsettled = {}) {
    MarkMap marks{};
    for (int32_t x = 1; x <= BoardSize; ++x)
        for (int32_t y = 1; y <= BoardSize; ++y)
            marks[x][y] = PointMark(game.Board[x][y], dead[x][y], owner[x][y], unsettled[x][y]);
    return marks;
}

// Where a mark must show inside its tile and in which colour: the cross's centre red and no orange;
// the unsettled triangle's base and apex orange and no red at the centre (the stone shows through);
// the territory square beside the grid line in its owner's colour, White's framed in black.
inline bool ShowsMark(const QImage& tile, Mark mark) {
    const QRgb orange = qRgb(255, 140, 0);
    const auto near = [&](int x, int y, QRgb colour) {
        return tile.pixel(x, y - 1) == colour || tile.pixel(x, y) == colour || tile.pixel(x, y + 1) == colour;
    };
    switch (mark) {
    case Mark::None: return true;
    case Mark::Dead: return tile.pixel(8, 8) == qRgb(255, 0, 0) && !near(8, TriangleBase, orange);
    case Mark::Unsettled:
        return near(8, TriangleBase, orange) && near(8, TriangleTop, orange) && tile.pixel(8, 8) != qRgb(255, 0, 0);
    case Mark::BlackTerritory: return tile.pixel(SquareFrom + 1, SquareFrom + 1) == qRgb(0, 0, 0);
    case Mark::WhiteTerritory:
        return tile.pixel(SquareFrom + 1, SquareFrom + 1) == qRgb(255, 255, 255) &&
               tile.pixel(SquareFrom - 1, SquareFrom + 2) == qRgb(0, 0, 0) &&
               tile.pixel(SquareFrom + SquareSize, SquareFrom + 2) == qRgb(0, 0, 0);
    }
    return false;
}

// The first point whose pixels differ between two pictures of the board area, as "x,y", or ""
// when they agree. With `marks`, a marked point must show its mark, and its tile along the edges
// where no mark reaches.
inline std::string FirstDifference(const QImage& shown, const QImage& expected, const MarkMap* marks = nullptr) {
    const QImage a = shown.convertToFormat(QImage::Format_RGB32), b = expected.convertToFormat(QImage::Format_RGB32);
    for (int32_t x = 1; x <= BoardSize; ++x)
        for (int32_t y = 1; y <= BoardSize; ++y) {
            const int left = (x - 1) * TileSize, top = (y - 1) * TileSize;
            const Mark mark = marks ? (*marks)[x][y] : Mark::None;
            const QImage tile = a.copy(left, top, TileSize, TileSize), want = b.copy(left, top, TileSize, TileSize);
            const bool same = mark == Mark::None
                                  ? tile == want
                                  : ShowsMark(tile, mark) && tile.copy(0, 0, TileSize, 3) == want.copy(0, 0, TileSize, 3) &&
                                        tile.copy(0, 14, TileSize, 3) == want.copy(0, 14, TileSize, 3);
            if (!same) return std::to_string(x) + "," + std::to_string(y);
        }
    return "";
}

}  // namespace qxj::test
