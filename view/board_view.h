// The board on the window: fourteen tile images copied to the points' places, drawn from the game
// state. Tiles go into a retained picture of the board area that the window's surface shows; every
// change asks the surface to show its tile again, so it is on screen once the handler returns.
#pragma once

#include <QImage>
#include <QString>

#include <array>
#include <memory>

#include "board_geometry.h"
#include "game.h"

class QPainter;
class QWidget;

namespace qxj {

class BoardView final : public BoardObserver {
public:
    BoardView(QWidget& surface, const GameData& game);

    // Creates the images one by one, in load order, each read from its file in the current working
    // directory. Stops at the first file that cannot be read: that image stays created and empty, the
    // later ones are never created. Returns the message for that failure, or an empty string.
    QString LoadBoardImages();

    // Draws the tile that Board[x][y] calls for; nothing for (0, 0) or for a missing or empty image.
    void DrawPoint(int32_t x, int32_t y) override;
    // Draws the marker tile over the stone at (x, y); nothing when the point holds no stone.
    void DrawLastMove(int32_t x, int32_t y) override;
    // All 361 points, column by column from the left, each column from the top.
    void DrawBoard();
    // The repaint: the whole board and the marker of the latest recorded move, then the picture.
    void FormPaint(QPainter& surfacePainter);

    // Null until start-up creates it. Indexed by Tile.
    std::array<std::unique_ptr<QImage>, TileCount> BoardImages;

    // The retained board area (BoardPixels square, its top-left at BoardLeft, BoardTop). Pixels no tile
    // has reached are transparent, so the window's background shows there.
    const QImage& Picture() const { return picture_; }

private:
    void Put(Tile tile, int32_t x, int32_t y);

    QWidget& surface_;
    const GameData& game_;
    QImage picture_;
    QPainter* painter_ = nullptr;  // open while a whole board is drawn
    bool repainting_ = false;      // inside FormPaint: the surface is being painted already
};

}  // namespace qxj
