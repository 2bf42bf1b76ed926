// The board on the window: fourteen tile images copied to the points' places, drawn from the game
// state. Tiles go into a retained picture of the board area that the window's surface shows; every
// change asks the surface to show its tile again, so it is on screen once the handler returns, and
// the surface shows it from the picture without drawing anything else. Only a repaint (the window
// shown, uncovered, restored, resized) draws the whole board from the state.
#pragma once

#include <QImage>
#include <QPoint>
#include <QRegion>
#include <QString>

#include <array>
#include <memory>
#include <optional>

#include "board_geometry.h"
#include "game.h"
#include "score.h"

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
    // All 361 points, column by column from the left, each column from the top. A point whose tile
    // is missing keeps what the picture held there.
    void DrawBoard();
    // The surface's paint handler for `region` (client-area pixels). What the draws above asked to
    // show comes from the picture as it is; any other part of the board is a repaint (FormPaint).
    void Paint(QPainter& surfacePainter, const QRegion& region);
    // The repaint: the whole board and the marker of the latest recorded move, then the picture. A
    // point whose tile is missing shows the window's background, whatever was drawn there before.
    void FormPaint(QPainter& surfacePainter);
    // The window has been uncovered or restored. The toolkit then shows what it kept without a
    // repaint, so where a missing tile left an old picture behind, a repaint is asked for.
    void Uncovered();

    // The count's marks over the tiles, until ClearCount: a red cross on each dead stone, an orange
    // triangle instead on each unsettled one, a small square of its owner's colour on each empty
    // point of territory. Draws again only the points whose mark changes.
    void ShowCount(const DeadMarks& dead, const Cells& owner, const DeadMarks& unsettled = {});
    void ClearCount();

    // Paints `mark` over the tile whose top-left pixel is `place`; anywhere a mark is explained too.
    static void PaintMark(QPainter& painter, Mark mark, QPoint place);

    // Tiles copied into the picture so far.
    uint64_t TilesDrawn() const { return tilesDrawn_; }

    // Null until start-up creates it. Indexed by Tile.
    std::array<std::unique_ptr<QImage>, TileCount> BoardImages;

    // The retained board area (BoardPixels square, its top-left at BoardLeft, BoardTop). Pixels no tile
    // has reached are transparent, so the window's background shows there.
    const QImage& Picture() const { return picture_; }

private:
    struct Marks {
        DeadMarks dead;
        Cells owner;
        DeadMarks unsettled;
    };
    void Put(Tile tile, int32_t x, int32_t y);
    void PutMark(QPainter& painter, int32_t x, int32_t y, QPoint place) const;
    Mark MarkAt(int32_t x, int32_t y) const;
    void SetMarks(std::optional<Marks> marks);
    void Show(const QRect& area);

    QWidget& surface_;
    const GameData& game_;
    QImage picture_;
    QPainter* painter_ = nullptr;  // open while a whole board is drawn
    bool repainting_ = false;      // inside FormPaint: the surface is being painted already
    QRegion requested_;            // asked to be shown by a draw and not painted yet
    bool leftover_ = false;        // a missing tile left in the picture what a repaint clears
    uint64_t tilesDrawn_ = 0;
    std::optional<Marks> marks_;
};

}  // namespace qxj
