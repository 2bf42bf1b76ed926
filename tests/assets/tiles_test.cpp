// The committed tiles: drawn by draw_tiles, 17 x 17 and opaque, joining into one unbroken grid, and
// with a last-move marker that stands out on both colours.
#include <gtest/gtest.h>

#include <QColor>
#include <QDir>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>

#include <cstdlib>
#include <string>

#include "board_geometry.h"

namespace qxj {
namespace {

QImage Committed(Tile tile) {
    return QImage(QStringLiteral(QXJ_ASSETS_DIR "/") + TileFiles[static_cast<int>(tile)], "bmp");
}

int Distance(QRgb a, QRgb b) {
    return std::abs(qRed(a) - qRed(b)) + std::abs(qGreen(a) - qGreen(b)) + std::abs(qBlue(a) - qBlue(b));
}

bool IsInk(QRgb c) { return qGray(c) < 80; }

TEST(Tiles, CommittedTilesAreWhatTheProgramDraws) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::string command = std::string("\"" QXJ_DRAW_TILES "\" \"") + dir.path().toStdString() + "\"";
    ASSERT_EQ(std::system(command.c_str()), 0);
    for (int i = 0; i < TileCount; ++i) {
        SCOPED_TRACE(TileFiles[i]);
        const QImage drawn(dir.filePath(TileFiles[i]), "bmp");
        const QImage committed = Committed(static_cast<Tile>(i));
        ASSERT_FALSE(committed.isNull());
        ASSERT_EQ(drawn.size(), committed.size());
        for (int y = 0; y < TileSize; ++y)
            for (int x = 0; x < TileSize; ++x)  // a rounding step apart at most, whatever the compiler
                ASSERT_LE(Distance(drawn.pixel(x, y), committed.pixel(x, y)), 3) << x << "," << y;
    }
}

TEST(Tiles, EveryTileIsAnOpaqueSquareOfTileSize) {
    for (int i = 0; i < TileCount; ++i) {
        SCOPED_TRACE(TileFiles[i]);
        const QImage tile = Committed(static_cast<Tile>(i));
        EXPECT_EQ(tile.size(), QSize(TileSize, TileSize));
        EXPECT_FALSE(tile.hasAlphaChannel());
    }
}

// The empty board laid out from the tiles: every line runs unbroken from one border to the other,
// and there is no ink between the lines except at the nine star points.
TEST(Tiles, EmptyBoardIsOneUnbrokenGrid) {
    QImage board(BoardPixels, BoardPixels, QImage::Format_RGB32);
    {
        QPainter painter(&board);
        for (int x = 1; x <= BoardSize; ++x)
            for (int y = 1; y <= BoardSize; ++y)
                painter.drawImage((x - 1) * TileSize, (y - 1) * TileSize, Committed(EmptyTile(x, y)));
    }
    const int first = TileSize / 2, last = BoardPixels - 1 - TileSize / 2;
    auto onLine = [&](int p) { return p % TileSize == TileSize / 2; };
    for (int line = first; line <= last; line += TileSize)
        for (int p = first; p <= last; ++p) {
            ASSERT_TRUE(IsInk(board.pixel(p, line))) << "row line " << line << " at column " << p;
            ASSERT_TRUE(IsInk(board.pixel(line, p))) << "column line " << line << " at row " << p;
        }
    auto nearStar = [](int px, int py) {
        for (int sx : {4, 10, 16})
            for (int sy : {4, 10, 16}) {
                const int cx = (sx - 1) * TileSize + TileSize / 2, cy = (sy - 1) * TileSize + TileSize / 2;
                if (std::abs(px - cx) <= 3 && std::abs(py - cy) <= 3) return true;
            }
        return false;
    };
    // Inside the outer lines, away from the lines and the star points, only wood.
    for (int y = first + 2; y < last - 1; ++y)
        for (int x = first + 2; x < last - 1; ++x)
            if (!onLine(x) && !onLine(y) && !nearStar(x, y)) {
                ASSERT_FALSE(IsInk(board.pixel(x, y))) << x << "," << y;
            }
    // Outside the outer border lines, only wood as well.
    for (int p = 0; p < BoardPixels; ++p)
        for (int q : {0, first - 2, last + 2, BoardPixels - 1}) {
            ASSERT_FALSE(IsInk(board.pixel(p, q))) << p << "," << q;
            ASSERT_FALSE(IsInk(board.pixel(q, p))) << q << "," << p;
        }
}

TEST(Tiles, StonesHideTheirPointsLines) {
    for (Tile stone : {Tile::Black, Tile::White}) {
        const QImage tile = Committed(stone);
        const QRgb centre = tile.pixel(8, 8);
        // Along the lines, up to a pixel from the edge, the stone (not ink on wood) is seen.
        for (int p = 1; p < TileSize - 1; ++p) {
            EXPECT_LT(Distance(tile.pixel(p, 8), centre), 200) << int(stone) << " at " << p;
            EXPECT_LT(Distance(tile.pixel(8, p), centre), 200) << int(stone) << " at " << p;
        }
    }
}

TEST(Tiles, MarkerStandsOutOnBothColours) {
    const struct {
        Tile stone, marked;
    } pairs[] = {{Tile::Black, Tile::NewBlack}, {Tile::White, Tile::NewWhite}};
    for (const auto& pair : pairs) {
        const QImage stone = Committed(pair.stone), marked = Committed(pair.marked);
        EXPECT_GT(Distance(stone.pixel(8, 8), marked.pixel(8, 8)), 200) << int(pair.stone);
        // Marked only in the middle: the rim of the stone is untouched.
        EXPECT_EQ(stone.pixel(8, 1), marked.pixel(8, 1));
        EXPECT_EQ(stone.pixel(1, 8), marked.pixel(1, 8));
    }
    // And a black stone and a white stone are told apart at once.
    EXPECT_GT(Distance(Committed(Tile::Black).pixel(8, 8), Committed(Tile::White).pixel(8, 8)), 400);
}

}  // namespace
}  // namespace qxj
