// The count on the window after a game ends by two passes: a game played by presses against a far
// end on a pty, the marks and the count shown, a press toggling a group, Start and Reset clearing
// it, no count after a refused move, and the same count on both boards of a pair.
#include <filesystem>

#include "answerer.h"
#include "far_end.h"
#include "settled_game.h"
#include "sgf.h"
#include "window.h"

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

// The window against a far end that plays White's moves of the settled game, the local player
// Black's by presses, up to the game's end by two passes; boxes answered, the save dialog cancelled.
class CountOnWindow : public testing::Test {
protected:
    static std::vector<Point> WhiteMoves() {
        std::vector<Point> moves;
        for (const Move& m : SettledGame())
            if (m.colour == White) moves.push_back(m.point());
        return moves;
    }

    void PlayToTheEnd() {
        const int dialogsBefore = hand.dialogsAnswered;
        w.Click(w.Centre(w->StartBtn));
        for (const Move& m : SettledGame()) {
            if (m.colour != Black) continue;
            ASSERT_TRUE(QTest::qWaitFor([&] { return w.game().GameState == MyTurn; }, 10000))
                << "no reply before Black's " << m.x << "," << m.y;
            EXPECT_EQ(w->ShownCount(), nullptr) << "a count during the game";
            if (m.IsPass()) w.Click(w.Centre(w->PassBtn));
            else w.ClickPoint(m.x, m.y);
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
    } steps[] = {
        {"White's wall taken off", {11, 5}, "B 340+20  W 0+0+5.5  B+354.5", 19},
        {"an empty point changes nothing", {15, 15}, "B 340+20  W 0+0+5.5  B+354.5", 19},
        {"Black's corner stone taken off too", {1, 2}, "B 341+20  W 0+1+5.5  B+354.5", 20},
        {"White's wall back to life", {11, 19}, "B 170+1  W 152+1+5.5  B+12.5", 1},
        {"the corner stone back", {1, 2}, SettledText, 0},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.name);
        w.ClickPoint(step.press.x, step.press.y);
        EXPECT_EQ(Status(w), step.text);
        EXPECT_EQ(CountMarksOf(*ShownMarks(*w.form), Mark::Dead), step.dead);
        EXPECT_EQ(w.PictureMismatch(), "");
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
    EXPECT_EQ(w.PictureMismatch(), "");
}

// Two boards in one process, each with its own copy of the library, joined by a socat cable:
// both count the game they played together alike.
TEST(CountOnAPair, BothBoardsShowTheSameCount) {
    TempDir dir;
    const std::string a = dir.path + "/com1", b = dir.path + "/com2";
    Child cable({"socat", "PTY,link=" + a + ",raw,echo=0", "PTY,link=" + b + ",raw,echo=0"}, -1,
                dir.path + "/socat.err");
    ASSERT_TRUE(WaitUntil([&] { return std::filesystem::exists(a) && std::filesystem::exists(b); }, 20000ms));
    setenv("QXJCOM_COM1", a.c_str(), 1);
    setenv("QXJCOM_COM2", b.c_str(), 1);
    const std::string own[] = {dir.path + "/white", dir.path + "/black"};
    for (const std::string& d : own) {
        std::filesystem::create_directory(d);
        std::filesystem::copy_file(std::string(QXJ_RUN_DIR) + "/qxjcom.dll", d + "/qxjcom.dll");
    }
    Window white(RunDir, QString::fromStdString(own[0]));
    Window black(RunDir, QString::fromStdString(own[1]));
    Watchdog watchdog(std::chrono::seconds(90));
    Answerer hand;
    white.ChooseColour(White);
    black->Com21->trigger();
    white.Click(white.Centre(white->StartBtn));
    black.Click(black.Centre(black->StartBtn));
    for (const Move& m : SettledGame()) {
        const Window& mover = m.colour == Black ? black : white;
        ASSERT_TRUE(QTest::qWaitFor([&] { return mover.game().GameState == MyTurn; }, 10000))
            << "no turn for " << m.x << "," << m.y;
        if (m.IsPass()) mover.Click(mover.Centre(mover->PassBtn));
        else mover.ClickPoint(m.x, m.y);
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
