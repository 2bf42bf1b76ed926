// The count on the window after a game ends by two passes: a game played by presses against a far
// end on a pty, the marks and the count shown, the result in words with the count explained, a
// press toggling a chain, Start and Reset clearing it, no count after a refused move, and the same
// count on both boards of a pair. Counts made up here show every kind of mark.
#include <filesystem>

#include "answerer.h"
#include "board_diagram.h"
#include "far_end.h"
#include "settled_game.h"
#include "sgf.h"
#include "window.h"
#include "window_pair.h"

namespace {

using namespace qxj;
using namespace qxj::test;

const std::string SettledText = "B 169+1  W 152+0+5.5  B+12.5";

std::string Status(const Window& w) { return w->StatusBar1->PanelText(1).toStdString(); }

int CountMarksOf(const MarkMap& marks, Mark which) {
    int n = 0;
    for (const auto& column : marks)
        n += static_cast<int>(std::count(column.begin(), column.end(), which));
    return n;
}

// The words and the legend of a shown count: visible, in the free parts of the surface (none over a
// control of the form, the opponent's name or the board), the words those of `result`, and the
// count explained beside the status bar's figures in the words' tip and the status bar's.
void ExpectCountNotes(const Window& w, const std::string& words, const std::string& status) {
    QLabel* result = w->ResultLabel();
    QWidget* legend = w->MarksLegend();
    ASSERT_NE(result, nullptr);
    ASSERT_NE(legend, nullptr);
    EXPECT_TRUE(result->isVisible());
    EXPECT_TRUE(legend->isVisible());
    EXPECT_EQ(result->text().toStdString(), words);
    EXPECT_LE(result->fontMetrics().horizontalAdvance(result->text()), result->width()) << "the words are cut";
    const QRect board(BoardLeft, BoardTop, BoardPixels, BoardPixels);
    for (QWidget* note : {static_cast<QWidget*>(result), legend}) {
        SCOPED_TRACE(note->objectName().toStdString());
        EXPECT_TRUE(w->Surface()->rect().contains(note->geometry()));
        EXPECT_FALSE(note->geometry().intersects(board));
        for (QObject* child : w->Surface()->children()) {
            auto* other = qobject_cast<QWidget*>(child);
            if (other && other != result && other != legend) {
                EXPECT_FALSE(note->geometry().intersects(other->geometry())) << other->objectName().toStdString();
            }
        }
    }
    const std::string tip = result->toolTip().toStdString();
    EXPECT_EQ(w->StatusBar1->toolTip().toStdString(), tip);
    EXPECT_EQ(tip.substr(0, tip.find('\n')), status) << "the explanation does not start from the status bar's text";
    EXPECT_NE(tip.find("Black: territory "), std::string::npos) << tip;
    EXPECT_NE(tip.find("komi"), std::string::npos) << tip;
    EXPECT_FALSE(legend->toolTip().isEmpty());
}

void ExpectNoCountNotes(const Window& w) {
    EXPECT_FALSE(w->ResultLabel()->isVisible());
    EXPECT_FALSE(w->MarksLegend()->isVisible());
    EXPECT_TRUE(w->StatusBar1->toolTip().isEmpty());
}

// The window against a far end that plays White's moves of the settled game, the local player
// Black's by presses, up to the game's end by two passes; boxes answered, the save dialog cancelled.
class CountOnWindow : public testing::Test {
protected:
    static std::vector<Point> WhiteMoves() {
        std::vector<Point> moves;
        for (const Move& m : SettledGame())
            if (m.colour == White) moves.push_back(m.point);
        return moves;
    }

    void PlayToTheEnd() {
        const int dialogsBefore = hand.dialogsAnswered;
        w.Click(w.Centre(w->StartBtn));
        for (const Move& m : SettledGame()) {
            if (m.colour != Black) continue;
            ASSERT_TRUE(QTest::qWaitFor([&] { return w.game().GameState == MyTurn; }, 10000))
                << "no reply before Black's " << m.point.x << "," << m.point.y;
            EXPECT_EQ(w->ShownCount(), nullptr) << "a count during the game";
            if (m.point.IsPass()) w.Click(w.Centre(w->PassBtn));
            else w.ClickPoint(m.point.x, m.point.y);
        }
        ASSERT_TRUE(w.Over(hand.dialogsAnswered, dialogsBefore));
    }

