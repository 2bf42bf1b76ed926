// The board view: which tile each point shows and where, the pixel-to-point mapping, and the board
// picture (kept up to date move by move, and rebuilt by a repaint) against the game state.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QPaintEvent>
#include <QPainter>
#include <QWidget>

#include <optional>

#include "board_diagram.h"
#include "board_picture.h"
#include "board_view.h"
#include "random_game.h"

namespace qxj {
namespace {

// ---- Geometry: pure functions ----

struct TileCase {
    int32_t x, y;
    Tile tile;
};

// x counts columns from the left and y counts rows from the top, so (2, 1) is on the top edge and
// (1, 4) on the left. The table puts 4 and 16 on the edges too: (4, 1) must give Top and (1, 16)
// Left, not Star.
TEST(BoardGeometry, EmptyPointTiles) {
    const TileCase cases[] = {
        {1, 1, Tile::LTop},     {2, 1, Tile::Top},     {10, 1, Tile::Top},     {19, 1, Tile::RTop},
        {1, 4, Tile::Left},     {1, 10, Tile::Left},   {4, 4, Tile::Star},     {10, 10, Tile::Star},
        {16, 16, Tile::Star},   {4, 16, Tile::Star},   {16, 4, Tile::Star},    {5, 5, Tile::Cross},
        {4, 5, Tile::Cross},    {2, 2, Tile::Cross},   {18, 18, Tile::Cross},  {19, 16, Tile::Right},
        {19, 4, Tile::Right},   {4, 19, Tile::Bottom}, {10, 19, Tile::Bottom}, {1, 19, Tile::LBottom},
        {19, 19, Tile::RBottom}, {4, 1, Tile::Top},    {16, 1, Tile::Top},     {1, 16, Tile::Left},
    };
    for (const auto& c : cases) EXPECT_EQ(PointTile(Empty, c.x, c.y), c.tile) << c.x << "," << c.y;
    // The table names five stars; the total over the whole board rules out a star at a point the
    // table leaves out.
    int stars = 0;
    for (int32_t x = 1; x <= BoardSize; ++x)
        for (int32_t y = 1; y <= BoardSize; ++y) stars += PointTile(Empty, x, y) == Tile::Star;
    EXPECT_EQ(stars, 9);
}

TEST(BoardGeometry, StonesAndMarksEverywhere) {
    for (const auto& [x, y] : {std::pair{1, 1}, {4, 4}, {10, 1}, {19, 19}, {7, 13}}) {
        EXPECT_EQ(PointTile(Black, x, y), Tile::Black);
        EXPECT_EQ(PointTile(White, x, y), Tile::White);
        EXPECT_EQ(PointTile(-Black, x, y), Tile::None);  // a liberty-search mark
        EXPECT_EQ(PointTile(-White, x, y), Tile::None);
    }
    EXPECT_EQ(PointTile(Black, 0, 0), Tile::None);  // the pass
    EXPECT_EQ(MarkerTile(Black), Tile::NewBlack);
    EXPECT_EQ(MarkerTile(White), Tile::NewWhite);
    EXPECT_EQ(MarkerTile(Empty), Tile::None);
}

// Tiles are 17 pixels wide and high, so a place is 237 + (x - 1) * 17 across and 67 + (y - 1) * 17
// down: point 10 gives 237 + 153 = 390 and 67 + 153 = 220. The last board column is 237 + 19 * 17
// - 1 = 559.
TEST(BoardGeometry, TilePlaces) {
    const struct {
        int32_t x, y, left, top;
    } cases[] = {{1, 1, 237, 67}, {10, 10, 390, 220}, {19, 19, 543, 373}, {19, 1, 543, 67}, {1, 19, 237, 373}};
    for (const auto& c : cases) {
        EXPECT_EQ(TileLeft(c.x), c.left);
        EXPECT_EQ(TileTop(c.y), c.top);
    }
    EXPECT_EQ(BoardLeft, 237);
    EXPECT_EQ(BoardTop, 67);
    EXPECT_EQ(BoardLeft + BoardPixels - 1, 559);
}

// The expected points follow (X - 220) / 17 and (Y - 50) / 17 in integer division, which truncates
// towards zero. Off the board, 0 therefore covers 33 pixels, X from 204 to 236, while 203 gives
// -17 / 17 = -1. Results are not clamped: pixel (0, 0) gives (-12, -2) and (560, 390) gives (20,
// 20), so a caller has to check the range itself.
TEST(BoardGeometry, PixelToPoint) {
    const struct {
        int32_t X, Y;
        Point point;
    } cases[] = {
        {237, 67, {1, 1}},   {253, 83, {1, 1}},    {254, 84, {2, 2}},   {559, 389, {19, 19}},
        {560, 390, {20, 20}}, {236, 66, {0, 0}},   {210, 40, {0, 0}},   {200, 30, {-1, -1}},
        {204, 34, {0, 0}},   {203, 33, {-1, -1}},  {390, 220, {10, 10}}, {406, 236, {10, 10}},
        {0, 0, {-12, -2}},   {237, 389, {1, 19}},
    };
    for (const auto& c : cases) EXPECT_EQ(PixelToPoint(c.X, c.Y), c.point) << c.X << "," << c.Y;
    // Every pixel of a tile maps to that tile's point.
    for (int32_t x = 1; x <= BoardSize; ++x)
        for (int32_t y = 1; y <= BoardSize; ++y)
            for (int32_t d = 0; d < TileSize; ++d) {
                // d runs along the diagonal from the tile's bottom left to its top right, so 17
                // pixels touch each of its columns and rows.
                ASSERT_EQ(PixelToPoint(TileLeft(x) + d, TileTop(y) + TileSize - 1 - d), (Point{x, y}));
            }
}

// ---- Drawing on a real widget ----

// The committed tiles, read independently of the view.
const QImage& TileImage(Tile tile) {
    // Each tile is read on first use and kept for the whole run, so the returned reference stays
    // valid. The conversion matters because comparing two QImages also compares their formats, and
    // Repainted() paints in this one.
    static std::array<QImage, TileCount> images;
    QImage& image = images[static_cast<int>(tile)];
    if (image.isNull())
        image = QImage(QStringLiteral(QXJ_RUN_DIR "/") + TileFiles[static_cast<int>(tile)], "bmp")
                    .convertToFormat(QImage::Format_ARGB32_Premultiplied);
    return image;
}

// The board area as the state calls for it, from the committed tiles.
QImage StatePicture(const GameData& game) { return test::ExpectedPicture(game, TileImage); }

using test::FirstDifference;

class Surface final : public QWidget {
public:
    // Must be set before the first paint, since paintEvent uses it unchecked. The view takes the
    // surface in its constructor, so the surface exists first and gets this pointer in SetUp.
    BoardView* view = nullptr;

protected:
    void paintEvent(QPaintEvent* event) override {
        QPainter painter(this);
        view->Paint(painter, event->region());
    }
};

class BoardViewTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Saved before the first assertion: googletest runs TearDown even when SetUp fails.
        previousDir_ = QDir::currentPath();
        ASSERT_TRUE(QDir::setCurrent(QStringLiteral(QXJ_RUN_DIR)));
        // Has to reach beyond the board, which ends at pixel (559, 389), because a test samples
        // column 560 and row 390.
        surface_.resize(632, 419);
        QPalette palette;
        palette.setColor(QPalette::Window, QColor(0, 0, 255));
        surface_.setPalette(palette);
        // Qt then fills the widget with the palette's blue before paintEvent, so blue marks
        // whatever the view leaves unpainted.
        surface_.setAutoFillBackground(true);
        surface_.view = &view_;
        ASSERT_EQ(view_.LoadBoardImages(), QString());
        ResetGame(game_);
    }
    void TearDown() override { QDir::setCurrent(previousDir_); }

