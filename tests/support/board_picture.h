// The board picture a game calls for: each point's tile, the latest move's stone with the marker.
// Window and view tests compare what is shown against it.
#pragma once

#include <QImage>
#include <QPainter>

#include <functional>
#include <string>

#include "board_geometry.h"
#include "game.h"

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

// The first point whose pixels differ between two pictures of the board area, as "x,y", or ""
// when they agree.
inline std::string FirstDifference(const QImage& shown, const QImage& expected) {
    const QImage a = shown.convertToFormat(QImage::Format_RGB32), b = expected.convertToFormat(QImage::Format_RGB32);
    for (int32_t x = 1; x <= BoardSize; ++x)
        for (int32_t y = 1; y <= BoardSize; ++y) {
            const int left = (x - 1) * TileSize, top = (y - 1) * TileSize;
            if (a.copy(left, top, TileSize, TileSize) != b.copy(left, top, TileSize, TileSize))
                return std::to_string(x) + "," + std::to_string(y);
        }
    return "";
}

}  // namespace qxj::test