    Ports ports;
    FarEnd end{{.script = WhiteMoves()}};
    int plugged = (ports.Plug(end), 0);
    Window w;
    FollowingLink link{w->Link().table, &end};
    Watchdog watchdog{std::chrono::seconds(60)};
    Answerer hand;
};

TEST_F(CountOnWindow, AGameByPressesEndsWithTheMarksAndTheCount) {
    ASSERT_NO_FATAL_FAILURE(PlayToTheEnd());
    EXPECT_EQ(hand.Texts(), QStringList{QStringLiteral("2 Passes!! Game Over!!")}) << "message before the count";
    ASSERT_NE(w->ShownCount(), nullptr);
    EXPECT_EQ(Status(w), SettledText);
    const MarkMap marks = *ShownMarks(*w.form);
    EXPECT_EQ(CountMarksOf(marks, Mark::BlackTerritory), SettledCount::blackTerritory);
    EXPECT_EQ(CountMarksOf(marks, Mark::WhiteTerritory), SettledCount::whiteTerritory);
    EXPECT_EQ(CountMarksOf(marks, Mark::Dead), 0);
    EXPECT_EQ(w.PictureMismatch(), "");
    EXPECT_TRUE(Consistent(*w.form));
    ExpectCountNotes(w, "Black wins by 12.5", SettledText);
}

TEST_F(CountOnWindow, APressTogglesAGroupAndRecountsWithoutTakingAMove) {
    ASSERT_NO_FATAL_FAILURE(PlayToTheEnd());
    const int32_t moves = w.game().MovesPlayed;
    const auto record = RecordMoves(w.game());
    const QString kept = QString::fromStdString(w->KeptRecord().File().string());
    const QByteArray keptBytes = ReadBytes(kept);
    ASSERT_EQ(keptBytes.toStdString(), SgfText(w.game(), "BName", "WName")) << "the kept copy holds more than the game";
    const struct {
        const char* name;
        Point press;
        std::string text;
        int dead;
        std::string words;
    } steps[] = {
        {"White's wall taken off", {11, 5}, "B 340+20  W 0+0+5.5  B+354.5", 19, "Black wins by 354.5"},
        {"an empty point changes nothing", {15, 15}, "B 340+20  W 0+0+5.5  B+354.5", 19, "Black wins by 354.5"},
        {"Black's corner stone taken off too", {1, 2}, "B 341+20  W 0+1+5.5  B+354.5", 20, "Black wins by 354.5"},
        {"White's wall back to life", {11, 19}, "B 170+1  W 152+1+5.5  B+12.5", 1, "Black wins by 12.5"},
        {"the corner stone back", {1, 2}, SettledText, 0, "Black wins by 12.5"},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.name);
        w.ClickPoint(step.press.x, step.press.y);
        EXPECT_EQ(Status(w), step.text);
        EXPECT_EQ(CountMarksOf(*ShownMarks(*w.form), Mark::Dead), step.dead);
        EXPECT_EQ(w.PictureMismatch(), "");
        ExpectCountNotes(w, step.words, step.text);
    }
    EXPECT_EQ(w.game().MovesPlayed, moves);
    EXPECT_EQ(RecordMoves(w.game()), record) << "a press took a move";
    EXPECT_EQ(hand.Texts().size(), 1) << "a press opened a box";
    EXPECT_EQ(ReadBytes(kept), keptBytes) << "the count reached the kept copy";
    const QString saved = QDir(QDir::tempPath()).filePath(QStringLiteral("qxj-count-saved.sgf"));
    hand.names = {saved};
    w.ChooseItem(w->SaveS1);
    EXPECT_EQ(ReadBytes(saved), keptBytes) << "the count reached the saved file";
    QFile::remove(saved);
}

TEST_F(CountOnWindow, ResetAndStartTakeTheMarksOff) {
    for (const char* command : {"Reset", "Start"}) {
        SCOPED_TRACE(command);
        if (std::string(command) == "Start") {
            w.Click(w.Centre(w->ResetBtn));
            end.NewGame(White);
        }
        ASSERT_NO_FATAL_FAILURE(PlayToTheEnd());
        ASSERT_NE(w->ShownCount(), nullptr);
        w.Click(w.Centre(std::string(command) == "Reset" ? w->ResetBtn : w->StartBtn));
        EXPECT_EQ(w->ShownCount(), nullptr);
        EXPECT_NE(Status(w), SettledText);
        ExpectNoCountNotes(w);
        EXPECT_EQ(w.PictureMismatch(), "");
        EXPECT_TRUE(Consistent(*w.form));
        // A press on a stone is no toggle any more.
        w.ClickPoint(10, 10);
        EXPECT_EQ(w->ShownCount(), nullptr);
    }
}

