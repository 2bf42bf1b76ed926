#include "board_view.h"

#include <QImageReader>
#include <QPainter>
#include <QWidget>

namespace qxj {

BoardView::BoardView(QWidget& surface, const GameData& game)
    : surface_(surface), game_(game), picture_(BoardPixels, BoardPixels, QImage::Format_ARGB32_Premultiplied) {
    picture_.fill(Qt::transparent);
}

QString BoardView::LoadBoardImages() {
    for (int32_t i = 0; i < TileCount; ++i) {
        BoardImages[i] = std::make_unique<QImage>();
        const QString name = QString::fromLatin1(TileFiles[i]);
        // Only the BMP reader: a tile file is a bitmap, whatever its content claims to be.
        QImageReader reader(name, "bmp");
        reader.setDecideFormatFromContent(false);
        QImage image;
        if (!reader.read(&image)) {
            QString reason = reader.errorString();
            if (reason.endsWith(QLatin1Char('.'))) reason.chop(1);
            return QStringLiteral("Cannot load \"%1\": %2.").arg(name, reason);
        }
        *BoardImages[i] = std::move(image);
    }
    return {};
}

void BoardView::Put(Tile tile, int32_t x, int32_t y) {
    if (tile == Tile::None) return;
    const QImage* image = BoardImages[static_cast<int32_t>(tile)].get();
    if (!image || image->isNull()) return;
    const QPoint place(TileLeft(x) - BoardLeft, TileTop(y) - BoardTop);
    if (painter_) {
        painter_->drawImage(place, *image);
    } else {
        QPainter painter(&picture_);
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        painter.drawImage(place, *image);
    }
    if (!repainting_) surface_.update(TileLeft(x), TileTop(y), image->width(), image->height());
}

void BoardView::DrawPoint(int32_t x, int32_t y) {
    if (x < 1 || x > BoardSize || y < 1 || y > BoardSize) return;
    Put(PointTile(game_.Board[x][y], x, y), x, y);
}

void BoardView::DrawLastMove(int32_t x, int32_t y) {
    if (x < 1 || x > BoardSize || y < 1 || y > BoardSize) return;
    Put(MarkerTile(game_.Board[x][y]), x, y);
}

void BoardView::DrawBoard() {
    QPainter painter(&picture_);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter_ = &painter;
    // One request to show the board area instead of 361 small ones.
    const bool repainting = repainting_;
    repainting_ = true;
    for (int32_t x = 1; x <= BoardSize; ++x)
        for (int32_t y = 1; y <= BoardSize; ++y) DrawPoint(x, y);
    repainting_ = repainting;
    painter_ = nullptr;
    if (!repainting_) surface_.update(BoardLeft, BoardTop, BoardPixels, BoardPixels);
}

void BoardView::FormPaint(QPainter& surfacePainter) {
    repainting_ = true;
    DrawBoard();
    if (game_.RecordLength > 2)
        DrawLastMove(game_.MoveRecord[game_.RecordLength - 2], game_.MoveRecord[game_.RecordLength - 1]);
    repainting_ = false;
    surfacePainter.drawImage(BoardLeft, BoardTop, picture_);
}

}  // namespace qxj
