// The game's history beside the move record: each move with its colour, the setup, who moves first,
// the passes in a row; tied one for one to the record's moves through play and take-back.
#include <gtest/gtest.h>

#include "board_diagram.h"
#include "game.h"
#include "moves.h"
#include "random_game.h"

using namespace qxj;
using namespace qxj::test;

namespace {

// The history's moves as the tests' moves.
std::vector<Move> HistoryMoves(const GameData& game) {
    // Passes are copied along with stones, in playing order, so the result compares element for
    // element with the list a random game reports as played.
    std::vector<Move> moves;
    for (const PlayedMove& m : HistoryOf(game).moves) moves.push_back({m.point.x, m.point.y, m.colour});
    return moves;
}

// The same moves are reached by three routes for each seed: the history, the record reader, and a
// bare reading of the record's entries by index. A disagreement in the ASSERT lines ends the test
// at that seed.
TEST(History, KeepsToTheRecordThroughLongGamesAndTakeBacks) {
    for (uint32_t seed = 1; seed <= 20; ++seed) {
        SCOPED_TRACE(seed);
        GameData game;
        NullObserver view;
        const RandomGame g = PlayRandomGame(game, view, seed, 400);
        // An even game from Black: the record's parity and the history give the same colours.
        ASSERT_EQ(HistoryMoves(game), g.played);
        ASSERT_EQ(RecordMoves(game), g.played);
        // A move ends in a -1 with its x and y just before it, so the earliest end is index 3. A
        // move appends three entries plus two for each group captured, an odd number either way,
        // so the ends alternate between odd and even: Black's first at 3, White's at 6, or at 8 if
        // it captured one group. Colour by parity therefore holds only while Black starts and the
        // sides alternate.
        std::vector<Move> byParity;
        for (int32_t k = 3; k <= game.RecordLength; ++k)
            if (game.MoveRecord[k] == -1) byParity.push_back({game.MoveRecord[k - 2], game.MoveRecord[k - 1], k % 2 ? Black : White});
        ASSERT_EQ(byParity, g.played);
        EXPECT_EQ(game.MovesPlayed, static_cast<int32_t>(HistoryOf(game).moves.size()));
        EXPECT_EQ(SideToMove(game), g.played.size() % 2 ? White : Black);

        // A move and its take-back leave record, history and counters as they were.
        const GameData before = game;
        std::mt19937 rng(seed);
        game.MyColor = SideToMove(game);
        const auto point = RandomLegalPoint(game, rng);
        // With no legal point left the side passes instead, so there is a move to take back for
        // every seed.
        ASSERT_TRUE(AcceptMove(game, view, point.value_or(PassPoint), SideToMove(game)));
        EXPECT_EQ(HistoryOf(game).moves.size(), HistoryOf(before).moves.size() + 1);
        TakeBack(game, view);
        EXPECT_EQ(HistoryOf(game), HistoryOf(before));
        EXPECT_EQ(game.RecordLength, before.RecordLength);
        EXPECT_EQ(game.MovesPlayed, before.MovesPlayed);
        EXPECT_EQ(game.PassCount, before.PassCount);
    }
}

struct Sequence {
    const char* name;
    GameHistory start;               // setup, handicap, who moves first
    // Played through the rules in this order, with 0,0 as a pass.
    std::vector<Move> moves;
    std::vector<std::string> corner;  // the top-left 4 x 3 after the moves
    std::vector<int32_t> colours;     // of the record's moves, as the record reader and writer see them
    int32_t toMove;
    int32_t passes;
};

// White is named outright as the first side; without a handicap nothing else would say so.
const GameHistory WhiteFirst{{{{1, 1}, Black}}, 0, DefaultKomi, White, {}};
// The first side is left at 0 here, and the rows using this start expect White to move because of
// the handicap.
const GameHistory Handicap2{{{{4, 16}, Black}, {{16, 4}, Black}}, 2, 0.5, 0, {}};  // column by column

// The rows starting with White are those where index parity misleads: their first move ends at
// index 3, which parity would give to Black, so the right colour can only come from the history.
const Sequence Sequences[] = {
    {"an even game from Black", {}, {{2, 1, Black}, {3, 1, White}},
     {".XO.", "....", "...."}, {Black, White}, Black, 0},
    {"a setup stone and White first: each move keeps its colour", WhiteFirst, {{2, 1, White}, {3, 1, Black}},
     {"XOX.", "....", "...."}, {White, Black}, White, 0},
    {"a handicap: White first, nothing played", Handicap2, {}, {"....", "....", "...."}, {}, White, 0},
    {"a handicap and a move", Handicap2, {{1, 2, White}}, {"....", "O...", "...."}, {White}, Black, 0},
    {"White takes the setup stone", WhiteFirst, {{2, 1, White}, {0, 0, Black}, {1, 2, White}},
     {".O..", "O...", "...."}, {White, Black, White}, Black, 0},
    {"two passes after a stone", {}, {{2, 2, Black}, {0, 0, White}, {0, 0, Black}},
     {"....", ".X..", "...."}, {Black, White, Black}, White, 2},
    {"a pass, a stone, a pass", WhiteFirst, {{0, 0, White}, {2, 2, Black}, {0, 0, White}},
     {"X...", ".X..", "...."}, {White, Black, White}, Black, 1},
};

TEST(History, ColoursSideToMoveAndPassesFromTheHistory) {
    for (const Sequence& c : Sequences) {
        SCOPED_TRACE(c.name);
        GameData game;
        BeginGame(game, c.start);
        NullObserver view;
        for (const Move& m : c.moves) ASSERT_TRUE(AcceptMove(game, view, m.point, m.colour)) << m.point.x << "," << m.point.y;
        EXPECT_EQ(Diagram(game, 4, 3), c.corner);
        std::vector<int32_t> colours;
        for (const RecordedMove& m : RecordedMoves(game)) colours.push_back(m.colour);
        EXPECT_EQ(colours, c.colours);
        // A row without moves has no last move to look at.
        if (!c.moves.empty()) {
            EXPECT_EQ(LastMove(game)->colour, c.moves.back().colour);
        }
        EXPECT_EQ(SideToMove(game), c.toMove);
        // Only passes at the end of the line count: pass, stone, pass gives 1, since the stone
        // sets the count back.
        EXPECT_EQ(game.PassCount, c.passes);
        EXPECT_EQ(game.MovesPlayed, static_cast<int32_t>(c.moves.size()));
        EXPECT_EQ(HistoryOf(game).setup, c.start.setup);
        EXPECT_EQ(HistoryOf(game).komi, c.start.komi);
    }
}

TEST(History, ResetGameForgetsItAndBeginGameLeavesOutWhatIsNoStone) {
    GameData game;
    NullObserver view;
    // Three of the five setup stones must be dropped: two lie off the board, at x 0 and x 20, and
    // one has colour 3. The first side is 0, so White's turn below follows from the handicap of 3.
    BeginGame(game, {{{{1, 1}, Black}, {{0, 5}, White}, {{20, 1}, White}, {{2, 2}, 3}, {{3, 3}, White}}, 3, 6.5, 0, {{{4, 4}, Black}}});
    EXPECT_EQ(HistoryOf(game).setup, (std::vector<SetupStone>{{{1, 1}, Black}, {{3, 3}, White}}));
    EXPECT_TRUE(HistoryOf(game).moves.empty()) << "moves are played, not copied";
    EXPECT_EQ(Diagram(game, 4, 4), (std::vector<std::string>{"X...", "....", "..O.", "...."}));
    EXPECT_EQ(SideToMove(game), White);
    // With a move played, the reset has moves as well as setup, handicap and komi to clear.
    ASSERT_TRUE(AcceptMove(game, view, Point{5, 5}, White));
    ResetGame(game);
    EXPECT_EQ(HistoryOf(game), GameHistory{});
    EXPECT_EQ(SideToMove(game), Black);
    EXPECT_EQ(HistoryOf(game).komi, DefaultKomi);
}

}  // namespace
