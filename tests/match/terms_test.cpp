// The game's terms on the way to a game: what Start tells the library (handicap, first mover, the
// position's check for a continued game), and a White board that learns the far end's handicap and
// first mover, or that the far end holds another position, while it waits.
#include <gtest/gtest.h>

#include <algorithm>

#include "match_rig.h"

using namespace qxj;
using namespace qxj::test;

namespace {

// Adds the entry points for the terms and for the cause of a failure to the rig's link. Without
// them Start makes no setterms call at all, as the logs expected by the turn cycle's table show.
void WithTerms(Rig& rig) {
    rig.link.setterms = ScriptSetterms;
    rig.link.getterms = ScriptGetterms;
    rig.link.comerror = ScriptComerror;
}

// Counts stones of either colour. Board coordinates run from 1 to BoardSize, so index 0 is left
// out of both loops.
int32_t Stones(const GameData& game) {
    int32_t n = 0;
    for (int32_t x = 1; x <= BoardSize; ++x)
        for (int32_t y = 1; y <= BoardSize; ++y) n += game.Board[x][y] != Empty;
    return n;
}

}  // namespace

TEST(Terms, StartTellsTheLibraryTheGamesTermsBeforeNewgame) {
    struct Case {
        const char* name;
        int32_t handicap;          // placed before Start
        std::vector<Point> moves;  // played before Start, from Black
        int32_t firstColour;
        bool continued;
    };
    const Case cases[] = {
        {"an even new game: no handicap, Black first, no check", 0, {}, Black, false},
        {"a new game with handicap 3: White first, no check", 3, {}, White, false},
        {"a game with moves: the side to move and the position's check", 0, {{4, 4}, {16, 16}, {3, 3}}, White, true},
        {"a handicap game with a move: Black to move, with the check", 2, {{10, 10}}, Black, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Rig rig(Black);
        WithTerms(rig);
        PlaceHandicap(rig.game, c.handicap);
        rig.game.ComPort = 1;
        rig.game.MyColor = Black;
        for (const Point p : c.moves) ASSERT_TRUE(AcceptMove(rig.game, rig.view, p, SideToMove(rig.game)));
        const int32_t check = c.continued ? PositionCheck(PositionOf(rig.game), SideToMove(rig.game)) : 0;
        EXPECT_EQ(IsContinued(HistoryOf(rig.game)), c.continued);
        rig.Do(Event::Start);
        const std::string terms = "setterms " + std::to_string(std::max(1, c.handicap)) + "," +
                                  std::to_string(c.firstColour) + "," + std::to_string(check);
        const auto at = std::find(rig.log.begin(), rig.log.end(), terms);
        ASSERT_NE(at, rig.log.end());
        EXPECT_LT(at - rig.log.begin(), std::find(rig.log.begin(), rig.log.end(), "newgame 1") - rig.log.begin());
        EXPECT_EQ(rig.game.GameState, c.firstColour == Black ? MyTurn : OpponentTurn);
    }
}

TEST(Terms, RefusedTermsEndTheStartWithTheCause) {
    Rig rig(Black);
    WithTerms(rig);
    Script::Get().setterms = QXJCOM_FAILED;
    Script::Get().failure = "the far end holds another position";
    rig.Do(Event::Start);
    EXPECT_FALSE(rig.Logged("newgame 1"));
    EXPECT_TRUE(rig.Logged("message newgame error!! | the far end holds another position"));
    EXPECT_TRUE(rig.Logged("closecom"));
    EXPECT_EQ(rig.game.GameState, Idle);
}

TEST(Terms, WhiteWaitsForTheTermsAndTakesTheFarEndsHandicap) {
    struct Case {
        const char* name;
        int32_t handicap, firstColour;  // as the far end agreed
        int32_t stones;                 // on the board then
        int32_t state;
    };
    const Case cases[] = {
        {"handicap 4: its stones, and White moves first", 4, White, 4, MyTurn},
        {"an even game: Black moves first", 1, Black, 0, OpponentTurn},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Rig rig(White);
        WithTerms(rig);
        Script::Get().agreed = {QXJCOM_TERMS_PENDING, QXJCOM_TERMS_PENDING, QXJCOM_TERMS_AGREED};
        Script::Get().farEndsTerms = true;
        Script::Get().handicap = c.handicap;
        Script::Get().firstColour = c.firstColour;
        rig.Do(Event::Start);
        // No turn while the far end answers; nothing is received.
        EXPECT_EQ(rig.game.GameState, OpponentTurn);
        rig.Do(Event::Press, {10, 10});
        EXPECT_EQ(Stones(rig.game), 0);
        rig.Do(Event::Tick);
        EXPECT_FALSE(rig.Logged("receivexy"));
        rig.Do(Event::Tick);
        EXPECT_EQ(Stones(rig.game), c.stones);
        EXPECT_EQ(HistoryOf(rig.game).handicap, c.handicap >= 2 ? c.handicap : 0);
        EXPECT_EQ(rig.game.GameState, c.state);
        EXPECT_EQ(SideToMove(rig.game), c.firstColour);
        for (const Point p : FixedHandicap(c.handicap)) EXPECT_EQ(rig.game.Board[p.x][p.y], Black);
        if (c.stones > 0) {
            EXPECT_TRUE(rig.Logged("DrawBoard"));
            EXPECT_EQ(HistoryOf(rig.game).komi, HandicapKomi);
        }
    }
}

TEST(Terms, WhiteToldOfAnotherPositionShowsTheCauseAndStops) {
    Rig rig(White);
    WithTerms(rig);
    Script::Get().agreed = {QXJCOM_TERMS_PENDING, QXJCOM_TERMS_REFUSED};
    Script::Get().failure = "the far end holds another position";
    rig.Do(Event::Start);
    rig.Do(Event::Tick);
    EXPECT_TRUE(rig.Logged("message newgame error!! | the far end holds another position"));
    EXPECT_TRUE(rig.Logged("closecom"));
    EXPECT_TRUE(rig.Logged("timer off"));
    EXPECT_EQ(rig.game.GameState, Idle);
}

// Start again while White waits for the terms, and the line does not open: nothing can come on a
// closed port, so the wait ends with the game's clocks; a stray tick asks nothing of the terms.
TEST(Terms, AFailedStartWhileTheTermsAreDueEndsTheWait) {
    Rig rig(White);
    WithTerms(rig);
    Script::Get().agreed = {QXJCOM_TERMS_PENDING};
    rig.Do(Event::Start);
    ASSERT_TRUE(rig.TimerLeftOn());
    Script::Get().initcom = QXJCOM_FAILED;
    rig.Do(Event::Start);
    EXPECT_FALSE(rig.TimerLeftOn());
    rig.log.clear();
    rig.Do(Event::Tick);
    const auto asked = [](const std::string& line) { return line.rfind("getterms", 0) == 0; };
    EXPECT_FALSE(std::any_of(rig.log.begin(), rig.log.end(), asked));
}

TEST(Terms, PlaceHandicapPutsTheFixedStonesAndKeepsAChosenKomi) {
    GameData game;
    ResetGame(game);
    PlaceHandicap(game, 9);
    EXPECT_EQ(Stones(game), 9);
    EXPECT_EQ(SideToMove(game), White);
    EXPECT_EQ(HistoryOf(game).komi, HandicapKomi);
    EXPECT_FALSE(IsContinued(HistoryOf(game)));
    PlaceHandicap(game, 1);
    EXPECT_EQ(Stones(game), 0);
    EXPECT_EQ(HistoryOf(game).komi, DefaultKomi);
    game.Tree.info.komi = 6.5;
    PlaceHandicap(game, 5);
    EXPECT_EQ(HistoryOf(game).komi, 6.5);
    EXPECT_EQ(NewGameCheck(5), PositionCheck(PositionOf(game), White));
}

TEST(Terms, StartHandsTheGameOverBeforeTheLineOpens) {
    Rig rig(Black);
    rig.window.logHandOver = true;
    rig.Do(Event::Start);
    ASSERT_GE(rig.log.size(), 2u);
    EXPECT_EQ(rig.log[0], "handover");
    EXPECT_EQ(rig.log[1], "initcom 1");
}

// Against a far end that starts every game afresh, Start with a game under way asks instead of
// starting: Yes resets the board, No leaves the game as it is.
TEST(Terms, AFarEndThatForgetsOffersResetForAGameUnderWay) {
    for (const bool yes : {true, false}) {
        SCOPED_TRACE(yes ? "Yes" : "No");
        Rig rig(Black);
        rig.match.SetFarEndForgets(true);
        rig.window.answer = yes;
        ASSERT_TRUE(AcceptMove(rig.game, rig.view, {4, 4}, Black));
        rig.log.clear();
        rig.Do(Event::Start);
        EXPECT_EQ(rig.log.front(), std::string("ask ") + FarEndForgetsMessage);
        EXPECT_FALSE(rig.Logged("initcom 1"));
        EXPECT_EQ(HistoryOf(rig.game).moves.size(), yes ? 0u : 1u);
        EXPECT_EQ(rig.game.GameState, Idle);
        // A new game starts as ever.
        if (yes) {
            rig.Do(Event::Start);
            EXPECT_EQ(rig.game.GameState, MyTurn);
        }
    }
}
