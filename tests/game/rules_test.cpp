// The rules on small positions: captures, suicide, ko, range, and the order of view notifications.
#include <gtest/gtest.h>

#include "board_diagram.h"
#include "game.h"
#include "groups.h"

using namespace qxj;
using namespace qxj::test;

namespace {

struct RuleCase {
    const char* name;
    std::vector<std::string> before;
    int32_t x, y, colour;
    bool accepted;
    std::vector<std::string> after;
    std::vector<int32_t> appended;  // record entries 1.. after the move
    int32_t whiteCaptured;          // Hama[White] afterwards
};

// In the diagrams X is Black and O is White, x counts columns from the left and y counts rows from
// the top, both from 1. The record gets one point for each captured group, the one touching the
// played stone, in the order below, above, right, left. So five stones in one group give one point
// but raise Hama by 5, and a group touched from three sides is entered once, by the first side
// that reaches it.
const RuleCase kRuleCases[] = {
    {"occupied point",
     {"X...."},
     1, 1, White, false,
     {"X...."},
     {}, 0},
    {"one stone captured from above",
     {"OX...",
      ".....",
      "....."},
     1, 2, Black, true,
     {".X...",
      "X....",
      "....."},
     {1, 1, 1, 2, -1}, 1},
    {"four groups, capture points below, above, right, left",
     {".XOX.",
      "XO.OX",
      ".XOX.",
      "..X.."},
     3, 2, Black, true,
     {".X.X.",
      "X.X.X",
      ".X.X.",
      "..X.."},
     {3, 3, 3, 1, 4, 2, 2, 2, 3, 2, -1}, 4},
    {"five stones taken at their last liberty",
     {"OOOOO.X",
      "XXXXX.."},
     6, 1, Black, true,
     {".....XX",
      "XXXXX.."},
     {5, 1, 6, 1, -1}, 5},
    {"one group reached from three directions is captured once",
     {"XOOOX",
      "XO.OX",
      "XXXXX"},
     3, 2, Black, true,
     {"X...X",
      "X.X.X",
      "XXXXX"},
     {3, 1, 3, 2, -1}, 5},
    {"filling the own last liberty captures",
     {".OX..",
      "OX...",
      "X...."},
     1, 1, Black, true,
     {"X.X..",
      ".X...",
      "X...."},
     {1, 2, 2, 1, 1, 1, -1}, 2},
    {"suicide of a single stone",
     {".O...",
      "O....",
      "....."},
     1, 1, Black, false,
     {".O...",
      "O....",
      "....."},
     {}, 0},
    {"suicide joining own stones leaves them as they were",
     {"X.O..",
      "XO...",
      "O....",
      "....."},
     2, 1, Black, false,
     {"X.O..",
      "XO...",
      "O....",
      "....."},
     {}, 0},
};

std::vector<std::string> Calls(std::initializer_list<const char*> calls) { return {calls.begin(), calls.end()}; }

}  // namespace

TEST(Rules, CapturesSuicideAndOccupiedPoints) {
    for (const RuleCase& c : kRuleCases) {
        SCOPED_TRACE(c.name);
        GameData game;
        SetPosition(game, c.before);
        NullObserver view;
        EXPECT_EQ(PlayMove(game, view, c.x, c.y, c.colour), c.accepted);
        EXPECT_EQ(Diagram(game, static_cast<int32_t>(c.before[0].size()), static_cast<int32_t>(c.before.size())),
                  c.after);
        // A refused move must leave the record at length 0, which reads back as an empty list.
        EXPECT_EQ(RecordEntries(game, 1, game.RecordLength), c.appended);
        EXPECT_EQ(game.Hama[White], c.whiteCaptured);
        // Every capture in the table is made by Black, so no black stone may ever be counted.
        EXPECT_EQ(game.Hama[Black], 0);
        EXPECT_EQ(game.MoveRecord[0], -1);
    }
}