    // What a repaint puts on the blue window, cut to the board area.
    QImage Repainted() {
        QImage shown(BoardPixels, BoardPixels, QImage::Format_ARGB32_Premultiplied);
        shown.fill(QColor(0, 0, 255));
        QPainter painter(&shown);
        // Moves window pixel (BoardLeft, BoardTop) to (0, 0), so point (x, y) starts at ((x - 1) *
        // TileSize, (y - 1) * TileSize) in the result.
        painter.translate(-BoardLeft, -BoardTop);
        view_.FormPaint(painter);
        return shown;
    }

    QString previousDir_;
    GameData game_;
    Surface surface_;
    // Declared last because members are built in declaration order and the view is given the other
    // two.
    BoardView view_{surface_, game_};
};

TEST_F(BoardViewTest, RepaintOfTheEmptyBoardShowsEveryEmptyTileAndBlueAround) {
    EXPECT_EQ(FirstDifference(Repainted(), StatePicture(game_)), "");
    // One pixel just outside each of the four sides, taken through the widget's own paintEvent.
    const QImage whole = surface_.grab().toImage();
    for (const QPoint p : {QPoint(BoardLeft - 1, BoardTop), QPoint(BoardLeft, BoardTop - 1),
                           QPoint(BoardLeft + BoardPixels, 200), QPoint(300, BoardTop + BoardPixels)})
        EXPECT_EQ(whole.pixel(p), qRgb(0, 0, 255)) << p.x() << "," << p.y();
}

// Move by move, the kept picture follows the state without any repaint; a repaint then changes
// nothing. Random games bring captures, refused moves, ko and passes.
TEST_F(BoardViewTest, PictureFollowsEveryMoveAndRepaintAgrees) {
    for (uint32_t seed : {7u, 2024u}) {
        SCOPED_TRACE(seed);
        GameData scratch;
        NullObserver none;
        // Played on a scratch game without the view first; the moves it lists are then repeated on
        // game_, where each has to be accepted.
        const test::RandomGame random = test::PlayRandomGame(scratch, none, seed, 300, 0.05);
        ResetGame(game_);
        // ResetGame is not given the view, so without this the kept picture would still show the
        // previous seed's stones.
        view_.DrawBoard();
        for (size_t n = 0; n < random.played.size(); ++n) {
            const test::Move& m = random.played[n];
            ASSERT_TRUE(test::Play(game_, view_, m.point.x, m.point.y, m.colour));
            ASSERT_EQ(FirstDifference(view_.Picture(), StatePicture(game_)), "") << "after move " << n;
        }
        EXPECT_EQ(FirstDifference(Repainted(), StatePicture(game_)), "");
        EXPECT_EQ(FirstDifference(view_.Picture(), StatePicture(game_)), "");
    }
}

