// The game ends in the moment the Save command's dialog is answered: the answer is given, but the
// dialog has not returned it yet when the timer's tick ends the game and asks for the end's save.
// The name the user typed must be the file written, and an earlier save must stay as it was.
#include <QTemporaryDir>

#include "answerer.h"
#include "far_end.h"
#include "sgf_moves.h"
#include "window.h"

namespace {

using namespace qxj;
using namespace qxj::test;

TEST(SaveAnswered, GameEndingBeforeTheDialogReturnsKeepsTheTypedName) {
    const struct {
        const char* answer;
        bool save;
    } cases[] = {{"save", true}, {"cancel", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.answer);
        Ports ports;
        FarEnd end({.passFrom = 0});  // passes whenever it is to move
        ports.Plug(end);
        QTemporaryDir dir;
        const QString first = dir.filePath(QStringLiteral("first.sgf")), second = dir.filePath(QStringLiteral("second.sgf"));
        Window w;
        FollowingLink link(w->Link().table, &end);
        Watchdog watchdog(std::chrono::seconds(40));

        // A box opens while the dialog's answer runs: the hand answers it too.
        Answerer hand;
        hand.names = {first};
        w.ChooseItem(w->SaveS1);
        const QByteArray firstBytes = ReadBytes(first);
        ASSERT_FALSE(firstBytes.isEmpty());

        end.Hold(true);
        w.Click(w.Centre(w->StartBtn));
        ASSERT_EQ(w->Game().GameState, MyTurn);
        w.Click(w.Centre(w->PassBtn));
        ASSERT_EQ(w->Game().GameState, OpponentTurn);

        hand.answerOnce = [&](QFileDialog& dialog, QLineEdit& field) {
            field.setText(second);
            if (c.save) static_cast<QDialog&>(dialog).accept();
            else dialog.reject();
            // The far end's pass comes in and a tick ends the game before this dialog returns.
            end.Hold(false);
            EXPECT_TRUE(QTest::qWaitFor([&] { return !w->Timer1->isActive(); }, 10000));
        };
        w.ChooseItem(w->SaveS1);

        EXPECT_EQ(hand.Texts(), QStringList{QStringLiteral("2 Passes!! Game Over!!")});
        EXPECT_EQ(ReadBytes(first), firstBytes) << "the earlier save was overwritten";
        if (c.save) {
            EXPECT_EQ(SgfMoves(second.toStdString()), (std::vector<Move>{{0, 0, Black}, {0, 0, White}}));
        } else {
            EXPECT_FALSE(QFile::exists(second));
        }
    }
}

}  // namespace

// What the user does in the moment between the answer and the dialog's return: the file holds the
// game that was on the board when the dialog was answered, and moves of that same game made since.
TEST(SaveAnswered, ResetOrNewGameBeforeTheDialogReturnsKeepsTheAnsweredGame) {
    const struct {
        const char* name = "";
        bool reset = false, start = false;
        bool stoneAfter = false;  // a stone at (10, 10) once the rest is done
        bool sameGame = false;    // the stone belongs in the file
    } cases[] = {
        {.name = "a stone of the same game", .stoneAfter = true, .sameGame = true},
        {.name = "Reset", .reset = true},
        {.name = "Reset, Start and a stone of a new game", .reset = true, .start = true, .stoneAfter = true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Ports ports;
        FarEnd end({.seed = 3});
        ports.Plug(end);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("game.sgf"));
        Window w;
        FollowingLink link(w->Link().table, &end);
        Watchdog watchdog(std::chrono::seconds(40));

        w.Click(w.Centre(w->StartBtn));
        ASSERT_EQ(w->Game().GameState, MyTurn);
        w.ClickPoint(4, 4);
        ASSERT_TRUE(QTest::qWaitFor([&] { return w->Game().GameState == MyTurn; }, 10000)) << "no reply";
        end.Hold(true);  // a reply to the stone at (10, 10) could reach the file before its write

        Answerer hand;
        std::vector<Move> answered;
        hand.answerOnce = [&](QFileDialog& dialog, QLineEdit& field) {
            answered = RecordMoves(w->Game());
            SaveAs(dialog, field, path);
            if (c.reset) w.Click(w.Centre(w->ResetBtn));
            if (c.start) w.Click(w.Centre(w->StartBtn));
            if (c.stoneAfter) {
                ASSERT_EQ(w->Game().GameState, MyTurn);
                w.ClickPoint(10, 10);
            }
        };
        w.ChooseItem(w->SaveS1);

        ASSERT_EQ(answered.size(), 2u);
        std::vector<Move> expected = answered;
        if (c.sameGame) expected.push_back({10, 10, Black});
        EXPECT_EQ(SgfMoves(path.toStdString()), expected);
        EXPECT_TRUE(hand.Texts().isEmpty());
    }
}
