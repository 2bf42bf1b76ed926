// The opponent vanishes: the far end's side of the cable closes mid-game, as when the program there
// dies or the cable is pulled, or nobody answers at Start (the box says so, with the library's
// cause beneath when it tells one). The window goes on: boxes open and close; with a library that
// says when the far end has gone, one box gives the reason and the clocks stop; with one that does
// not, the timer ticks and the clock runs on. Reset and Start then begin a new game against a new
// far end on the same link path.
#include "answerer.h"
#include "far_end.h"
#include "window.h"

namespace {

using namespace qxj;
using namespace qxj::test;

enum class Gone { AtStart, WhileWeWait, WhileItWaits };

struct Case {
    const char* name;
    Gone gone;
};

void PrintTo(const Case& c, std::ostream* out) { *out << c.name; }

class VanishingOpponent : public ::testing::TestWithParam<Case> {};

TEST_P(VanishingOpponent, WindowGoesOnAndANewGameStarts) {
    const Case& c = GetParam();
    Ports ports;
    auto first = std::make_unique<FarEnd>(Style{.seed = 3});
    ports.Plug(*first);
    Window w;
    FollowingLink link(w->Link().table, first.get());
    Answerer hand;
    hand.strict = true;
    Watchdog watchdog(std::chrono::seconds(30));
    LocalPlayer player(w, 3);
    GameData& game = w->Game();

    if (c.gone == Gone::AtStart) {
        link.Follow(nullptr);  // the cable leads to a program that never answers
        w.Click(w.Centre(w->StartBtn));
        EXPECT_EQ(hand.Texts(), QStringList{QStringLiteral("newgame error!!")});
        if (w->Link().table.comerror && !hand.seen.empty()) {
            // The library's cause beneath, naming the device behind COM1.
            const QString beneath = hand.seen[0].informative;
            EXPECT_TRUE(beneath.startsWith(QStringLiteral("nothing answered on /")) &&
                        beneath.endsWith(QStringLiteral("/com1 within 3 s")))
                << beneath.toStdString();
        }
        EXPECT_EQ(game.GameState, Idle);
        EXPECT_FALSE(w->Timer1->isActive());
    } else {
        w.Click(w.Centre(w->StartBtn));
        ASSERT_EQ(game.GameState, MyTurn);
        player.pauseAt = 10;
        player.Move();
        ASSERT_TRUE(QTest::qWaitFor([&] { return game.MovesPlayed == 10 && game.GameState == MyTurn; }, 20000));
        player.enabled = false;
        player.pauseAt = INT_MAX;
        if (c.gone == Gone::WhileWeWait) {
            first->Hold(true);
            w.Click(w.Centre(w->PassBtn));
            link.Follow(nullptr);
            first.reset();  // its side of the cable closes
        } else {
            link.Follow(nullptr);
            first.reset();
            QTest::qWait(500);
            // Into a line that leads nowhere: the library takes the pass, or, once it has seen the
            // hang-up, refuses it, and the pass is taken back.
            w.Click(w.Centre(w->PassBtn));
            if (game.GameState == MyTurn) {
                EXPECT_EQ(hand.Texts(), QStringList{QStringLiteral("sendxy error!!")});
                EXPECT_EQ(game.MovesPlayed, 10);
                hand.seen.clear();
            }
        }
        ASSERT_NE(game.GameState, Idle);

        const bool told = w->Link().table.farend != nullptr;
        if (told) {
            // A hang-up reaches the board within 2 s; the game then rests as after an end.
            ASSERT_TRUE(QTest::qWaitFor([&] { return !w->Timer1->isActive() && !QApplication::activeModalWidget(); }, 20000))
                << "the board never heard that the far end had gone";
            const QStringList gone = hand.Texts().filter(QStringLiteral("The opponent is gone"));
            ASSERT_EQ(gone.size(), 1) << hand.Texts().join(QStringLiteral(" | ")).toStdString();
            EXPECT_TRUE(gone[0].startsWith(QStringLiteral("The opponent is gone: the line hung up."))) << gone[0].toStdString();
            EXPECT_EQ(w->StatusBar1->PanelText(1), "Opponent gone");
            EXPECT_EQ(game.GameState, OpponentTurn);
            hand.seen.clear();
        }

        // The window goes on: a box that opens and closes; ticks and a running clock, unless the
        // far end was said to be gone.
        int ticks = 0;
        QObject counter;
        QObject::connect(w->Timer1, &QTimer::timeout, &counter, [&] { ++ticks; });
        QLabel* running = game.MovesPlayed % 2 == 0 ? w->BlackTime : w->WhiteTime;
        const QString clock = running->text();
        const int32_t state = game.GameState;
        const int32_t moves = game.MovesPlayed;
        QTest::qWait(2500);
        w.ChooseItem(w->VersionA1);
        if (told) {
            EXPECT_EQ(ticks, 0);
            EXPECT_EQ(running->text(), clock) << "the clock runs on after the far end has gone";
        } else {
            EXPECT_GE(ticks, 5);
            EXPECT_NE(running->text(), clock) << "the clock of the side to move stopped";
        }
        EXPECT_EQ(hand.Texts(), QStringList{QStringLiteral("QXJ Game Board Ver.1.1")});
        EXPECT_EQ(game.GameState, state);
        EXPECT_EQ(game.MovesPlayed, moves);
        EXPECT_TRUE(Consistent(*w.form));

        const auto before = std::chrono::steady_clock::now();
        w.Click(w.Centre(w->ResetBtn));
        EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::seconds(10)) << "Reset waited on the line";
        EXPECT_EQ(game.GameState, Idle);
        EXPECT_FALSE(w->Timer1->isActive());
    }

    // A new far end on the same link path, and a new game.
    FarEnd second({.seed = 4});
    ports.Plug(second);
    link.Follow(&second);
    w.Click(w.Centre(w->StartBtn));
    ASSERT_EQ(game.GameState, MyTurn);
    player.enabled = true;
    player.pauseAt = 10;
    player.Move();
    ASSERT_TRUE(QTest::qWaitFor([&] { return game.MovesPlayed == 10 && game.GameState == MyTurn; }, 20000));
    EXPECT_EQ(RecordMoves(game), second.Moves());
    EXPECT_TRUE(Consistent(*w.form));
}

INSTANTIATE_TEST_SUITE_P(Robust, VanishingOpponent,
                         ::testing::Values(Case{"AtStart", Gone::AtStart}, Case{"WhileWeWaitForItsMove", Gone::WhileWeWait},
                                           Case{"WhileItWaitsForOurs", Gone::WhileItWaits}),
                         [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

}  // namespace