TEST(Rules, PointsOffTheBoardAndBadColoursAreRefusedWithoutTouchingAnything) {
    // A pass needs both coordinates 0, so 0 with 5 or 19 is a bad point, and 0,0 with colour 0 is
    // refused for its colour. The two extreme integers would overflow if a neighbour were worked
    // out before the range check.
    const struct {
        int32_t x, y, colour;
    } bad[] = {{0, 5, Black},  {5, 0, Black},  {20, 1, Black}, {1, 20, White}, {-1, -1, Black},
               {0, -1, White}, {-3, 4, Black}, {19, 0, White}, {4, 4, 0},      {4, 4, 3},
               {0, 0, 0},      {2147483647, 1, Black}, {1, -2147483647 - 1, White}};
    for (const auto& b : bad) {
        SCOPED_TRACE(testing::Message() << b.x << "," << b.y << " colour " << b.colour);
        GameData game;
        SetPosition(game, {"XO", "OX"});
        RecordingObserver view;
        const GameData before = game;
        EXPECT_FALSE(PlayMove(game, view, b.x, b.y, b.colour));
        EXPECT_EQ(game.Board, before.Board);
        EXPECT_EQ(game.RecordLength, 0);
        EXPECT_EQ(game.Hama, before.Hama);
        // The refusal comes before any search, unlike a refused suicide, which does reach the
        // view.
        EXPECT_TRUE(view.calls.empty());
    }
}

TEST(Rules, KoRetakeRefusedAtOnceAndAllowedOneMovePairLater) {
    GameData game;
    SetPosition(game, {".XO.",
                       "XO.O",
                       ".XO."});
    NullObserver view;
    // The new stone has white stones on all four sides and lives only because (2,2) is emptied, so
    // captures must be settled before its own liberties are looked at.
    ASSERT_TRUE(Play(game, view, 3, 2, Black));  // takes the white stone at (2,2)
    EXPECT_EQ(Diagram(game, 4, 3), (std::vector<std::string>{".XO.", "X.XO", ".XO."}));

    const GameData beforeRetake = game;
    // White's stone at (2,2) would take the single stone that has just taken one there.
    EXPECT_FALSE(Play(game, view, 2, 2, White));
    EXPECT_EQ(game.Board, beforeRetake.Board);
    EXPECT_EQ(game.RecordLength, beforeRetake.RecordLength);

    // One move by each side elsewhere changes the position, so the retake no longer brings back
    // the one before it.
    ASSERT_TRUE(Play(game, view, 10, 10, White));
    ASSERT_TRUE(Play(game, view, 10, 11, Black));
    ASSERT_TRUE(Play(game, view, 2, 2, White));  // the ko may be taken back now
    EXPECT_EQ(Diagram(game, 4, 3), (std::vector<std::string>{".XO.", "XO.O", ".XO."}));
    // The retake is itself a capture of one stone, so the ban now falls on Black at (3,2).
    EXPECT_FALSE(Play(game, view, 3, 2, Black));  // and it is Black's ko to wait for in turn
    EXPECT_EQ(game.Hama[Black], 1);
    EXPECT_EQ(game.Hama[White], 1);
}

TEST(Rules, RecaptureAfterTakingTwoStonesIsNoKo) {
    GameData game;
    SetPosition(game, {".OOX",
                       "OXX."});
    NullObserver view;
    ASSERT_TRUE(Play(game, view, 1, 1, Black));  // takes (2,1) and (3,1)
    // The point played is the last capture point, just as in a ko, but two stones were taken
    // there. Only one comes back, so (3,1) stays empty and the earlier position does not return; a
    // check of the point alone would wrongly refuse this.
    ASSERT_TRUE(Play(game, view, 2, 1, White));  // on the last capture point, takes (1,1) back
    EXPECT_EQ(Diagram(game, 4, 2), (std::vector<std::string>{".O.X", "OXX."}));
    EXPECT_EQ(RecordEntries(game, 1, game.RecordLength), (std::vector<int32_t>{2, 1, 1, 1, -1, 1, 1, 2, 1, -1}));
    EXPECT_EQ(game.Hama[White], 2);
    EXPECT_EQ(game.Hama[Black], 1);
}

