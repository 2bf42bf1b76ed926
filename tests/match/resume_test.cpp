// A game continued from its record: the read-outs it opens with, whose turn Start gives from the
// history's side to move (not the move count's parity), the colours of the moves that follow, and a
// game that ended by two passes opening on its count, Start then beginning the next game.
#include <gtest/gtest.h>

#include <algorithm>

#include "match_rig.h"

using namespace qxj;
using namespace qxj::test;

namespace {

// The game `start`, with `moves` played, put on the rig's board as a record reader leaves it.
void Load(Rig& rig, const GameHistory& start, const std::vector<Move>& moves) {
    GameData read;
    BeginGame(read, start);
    NullObserver none;
    for (const Move& m : moves) ASSERT_TRUE(AcceptMove(read, none, m.point, m.colour));
    const int32_t colour = rig.game.MyColor;
    rig.game = read;
    rig.game.ComPort = 1;
    rig.game.MyColor = colour;
    rig.view.Repaint();
}

// A setup stone, then White: three moves, so the count's parity would give White and the history
// gives Black; and one where both agree on White.
const GameHistory SetupWhiteFirst{{{{4, 4}, Black}}, 0, DefaultKomi, White, {}};
const std::vector<Move> ThreeFromWhite = {{16, 4, White}, {4, 16, Black}, {16, 16, White}};

struct Turn {
    const char* name;
    GameHistory start;
    std::vector<Move> moves;
    int32_t myColour;
    int32_t state;         // after Start
    const char* status;
};

TEST(Resume, StartGivesTheTurnOfTheHistorysSideToMove) {
    const Turn cases[] = {
        {"three moves from White, Black to move: Black's turn", SetupWhiteFirst, ThreeFromWhite, Black, MyTurn,
         "GAME STARTED!!   My Turn"},
        {"three moves from White, Black to move: White waits", SetupWhiteFirst, ThreeFromWhite, White, OpponentTurn,
         "GAME STARTED!!   Waiting..."},
        {"setup and White first, no move yet: White's turn", SetupWhiteFirst, {}, White, MyTurn,
         "GAME STARTED!!   My Turn"},
        {"a handicap: Black waits", {{{{4, 4}, Black}, {{16, 16}, Black}}, 2, 0.5, 0, {}}, {}, Black, OpponentTurn,
         "GAME STARTED!!   Waiting..."},
    };
    for (const Turn& c : cases) {
        SCOPED_TRACE(c.name);
        Rig rig(c.myColour);
        ASSERT_NO_FATAL_FAILURE(Load(rig, c.start, c.moves));
        rig.match.Resumed();
        rig.match.Start1Click();
        EXPECT_EQ(rig.game.GameState, c.state);
        EXPECT_NE(std::find(rig.log.begin(), rig.log.end(), std::string("status ") + c.status), rig.log.end());
    }
}

TEST(Resume, OpensWithTheReadoutsAndTheNewMovesKeepTheirColours) {
    Rig rig(Black);
    // White takes Black's setup stone at (1,1) with its second stone.
    ASSERT_NO_FATAL_FAILURE(Load(rig, {{{{1, 1}, Black}}, 0, DefaultKomi, White, {}},
                                 {{2, 1, White}, {0, 0, Black}, {1, 2, White}}));
    rig.log.clear();
    rig.match.Resumed();
    EXPECT_EQ(rig.log, (std::vector<std::string>{"Moves Turn 4", "BlackPosition PASS", "BlackHama Hama=0",
                                                  "WhitePosition X,Y=1,2", "WhiteHama Hama=1", "BlackTime 0ms",
                                                  "WhiteTime 0ms", "status Game Waiting to Start"}));
    EXPECT_EQ(rig.game.GameState, Idle);
    EXPECT_EQ(rig.match.CurrentCount(), nullptr);

    // Black to move, as the history says; its stone and White's answer keep their colours.
    rig.match.Start1Click();
    ASSERT_EQ(rig.game.GameState, MyTurn);
    rig.match.LocalStone(10, 10);
    Script::Get().received = {Point{11, 11}};
    rig.match.Timer1Timer();
    ASSERT_EQ(rig.game.GameState, MyTurn);
    EXPECT_EQ(RecordMoves(rig.game), (std::vector<Move>{{2, 1, White}, {0, 0, Black}, {1, 2, White}, {10, 10, Black},
                                                        {11, 11, White}}));
    EXPECT_EQ(HistoryOf(rig.game).setup, (std::vector<SetupStone>{{{1, 1}, Black}}));
}

TEST(Resume, AGameEndedByTwoPassesOpensOnItsCountAndStartBeginsTheNextGame) {
    Rig rig(Black);
    ASSERT_NO_FATAL_FAILURE(Load(rig, {}, {{4, 4, Black}, {16, 16, White}, {0, 0, Black}, {0, 0, White}}));
    rig.log.clear();
    rig.match.Resumed();
    ASSERT_NE(rig.match.CurrentCount(), nullptr);
    EXPECT_EQ(rig.log.back(), "count");
    rig.log.clear();
    rig.match.Start1Click();
    // As Reset then Start: the count off, the empty board, a new game on a line opened afresh.
    EXPECT_EQ(rig.match.CurrentCount(), nullptr);
    EXPECT_EQ(rig.game.GameState, MyTurn);
    EXPECT_EQ(rig.game.MovesPlayed, 0);
    EXPECT_TRUE(HistoryOf(rig.game).moves.empty());
    EXPECT_EQ(rig.game.Board[4][4], Empty);
    const auto at = [&](const std::string& line) { return std::find(rig.log.begin(), rig.log.end(), line) - rig.log.begin(); };
    EXPECT_LT(at("count off"), at("initcom 1"));
    EXPECT_LT(at("closecom"), at("initcom 1"));
    EXPECT_LT(at("initcom 1"), static_cast<long>(rig.log.size()));
}

}  // namespace