TEST(CountOnWindowAfterARefusedMove, NoCountIsShown) {
    Ports ports;
    FarEnd end({.illegalRate = 1.0});  // its second move lands on Black's latest stone
    ports.Plug(end);
    Window w;
    FollowingLink link(w->Link().table, &end);
    Watchdog watchdog(std::chrono::seconds(60));
    Answerer hand;
    w.Click(w.Centre(w->StartBtn));
    for (const Point p : {Point{4, 4}, Point{16, 16}}) {
        ASSERT_TRUE(QTest::qWaitFor([&] { return w.game().GameState == MyTurn; }, 10000));
        w.ClickPoint(p.x, p.y);
    }
    ASSERT_TRUE(QTest::qWaitFor([&] { return !w->Timer1->isActive(); }, 10000));
    ASSERT_EQ(hand.Texts().size(), 1);
    EXPECT_TRUE(hand.Texts().front().startsWith(QStringLiteral("Irregal Move"))) << hand.Texts().front().toStdString();
    EXPECT_EQ(w->ShownCount(), nullptr);
    w.ClickPoint(4, 4);
    EXPECT_EQ(w->ShownCount(), nullptr);
    ExpectNoCountNotes(w);
    EXPECT_EQ(w.PictureMismatch(), "");
}

// Counts made up here, shown through the turn cycle's window interface: every kind of mark drawn
// where the position calls for it (an unsettled stone with a mark of its own, White's territory in
// its outline), the legend showing each mark, and the words for each kind of result.
TEST(CountOnWindowMadeUp, EveryMarkAndEveryKindOfResultShows) {
    Window w;
    ExpectNoCountNotes(w);
    GameData& game = w.game();
    //  Black's side above its wall on row 10, White's below its wall on row 11; a dead white stone
    //  and an unsettled white group in Black's side, a dead black stone in White's.
    SetPosition(game, {std::string(BoardSize, 'X'), std::string(BoardSize, 'O')}, 1, 10);
    DeadMarks dead = SetScoredPosition(game, {"...................", "...o......o.o......", "..........ooo......"});
    const DeadMarks more = SetScoredPosition(game, {"....x.............."}, 1, 15);
    for (int32_t x = 1; x <= BoardSize; ++x)
        for (int32_t y = 1; y <= BoardSize; ++y) dead[x][y] = dead[x][y] || more[x][y];
    w->DrawBoard();
    FinalCount shown;
    shown.dead = dead;
    for (const Point p : {Point{11, 2}, Point{13, 2}, Point{11, 3}, Point{12, 3}, Point{13, 3}}) shown.unsettled[p.x][p.y] = true;
    shown.count = CountPosition(game.Board, game.Hama, shown.dead);
    w->ShowCount(&shown);
    const MarkMap marks = CountMarks(game, shown.dead, shown.count.owner, shown.unsettled);
    EXPECT_EQ(CountMarksOf(marks, Mark::Unsettled), 5);
    EXPECT_EQ(CountMarksOf(marks, Mark::Dead), 2);
    EXPECT_GT(CountMarksOf(marks, Mark::WhiteTerritory), 0);
    const QImage picture = w->Surface()->grab(QRect(BoardLeft, BoardTop, BoardPixels, BoardPixels)).toImage();
    const auto tile = [&](Tile t) { return *w->View().BoardImages[static_cast<int>(t)]; };
    EXPECT_EQ(FirstDifference(picture, ExpectedPicture(game, tile), &marks), "");
    // The same board with the unsettled stones drawn as plainly dead, or White's squares without
    // their outline, is not what is shown.
    MarkMap plain = marks;
    for (auto& column : plain) std::replace(column.begin(), column.end(), Mark::Unsettled, Mark::Dead);
    EXPECT_NE(FirstDifference(picture, ExpectedPicture(game, tile), &plain), "");
    QImage unframed = picture;
    {
        QPainter painter(&unframed);
        for (int32_t x = 1; x <= BoardSize; ++x)
            for (int32_t y = 1; y <= BoardSize; ++y)
                if (marks[x][y] == Mark::WhiteTerritory) {
                    const QPoint place((x - 1) * TileSize, (y - 1) * TileSize);
                    painter.drawImage(place, tile(PointTile(game.Board[x][y], x, y)));
                    painter.fillRect(QRect(place + QPoint(SquareFrom, SquareFrom), QSize(SquareSize, SquareSize)), Qt::white);
                }
    }
    EXPECT_NE(FirstDifference(unframed, ExpectedPicture(game, tile), &marks), "") << "White's squares have no outline";

    // The legend: each of the four marks on its tile, one above the other.
    const QImage legend = w->MarksLegend()->grab().toImage();
    const Mark legendMarks[] = {Mark::Dead, Mark::Unsettled, Mark::BlackTerritory, Mark::WhiteTerritory};
    for (int i = 0; i < 4; ++i) {
        const QImage entry = legend.copy((legend.width() - TileSize) / 2, i * (legend.height() / 4), TileSize, TileSize)
                                 .convertToFormat(QImage::Format_RGB32);
        EXPECT_TRUE(ShowsMark(entry, legendMarks[i])) << "legend entry " << i;
    }

    const struct {
        const char* name;
        int32_t blackTerritory, blackPrisoners, whiteTerritory, whitePrisoners;
        double komi;
        std::string words, status;
    } results[] = {
        {"Black ahead", 88, 4, 67, 0, 5.5, "Black wins by 19.5", "B 88+4  W 67+0+5.5  B+19.5"},
        {"White by half a point", 60, 2, 56, 1, 5.5, "White wins by 0.5", "B 60+2  W 56+1+5.5  W+0.5"},
        {"equal totals", 60, 3, 57, 0, 6, "A draw", "B 60+3  W 57+0+6  Draw"},
    };
    for (const auto& r : results) {
        SCOPED_TRACE(r.name);
        FinalCount made;
        made.count.komi = r.komi;
        made.count.territory = {0, r.blackTerritory, r.whiteTerritory};
        made.count.prisoners = {0, r.blackPrisoners, r.whitePrisoners};
        made.count.total = {0, double(r.blackTerritory + r.blackPrisoners), r.whiteTerritory + r.whitePrisoners + r.komi};
        ASSERT_EQ(CountText(made.count), r.status);
        w->ShowCount(&made);
        ExpectCountNotes(w, r.words, r.status);
    }
    const std::string tip = w->ResultLabel()->toolTip().toStdString();
    EXPECT_NE(tip.find("Black: territory 60 + prisoners 3 = 63"), std::string::npos) << tip;
    EXPECT_NE(tip.find("White: territory 57 + prisoners 0 + komi 6 = 63"), std::string::npos) << tip;
    w->ShowCount(nullptr);
    ExpectNoCountNotes(w);
    EXPECT_EQ(w.PictureMismatch(), "");
}