TEST(Rules, ViewHearsEveryChangedPointInOrder) {
    struct Step {
        int32_t x, y, colour;
    };
    // P calls come from the search and from captures: each point a liberty search visits, each
    // point emptied, then the previous move's point. L comes last and names the stone played; a
    // pass has none. A point can repeat: (1,1) is heard once as captured and once as the previous
    // move, and a pass before the stone is heard as P 0,0. After a capture the own group is not
    // searched, so the played point appears only under L.
    const struct {
        const char* name;
        std::vector<std::string> position;
        std::vector<Step> before;  // moves played first, unobserved
        Step move;
        std::vector<std::string> calls;
    } cases[] = {
        {"first stone of the game", {}, {}, {4, 4, Black}, Calls({"P 4,4", "L 4,4"})},
        {"pass as the first move", {}, {}, {0, 0, Black}, {}},
        {"pass after a stone", {}, {{4, 4, Black}}, {0, 0, White}, Calls({"P 4,4"})},
        {"stone after a pass", {}, {{4, 4, Black}, {0, 0, White}}, {5, 5, Black}, Calls({"P 5,5", "P 0,0", "L 5,5"})},
        {"capture of the previous move's stone",
         {},
         {{2, 1, Black}, {1, 1, White}},
         {1, 2, Black},
         Calls({"P 1,1", "P 1,1", "L 1,2"})},
        {"living group reached from three directions, then the own group",
         {".OOO.",
          ".O.O.",
          "..X.."},
         {},
         {3, 2, Black},
         Calls({"P 3,1", "P 4,1", "P 4,2", "P 4,2", "P 2,2", "P 3,2", "P 3,3", "L 3,2"})},
        {"refused suicide: only the neighbours searched", {".O...", "O...."}, {}, {1, 1, Black},
         Calls({"P 1,2", "P 2,1"})},
        {"five stones taken: each emptied point once", {"OOOOO.X", "XXXXX.."}, {}, {6, 1, Black},
         Calls({"P 5,1", "P 4,1", "P 3,1", "P 2,1", "P 1,1", "L 6,1"})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        GameData game;
        SetPosition(game, c.position);
        NullObserver quiet;
        for (const Step& s : c.before) ASSERT_TRUE(Play(game, quiet, s.x, s.y, s.colour));
        RecordingObserver view;
        // The result is not checked, since one row is a refused suicide whose search is still
        // heard.
        PlayMove(game, view, c.move.x, c.move.y, c.move.colour);
        EXPECT_EQ(view.calls, c.calls);
    }
}

// The liberty search finds an empty point alive and the edge of the board dead, marking nothing.
TEST(Rules, LibertySearchOnAnEmptyPointAndOffTheBoard) {
    GameData game;
    SetPosition(game, {".X",
                       "X."});
    const auto before = game.Board;
    // For White, the neighbours of (1,1) are black stones or the edge, so the answer can only come
    // from the point itself being empty.
    for (int32_t colour : {Black, White}) {
        EXPECT_FALSE(GroupIsDead(game, 1, 1, colour));
        // A search stepping off the edge, as from (1,5) to (0,5), must get no liberty there; the
        // last point is outside in both directions.
        for (const auto& [x, y] : {std::pair{0, 5}, {5, 0}, {20, 1}, {1, 20}, {-1, -1}})
            EXPECT_TRUE(GroupIsDead(game, x, y, colour)) << x << "," << y;
    }
    EXPECT_EQ(game.Board, before);
}

// PlayMove on its own knows the ko from the game's line: no counter needs raising first.
TEST(Rules, PlayMoveAloneRefusesAnImmediateKoRetake) {
    GameData game;
    SetPosition(game, {".XO.",
                       "XO.O",
                       ".XO."});
    NullObserver view;
    ASSERT_TRUE(PlayMove(game, view, 3, 2, Black));
    const GameData beforeRetake = game;
    EXPECT_FALSE(PlayMove(game, view, 2, 2, White));
    EXPECT_EQ(game.Board, beforeRetake.Board);
    EXPECT_EQ(game.RecordLength, beforeRetake.RecordLength);
    // The accepted capture raised the counter by itself and the refused retake did not raise it
    // again.
    EXPECT_EQ(game.MovesPlayed, 1);
    ASSERT_TRUE(PlayMove(game, view, 10, 10, White));
    ASSERT_TRUE(PlayMove(game, view, 10, 11, Black));
    EXPECT_TRUE(PlayMove(game, view, 2, 2, White)) << "one move pair later the ko may be taken back";
}
