// The estimate of a game that has not ended: open areas are nobody's or their framework's owner's,
// never every stone of one side dead; a settled position is estimated as it is counted.
#include <gtest/gtest.h>

#include "board_diagram.h"
#include "estimate.h"
#include "settled_game.h"

using namespace qxj;
using namespace qxj::test;

namespace {

// Owners as a diagram: 'X'/'O' living stones, 'x'/'o' dead ones, 'b'/'w' a side's empty point,
// '.' nobody's.
std::vector<std::string> EstimateDiagram(const GameData& game, const Estimate& estimate) {
    std::vector<std::string> rows = Diagram(game, BoardSize, BoardSize);
    for (int32_t y = 1; y <= BoardSize; ++y)
        for (int32_t x = 1; x <= BoardSize; ++x) {
            char& ch = rows[y - 1][x - 1];
            if (ch != '.') ch = estimate.dead[x][y] ? static_cast<char>(std::tolower(ch)) : ch;
            else if (estimate.count.owner[x][y] != Empty) ch = estimate.count.owner[x][y] == Black ? 'b' : 'w';
        }
    return rows;
}

int32_t DeadStones(const GameData& game, const Estimate& estimate) {
    int32_t n = 0;
    for (int32_t x = 1; x <= BoardSize; ++x)
        for (int32_t y = 1; y <= BoardSize; ++y) n += game.Board[x][y] != Empty && estimate.dead[x][y];
    return n;
}

double Margin(const Count& count) { return count.total[Black] - count.total[White]; }

TEST(Estimate, AnOpenBoardWithMoyosHasNoDeadStonesAndEachSideItsFramework) {
    GameData game;
    // Black's framework along the top, White's along the bottom; the centre open. White to move.
    SetPosition(game, {
                          "...................",
                          "...................",
                          "...X...........X...",  // and Black's last stone between
                          "...................",
                          "...................",
                          "...................",
                          "...................",
                          "...................",
                          "...................",
                          "...................",
                          "...................",
                          "...................",
                          "...................",
                          "...................",
                          "...................",
                          "...O.....O.....O...",
                          "...................",
                          "...................",
                          "...................",
                      });
    NullObserver none;
    ASSERT_TRUE(Play(game, none, 10, 3, Black));
    const Estimate estimate = EstimateGame(game);
    const auto diagram = EstimateDiagram(game, estimate);
    EXPECT_EQ(DeadStones(game, estimate), 0) << ::testing::PrintToString(diagram);
    EXPECT_EQ(estimate.count.owner[4][1], Black) << ::testing::PrintToString(diagram);
    EXPECT_EQ(estimate.count.owner[10][19], White) << ::testing::PrintToString(diagram);
    EXPECT_EQ(estimate.count.owner[10][10], Empty) << "the centre is nobody's yet" << ::testing::PrintToString(diagram);
    // Even frameworks: the komi decides, give or take a few points.
    EXPECT_LT(std::abs(Margin(estimate.count) + DefaultKomi), 12) << estimate.count.Result() << ::testing::PrintToString(diagram);
    EXPECT_EQ(EstimateGame(game).count.owner, estimate.count.owner) << "the same position, another answer";
}

TEST(Estimate, SetupStonesAloneAreAFewFrameworksNotTheWholeBoard) {
    for (const int32_t stones : {4, 9}) {
        SCOPED_TRACE(stones);
        GameData game;
        ResetGame(game);
        PlaceHandicap(game, stones);
        const Estimate estimate = EstimateGame(game);
        const auto diagram = EstimateDiagram(game, estimate);
        EXPECT_EQ(DeadStones(game, estimate), 0) << ::testing::PrintToString(diagram);
        EXPECT_EQ(estimate.count.territory[White], 0) << ::testing::PrintToString(diagram);
        // Some ten points a stone, as GNU Go's estimate_score has it (B+39 and B+104): far from
        // the 360 of a board counted as Black's.
        EXPECT_GT(estimate.count.territory[Black], 6 * stones) << ::testing::PrintToString(diagram);
        EXPECT_LT(estimate.count.territory[Black], 16 * stones) << ::testing::PrintToString(diagram);
    }
}

// A black stone in atari, with a friend below to run to: the side to move decides. After White's
// atari Black runs and lives; after a black move elsewhere White takes it.
TEST(Estimate, StonesInAtariLiveWhenTheirSideIsToMoveAndDieWhenTheOpponentIs) {
    const struct {
        const char* name;
        PlayedMove last;
        bool dead;
    } cases[] = {
        {"Black to move after White's atari", {{11, 10}, White}, false},
        {"White to move after Black played elsewhere", {{3, 3}, Black}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        GameData game;
        SetPosition(game, {
                              "..O..",
                              c.last.colour == White ? ".OX.." : ".OXO.",  // White's atari the last stone
                              ".....",
                              ".....",
                              "..X..",
                          },
                          8, 9);
        NullObserver none;
        ASSERT_TRUE(Play(game, none, c.last.point.x, c.last.point.y, c.last.colour));
        const Estimate estimate = EstimateGame(game);
        const auto diagram = EstimateDiagram(game, estimate);
        EXPECT_EQ(estimate.dead[10][10], c.dead) << ::testing::PrintToString(diagram);
        EXPECT_FALSE(estimate.dead[10][13]) << ::testing::PrintToString(diagram);
    }
}

TEST(Estimate, ASettledPositionIsEstimatedAsItIsCountedAndAnInvaderInsideIsDead) {
    GameData game;
    ResetGame(game);
    NullObserver none;
    auto moves = SettledGame();
    moves.resize(moves.size() - 2);  // without the two passes
    for (const Move& m : moves) ASSERT_TRUE(Play(game, none, m.point.x, m.point.y, m.colour));
    const Estimate settled = EstimateGame(game);
    EXPECT_EQ(settled.count.territory[Black], SettledCount::blackTerritory);
    EXPECT_EQ(settled.count.territory[White], SettledCount::whiteTerritory);
    EXPECT_EQ(settled.count.Result(), SettledCount::result);
    // Black walls off its corner, White invades it: dead, a prisoner, and its point still Black's.
    // Black's nine wall stones stand on nine points of its territory.
    for (const Move& m : std::vector<Move>{{5, 1, Black}, {0, 0, White}, {5, 2, Black}, {0, 0, White},
                                           {5, 3, Black}, {0, 0, White}, {5, 4, Black}, {0, 0, White},
                                           {1, 5, Black}, {0, 0, White}, {2, 5, Black}, {0, 0, White},
                                           {3, 5, Black}, {0, 0, White}, {4, 5, Black}, {0, 0, White},
                                           {5, 5, Black}, {2, 2, White}})
        ASSERT_TRUE(Play(game, none, m.point.x, m.point.y, m.colour));
    const Estimate invaded = EstimateGame(game);
    const auto diagram = EstimateDiagram(game, invaded);
    EXPECT_TRUE(invaded.dead[2][2]) << ::testing::PrintToString(diagram);
    EXPECT_EQ(DeadStones(game, invaded), 1) << ::testing::PrintToString(diagram);
    EXPECT_EQ(invaded.count.owner[2][2], Black);
    EXPECT_EQ(invaded.count.territory[Black], SettledCount::blackTerritory - 9);
    EXPECT_EQ(invaded.count.prisoners[Black], SettledCount::blackPrisoners + 1);
}

}  // namespace
