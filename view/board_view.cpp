#include "board_view.h"

#include <QIODevice>
#include <QImageReader>
#include <QPainter>
#include <QWidget>
#include <QtEndian>

namespace qxj {
namespace {

// Qt's BMP reader accepts a file that ends inside its pixel rows and leaves the missing rows
// undefined. False when the rows that an uncompressed bitmap's header announces reach past the end
// of the file the reader has just read; anything else is the reader's to judge.
bool RowsInFile(QIODevice* file) {
    if (!file || !file->isOpen() || file->isSequential() || !file->seek(0)) return true;
    const QByteArray h = file->read(34);
    if (h.size() < 26 || !h.startsWith("BM")) return true;
    auto u16 = [&](int at) { return qint64{qFromLittleEndian<quint16>(h.constData() + at)}; };
    auto i32 = [&](int at) { return qint64{qFromLittleEndian<qint32>(h.constData() + at)}; };
    const qint64 offset = qFromLittleEndian<quint32>(h.constData() + 10);
    const qint64 headerSize = qFromLittleEndian<quint32>(h.constData() + 14);
    qint64 width = 0, height = 0, bits = 0, compression = 0;
    if (headerSize == 12) {
        width = u16(18), height = u16(20), bits = u16(24);
    } else if (headerSize >= 40 && h.size() >= 34) {
        width = qAbs(i32(18)), height = qAbs(i32(22)), bits = u16(28), compression = i32(30);
    } else {
        return true;
    }
    if (compression != 0 && compression != 3) return true;  // run-length data has no fixed size
    const qint64 stride = (width * bits + 31) / 32 * 4;
    const qint64 left = file->size() - offset;
    return left >= 0 && (height == 0 || stride <= left / height);
}

}  // namespace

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
        const bool read = reader.read(&image);
        if (!read || !RowsInFile(reader.device())) {
            QString reason = read ? QStringLiteral("Unable to read image data") : reader.errorString();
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
    if (!image || image->isNull()) {
        if (!repainting_) leftover_ = true;
        return;
    }
    ++tilesDrawn_;
    const QPoint place(TileLeft(x) - BoardLeft, TileTop(y) - BoardTop);
    if (painter_) {
        painter_->drawImage(place, *image);
        PutMark(*painter_, x, y, place);
        return;  // the whole board is shown at once when it is drawn
    }
    QPainter painter(&picture_);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.drawImage(place, *image);
    PutMark(painter, x, y, place);
    if (!repainting_) Show(QRect(TileLeft(x), TileTop(y), image->width(), image->height()));
}

Mark BoardView::MarkAt(int32_t x, int32_t y) const {
    return marks_ ? PointMark(game_.Board[x][y], marks_->dead[x][y], marks_->owner[x][y], marks_->unsettled[x][y])
                  : Mark::None;
}

void BoardView::PutMark(QPainter& painter, int32_t x, int32_t y, QPoint place) const {
    PaintMark(painter, MarkAt(x, y), place);
}

void BoardView::PaintMark(QPainter& painter, Mark mark, QPoint place) {
    if (mark == Mark::None) return;
    painter.save();
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    const QRect square(place + QPoint(SquareFrom, SquareFrom), QSize(SquareSize, SquareSize));
    switch (mark) {
    case Mark::Dead:
        painter.setPen(QPen(QColor(255, 0, 0), 2));
        painter.drawLine(place + QPoint(CrossFrom, CrossFrom), place + QPoint(CrossTo, CrossTo));
        painter.drawLine(place + QPoint(CrossTo, CrossFrom), place + QPoint(CrossFrom, CrossTo));
        break;
    case Mark::Unsettled: {
        // Hollow, so that the stone's colour still shows; orange, apart from the dead's red; round
        // corners, as a mitred apex would reach into the rows the tile keeps clear.
        painter.setPen(QPen(QColor(255, 140, 0), 2, Qt::SolidLine, Qt::SquareCap, Qt::RoundJoin));
        const QPoint corners[] = {place + QPoint(8, TriangleTop), place + QPoint(TriangleRight, TriangleBase),
                                  place + QPoint(TriangleLeft, TriangleBase)};
        painter.drawPolygon(corners, 3);
        break;
    }
    case Mark::BlackTerritory: painter.fillRect(square, Qt::black); break;
    case Mark::WhiteTerritory:
        painter.fillRect(square.adjusted(-1, -1, 1, 1), Qt::black);
        painter.fillRect(square, Qt::white);
        break;
    case Mark::None: break;
    }
    painter.restore();
}

void BoardView::ShowCount(const DeadMarks& dead, const Cells& owner, const DeadMarks& unsettled) {
    SetMarks(Marks{dead, owner, unsettled});
}

void BoardView::ClearCount() { SetMarks(std::nullopt); }

void BoardView::SetMarks(std::optional<Marks> marks) {
    std::array<std::array<Mark, BoardSize + 1>, BoardSize + 1> before{};
    for (int32_t x = 1; x <= BoardSize; ++x)
        for (int32_t y = 1; y <= BoardSize; ++y) before[x][y] = MarkAt(x, y);
    marks_ = std::move(marks);
    for (int32_t x = 1; x <= BoardSize; ++x)
        for (int32_t y = 1; y <= BoardSize; ++y)
            if (MarkAt(x, y) != before[x][y]) DrawPoint(x, y);
}

void BoardView::Show(const QRect& area) {
    requested_ += area;
    surface_.update(area);
}

void BoardView::DrawPoint(int32_t x, int32_t y) {
    if (!OnBoard({x, y})) return;
    Put(PointTile(game_.Board[x][y], x, y), x, y);
}

void BoardView::DrawLastMove(int32_t x, int32_t y) {
    if (!OnBoard({x, y})) return;
    Put(MarkerTile(game_.Board[x][y]), x, y);
}

void BoardView::DrawBoard() {
    QPainter painter(&picture_);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter_ = &painter;
    for (int32_t x = 1; x <= BoardSize; ++x)
        for (int32_t y = 1; y <= BoardSize; ++y) DrawPoint(x, y);
    painter_ = nullptr;
    if (!repainting_) Show(QRect(BoardLeft, BoardTop, BoardPixels, BoardPixels));
}

void BoardView::Paint(QPainter& surfacePainter, const QRegion& region) {
    const QRegion board = region & QRect(BoardLeft, BoardTop, BoardPixels, BoardPixels);
    if (board.isEmpty()) return;  // a label or a control, not the board
    const bool requested = (board - requested_).isEmpty();
    requested_ -= board;
    if (!requested) {
        const QRect whole(BoardLeft, BoardTop, BoardPixels, BoardPixels);
        const bool leftover = leftover_;
        FormPaint(surfacePainter);
        // Only part of the board was painted: the rest may still show what a missing tile left.
        if (leftover && board != QRegion(whole)) surface_.update(whole);
        return;
    }
    const QRect area = board.boundingRect();
    surfacePainter.drawImage(area.topLeft(), picture_, area.translated(-BoardLeft, -BoardTop));
}

void BoardView::FormPaint(QPainter& surfacePainter) {
    picture_.fill(Qt::transparent);
    leftover_ = false;
    repainting_ = true;
    DrawBoard();
    if (const auto last = LastMove(game_)) DrawLastMove(last->x, last->y);
    repainting_ = false;
    surfacePainter.drawImage(BoardLeft, BoardTop, picture_);
}

void BoardView::Uncovered() {
    if (!leftover_) return;
    requested_ = QRegion();  // what is shown next is a repaint
    surface_.update(BoardLeft, BoardTop, BoardPixels, BoardPixels);
}

}  // namespace qxj