TEST_F(BoardViewTest, MarkerAfterAStoneAndAfterAPass) {
    ASSERT_TRUE(test::Play(game_, view_, 4, 4, Black));
    QImage shown = Repainted();
    EXPECT_EQ(shown.copy(3 * TileSize, 3 * TileSize, TileSize, TileSize), TileImage(Tile::NewBlack));

    ASSERT_TRUE(test::Play(game_, view_, 0, 0, White));
    shown = Repainted();
    EXPECT_EQ(shown.copy(3 * TileSize, 3 * TileSize, TileSize, TileSize), TileImage(Tile::Black));
    // A copy, so that game_ keeps its record for the moves that follow.
    GameData unmarked = game_;
    unmarked.RecordLength = 0;  // the same board with no latest move
    EXPECT_EQ(FirstDifference(shown, StatePicture(unmarked)), "");

    ASSERT_TRUE(test::Play(game_, view_, 16, 16, Black));
    ASSERT_TRUE(test::Play(game_, view_, 1, 1, White));
    shown = Repainted();
    EXPECT_EQ(shown.copy(15 * TileSize, 15 * TileSize, TileSize, TileSize), TileImage(Tile::Black));
    EXPECT_EQ(shown.copy(0, 0, TileSize, TileSize), TileImage(Tile::NewWhite));
}

TEST_F(BoardViewTest, ResetShowsTheEmptyBoardWithoutMarker) {
    ASSERT_TRUE(test::Play(game_, view_, 4, 4, Black));
    ASSERT_TRUE(test::Play(game_, view_, 10, 1, White));
    ResetGame(game_);
    view_.DrawBoard();
    EXPECT_EQ(FirstDifference(view_.Picture(), StatePicture(game_)), "");
    EXPECT_EQ(FirstDifference(Repainted(), StatePicture(game_)), "");
}

TEST_F(BoardViewTest, PassPointAndEmptyPointDrawNothing) {
    view_.DrawBoard();
    // Later drawing cannot change this copy, as QImage detaches on write.
    const QImage before = view_.Picture();
    view_.DrawPoint(0, 0);
    view_.DrawLastMove(0, 0);
    view_.DrawLastMove(4, 4);  // empty
    game_.Board[5][5] = -Black;  // a mark of a running liberty search
    view_.DrawPoint(5, 5);
    EXPECT_EQ(view_.Picture(), before);
}

TEST_F(BoardViewTest, ImageWithoutPictureDrawsNothingAndKeepsWhatWasThere) {
    ASSERT_TRUE(test::Play(game_, view_, 5, 5, Black));
    *view_.BoardImages[static_cast<int>(Tile::Cross)] = QImage();
    // The two ways an image can be missing: above, an object holding a null image; here, no object
    // at all.
    view_.BoardImages[static_cast<int>(Tile::Star)].reset();  // never created
    // Written straight to the board, so the view is not told and its picture still has the marked
    // stone. The point now calls for the missing Cross tile.
    game_.Board[5][5] = Empty;
    view_.DrawPoint(5, 5);
    view_.DrawBoard();
    const QImage picture = view_.Picture();
    EXPECT_EQ(picture.copy(4 * TileSize, 4 * TileSize, TileSize, TileSize), TileImage(Tile::NewBlack));
    // DrawBoard had not run before the Star image went, so the middle of this tile is still fully
    // transparent.
    EXPECT_EQ(picture.pixel(9 * TileSize + 8, 9 * TileSize + 8), 0u);  // star (10, 10): never drawn
    EXPECT_EQ(picture.copy(0, 0, TileSize, TileSize), TileImage(Tile::LTop));

    // A repaint shows the state: the background where the tile is missing, not the old stone.
    const QImage shown = Repainted();
    const QImage blue = [] {
        QImage tile(TileSize, TileSize, QImage::Format_ARGB32_Premultiplied);
        tile.fill(QColor(0, 0, 255));
        return tile;
    }();
    // The record still names (5, 5) as the latest move, but the cell is empty, so no marker is
    // painted either.
    EXPECT_EQ(shown.copy(4 * TileSize, 4 * TileSize, TileSize, TileSize), blue);
    EXPECT_EQ(shown.copy(9 * TileSize, 9 * TileSize, TileSize, TileSize), blue);
    EXPECT_EQ(shown.copy(0, 0, TileSize, TileSize), TileImage(Tile::LTop));
}

}  // namespace
}  // namespace qxj