// Two boards in one process, each with its own copy of the library, joined by a socat cable:
// both count the game they played together alike.
TEST(CountOnAPair, BothBoardsShowTheSameCount) {
    WindowPair pair;
    ASSERT_TRUE(pair.Laid());
    Window& white = pair.white();
    Window& black = pair.black();
    Watchdog watchdog(std::chrono::seconds(90));
    Answerer hand;
    white.Click(white.Centre(white->StartBtn));
    black.Click(black.Centre(black->StartBtn));
    for (const Move& m : SettledGame()) {
        const Window& mover = m.colour == Black ? black : white;
        ASSERT_TRUE(QTest::qWaitFor([&] { return mover.game().GameState == MyTurn; }, 10000))
            << "no turn for " << m.point.x << "," << m.point.y;
        if (m.point.IsPass()) mover.Click(mover.Centre(mover->PassBtn));
        else mover.ClickPoint(m.point.x, m.point.y);
    }
    ASSERT_TRUE(QTest::qWaitFor([&] { return white->ShownCount() && black->ShownCount(); }, 10000));
    for (const Window* w : {&white, &black}) {
        EXPECT_EQ(Status(*w), SettledText);
        EXPECT_EQ(w->PictureMismatch(), "");
    }
    EXPECT_EQ(white->ShownCount()->dead, black->ShownCount()->dead);
    EXPECT_EQ(white->ShownCount()->count.owner, black->ShownCount()->count.owner);
    EXPECT_EQ(hand.Texts(), QStringList(2, QStringLiteral("2 Passes!! Game Over!!")));
}

}  // namespace
