// Two boards of a pair, in one process, each with its own copy of the library, on one socat cable
// as `./run --pair` lays it (or a TCP connection, as `--listen` and `--connect`): after a game's end, Start on White's board and then on Black's begins
// the next game; once the other board has ended and the cable is cut, the survivor's Start says so
// and what to do, without the cable's temporary path.
#include <QMessageBox>

#include "answerer.h"
#include "process.h"
#include "settled_game.h"
#include "state_folder.h"
#include "window_pair.h"

namespace {

using namespace qxj;
using namespace qxj::test;

TEST(PairNextGame, StartOnWhiteThenOnBlackAfterTheEndBeginsTheNextGame) {
    ScopedEnv line("QXJBOARD_LINE", "pair");
    StateFolder state;
    WindowPair pair;
    ASSERT_TRUE(pair.Laid());
    Window& white = pair.white();
    Window& black = pair.black();
    Watchdog watchdog(std::chrono::seconds(90));
    Answerer hand;
    for (int game = 1; game <= 2; ++game) {
        SCOPED_TRACE("game " + std::to_string(game));
        white.Click(white.Centre(white->StartBtn));
        black.Click(black.Centre(black->StartBtn));
        for (const Move& m : SettledGame()) {
            const Window& mover = m.colour == Black ? black : white;
            ASSERT_TRUE(QTest::qWaitFor([&] { return mover.game().GameState == MyTurn; }, 10000))
                << "no turn for " << m.point.x << "," << m.point.y << "; " << hand.Texts().join("; ").toStdString();
            if (m.point.IsPass()) mover.Click(mover.Centre(mover->PassBtn));
            else mover.ClickPoint(m.point.x, m.point.y);
        }
        ASSERT_TRUE(QTest::qWaitFor([&] { return white->ShownCount() && black->ShownCount(); }, 10000));
        EXPECT_EQ(hand.Texts(), QStringList(2 * game, QStringLiteral("2 Passes!! Game Over!!")));
        for (const Window* w : {&white, &black}) {
            EXPECT_EQ(HistoryOf(w->game()).moves.size(), SettledGame().size());
            EXPECT_TRUE(Consistent(*w->form));
        }
    }
    // Each board kept both games whole, each in its own copy.
    for (const Window* w : {&white, &black}) ASSERT_TRUE((*w)->KeptRecord().Finish(std::chrono::milliseconds(20000)));
    EXPECT_EQ(GameFiles(state.folder).size(), 4u);
}

struct SurvivorCase {
    const char* name;
    PairCable cable;
    const char* line;   // what the launcher tells each board
    const char* cause;  // beneath "initcom error!!" once the other board has gone
};

void PrintTo(const SurvivorCase& c, std::ostream* os) { *os << c.name; }

class PairSurvivor : public testing::TestWithParam<SurvivorCase> {};

TEST_P(PairSurvivor, StartAfterTheOtherBoardHasGoneSaysBothMustStartAgain) {
    const SurvivorCase& c = GetParam();
    ScopedEnv line("QXJBOARD_LINE", c.line);
    WindowPair pair(c.cable);
    ASSERT_TRUE(pair.Laid());
    Window& white = pair.white();
    Watchdog watchdog(std::chrono::seconds(90));
    Answerer hand;
    white.Click(white.Centre(white->StartBtn));
    {
        Window& black = pair.black();
        black.Click(black.Centre(black->StartBtn));
        ASSERT_TRUE(QTest::qWaitFor([&] { return black.game().GameState == MyTurn; }, 10000)) << "no game";
        black.ClickPoint(4, 4);
        ASSERT_TRUE(QTest::qWaitFor([&] { return white.game().GameState == MyTurn; }, 10000)) << "no stone";
        white.ClickPoint(16, 16);
        ASSERT_TRUE(QTest::qWaitFor([&] { return black.game().GameState == MyTurn; }, 10000)) << "no answer";
    }
    ASSERT_TRUE(pair.BlackGoes()) << "the cable stayed";
    ASSERT_TRUE(QTest::qWaitFor([&] { return !hand.seen.empty(); }, 20000)) << "the survivor was not told";
    EXPECT_EQ(hand.seen[0].text.toStdString(), "The opponent is gone: the line hung up.");

    // Start (the game on the board would go on, on a line that opens again): one box, the
    // board's own text and the cause beneath it.
    white.Click(white.Centre(white->StartBtn));
    ASSERT_TRUE(QTest::qWaitFor([&] { return hand.seen.size() == 2; }, 20000)) << hand.Texts().join("; ").toStdString();
    EXPECT_EQ(hand.seen[1].text, "initcom error!!");
    EXPECT_EQ(hand.seen[1].informative.toStdString(), c.cause);
    EXPECT_FALSE(hand.seen[1].informative.contains('/') && hand.seen[1].informative.contains("tmp"));
    EXPECT_FALSE(white->Timer1->isActive());
    EXPECT_EQ(white.game().MovesPlayed, 2) << "the game on the board was lost";

    // Reset then Start says the same: there is no cable for any game.
    white.Click(white.Centre(white->ResetBtn));
    white.Click(white.Centre(white->StartBtn));
    ASSERT_TRUE(QTest::qWaitFor([&] { return hand.seen.size() == 3; }, 20000));
    EXPECT_EQ(hand.seen[2].text, "initcom error!!");
    EXPECT_EQ(hand.seen[2].informative.toStdString(), c.cause);
    EXPECT_EQ(white.game().GameState, Idle);
    EXPECT_FALSE(white->Timer1->isActive());
}

INSTANTIATE_TEST_SUITE_P(Boards, PairSurvivor,
                         testing::Values(SurvivorCase{"Pair", PairCable::Pty, "pair", PairGoneCause},
                                         SurvivorCase{"Tcp", PairCable::Tcp, "tcp", TcpGoneCause}),
                         [](const testing::TestParamInfo<SurvivorCase>& info) { return info.param.name; });

// Without the launcher's word the board cannot know that the cable was a pair's: the library's
// cause stands, as on any port that does not open.
TEST(PairSurvivorUntold, WithoutThePairsWordTheLibrarysCauseStands) {
    ScopedEnv line("QXJBOARD_LINE", std::nullopt);
    WindowPair pair;
    ASSERT_TRUE(pair.Laid());
    Window& white = pair.white();
    Answerer hand;
    ASSERT_TRUE(pair.BlackGoes());
    white.Click(white.Centre(white->StartBtn));
    ASSERT_TRUE(QTest::qWaitFor([&] { return hand.seen.size() == 1; }, 20000));
    EXPECT_EQ(hand.seen[0].text, "initcom error!!");
    EXPECT_NE(hand.seen[0].informative.toStdString(), PairGoneCause);
    EXPECT_FALSE(hand.seen[0].informative.isEmpty());
}

}  // namespace
