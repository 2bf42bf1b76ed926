// The count on whole boards: which stones it finds dead, whose the empty points are, who won.
// Most positions are drawn over a board split in two: Black's side rows 1..9 above a black wall on
// row 10, White's below a white wall on row 11 (171 and 152 points of territory, B+13.5).
#include <gtest/gtest.h>

#include "board_diagram.h"
#include "score.h"

using namespace qxj;
using namespace qxj::test;

namespace {

struct ScoreCase {
    const char* name;
    bool split;                     // drawn over the split board
    std::vector<std::string> rows;  // from row 1; 'x'/'o' the stones that are dead
    int32_t blackTerritory, whiteTerritory;
    const char* result;
    std::vector<Point> nobody;      // empty points that must count for nobody
};

const ScoreCase kScoreCases[] = {
    {"empty board", false, {}, 0, 0, "W+5.5", {{1, 1}, {10, 10}}},
    {"a board of one colour", false,
     {"...................",
      "...................",
      "...................",
      "...X...............",
      "...................",
      "...................",
      "...................",
      "...................",
      "...................",
      ".........X........."},
     359, 0, "B+353.5", {}},
    {"the split board", true, {}, 171, 152, "B+13.5", {}},
    {"a dead group inside territory", true,
     {".........X.........",
      ".........X.........",
      ".........X.........",
      "...ooo...X.........",
      "...o.....X.........",
      ".........X.........",
      ".........X.........",
      ".........X.........",
      ".........X........."},
     171 - 9, 152, "B+8.5", {}},
    {"a large dead group with a two-point eye", true,
     {"...................",
      "..XXXXXXXX.........",
      "..XooooooX.........",
      "..Xo..oooX.........",
      "..XooooooX.........",
      "..XXXXXXXX........."},
     171 - 22, 152, "B+7.5", {}},
    {"false eyes", true,
     {"...................",
      "...................",
      ".XXXXXX............",
      ".XooXooX...........",
      ".Xo.o.oX...........",
      ".XooXooX...........",
      ".XXXXXXX..........."},
     171 - 21, 152, "B+3.5", {}},
    // Whoever fills a shared liberty is taken; Black's five stones would leave White a straight
    // five along the edge. (With four black stones in a block inside, Black's sacrifice of five
    // would leave a bulky five and kill: that is no seki.)
    {"seki without eyes", true,
     {".XXXX.OX...........",
      "OOOOOOOX...........",
      "XXXXXXXX..........."},
     171 - 24, 152, "W+10.5", {{1, 1}, {6, 1}}},
    {"seki with an eye each", true,
     {".X.O.OX............",
      "XXOOOOX............",
      "OOOXXXX............",
      "XXXX..............."},
     171 - 25, 152, "W+11.5", {{1, 1}, {3, 1}, {5, 1}}},
    {"a dead stone in the eye of a group in seki", true,
     {"o.X.O.OX...........",
      "XXXOOOOX...........",
      "OOOOXXXX...........",
      "XXXX..............."},
     171 - 28, 152, "W+13.5", {{1, 1}, {2, 1}, {4, 1}, {6, 1}}},
};

void PrintTo(const ScoreCase& c, std::ostream* out) { *out << c.name; }

class ScoreDiagrams : public ::testing::TestWithParam<ScoreCase> {};

GameData Position(const ScoreCase& c, DeadMarks& dead) {
    GameData game;
    ResetGame(game);
    if (c.split)
        SetScoredPosition(game, {std::string(BoardSize, 'X'), std::string(BoardSize, 'O')}, 1, 10);
    dead = SetScoredPosition(game, c.rows);
    return game;
}

std::vector<std::string> DeadDiagram(const GameData& game, const DeadMarks& dead) {
    std::vector<std::string> rows = Diagram(game, BoardSize, BoardSize);
    for (int32_t y = 1; y <= BoardSize; ++y)
        for (int32_t x = 1; x <= BoardSize; ++x)
            if (dead[x][y]) rows[y - 1][x - 1] = static_cast<char>(std::tolower(rows[y - 1][x - 1]));
    return rows;
}

TEST_P(ScoreDiagrams, FindsTheDeadAndCounts) {
    const ScoreCase& c = GetParam();
    DeadMarks expected;
    const GameData game = Position(c, expected);
    for (const int32_t toMove : {Black, White}) {
        const DeadMarks found = FindDeadStones(game.Board, toMove);
        EXPECT_EQ(DeadDiagram(game, found), DeadDiagram(game, expected)) << (toMove == Black ? "Black" : "White")
                                                                           << " to move";
        EXPECT_EQ(found, FindDeadStones(game.Board, toMove)) << "the same position, another answer";
    }
    const Count count = CountPosition(game.Board, game.Hama, expected);
    EXPECT_EQ(count.territory[Black], c.blackTerritory);
    EXPECT_EQ(count.territory[White], c.whiteTerritory);
    EXPECT_EQ(count.Result(), c.result);
    for (const Point p : c.nobody) EXPECT_EQ(count.owner[p.x][p.y], Empty) << p.x << "," << p.y;
}

INSTANTIATE_TEST_SUITE_P(Positions, ScoreDiagrams, ::testing::ValuesIn(kScoreCases),
                         [](const auto& info) {
                             std::string name = info.param.name;
                             for (char& ch : name)
                                 if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
                             return name;
                         });

// What two passes leave to be settled by the rules: a group that lives only when its own side moves
// first is dead, since the opponent may move first, and named unsettled; a seki, a group that can
// never be captured and a group dead whoever moves first are not. Drawn over the split board:
// 'x'/'o' stones dead whoever moves first, 'b'/'w' stones dead and unsettled.
struct UnsettledCase {
    const char* name;
    std::vector<std::string> rows;
};

const UnsettledCase kUnsettledCases[] = {
    // GNU Go's dragon_status: critical, Black kills at B18 and White lives at B19.
    {"a rectangular six in the corner, no outside liberty",
     {"...wX..............",
      "...wX..............",
      "wwwwX..............",
      "XXXXX.............."}},
    {"a straight three on the edge",
     {"...wX..............",
      "wwwwX..............",
      "XXXXX.............."}},
    {"a bulky five inside black's side",
     {"...................",
      "..XXXXX............",
      ".XXwwwXX...........",
      ".Xww..wX...........",
      ".Xw...wX...........",
      ".XwwwwwX...........",
      ".XXXXXXX..........."}},
    {"seki without eyes",
     {".XXXX.OX...........",
      "OOOOOOOX...........",
      "XXXXXXXX..........."}},
    {"a seki that a sacrifice breaks: the outer group dies whoever moves first",
     {"oX.oX..............",
      "oX.oX..............",
      "oXXoX..............",
      "ooooX..............",
      "XXXXX.............."}},
    {"two eyes that can never be captured",
     {".O.OX..............",
      "OOOOX..............",
      "XXXXX.............."}},
    {"a two-point eye in the corner, dead whoever moves first",
     {"..oX...............",
      "oooX...............",
      "XXXX..............."}},
    {"a black group shut in White's side",
     {"...................",
      "...................",
      "...................",
      "...................",
      "...................",
      "...................",
      "...................",
      "...................",
      "...................",
      "XXXXXXXXXXXXXXXXXXX",
      "OOOOOOOOOOOOOOOOOOO",
      "...................",
      "...................",
      "...................",
      "...................",
      "..............OOOOO",
      "..............Obbbb",
      "..............Ob...",
      "..............Obb.."}},
};

void PrintTo(const UnsettledCase& c, std::ostream* out) { *out << c.name; }

class UnsettledGroups : public ::testing::TestWithParam<UnsettledCase> {};

TEST_P(UnsettledGroups, AreDeadByTheRulesAndNamed) {
    const UnsettledCase& c = GetParam();
    GameData game;
    ResetGame(game);
    SetScoredPosition(game, {std::string(BoardSize, 'X'), std::string(BoardSize, 'O')}, 1, 10);
    std::vector<std::string> rows = c.rows;
    DeadMarks expectedUnsettled{};
    for (size_t r = 0; r < rows.size(); ++r)
        for (size_t i = 0; i < rows[r].size(); ++i) {
            char& ch = rows[r][i];
            if (ch != 'b' && ch != 'w') continue;
            expectedUnsettled[i + 1][r + 1] = true;
            ch = ch == 'b' ? 'x' : 'o';
        }
    const DeadMarks expectedDead = SetScoredPosition(game, rows);
    for (const int32_t toMove : {Black, White}) {
        DeadMarks unsettled;
        const DeadMarks dead = FindDeadStones(game.Board, toMove, &unsettled);
        const char* mover = toMove == Black ? "Black to move" : "White to move";
        EXPECT_EQ(DeadDiagram(game, dead), DeadDiagram(game, expectedDead)) << mover;
        EXPECT_EQ(DeadDiagram(game, unsettled), DeadDiagram(game, expectedUnsettled)) << mover << ": unsettled";
    }
}

INSTANTIATE_TEST_SUITE_P(Positions, UnsettledGroups, ::testing::ValuesIn(kUnsettledCases),
                         [](const auto& info) {
                             std::string name = info.param.name;
                             for (char& ch : name)
                                 if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
                             return name;
                         });

// Presses after the end, each on the marks the one before left: a dead group comes back to life
// with the dead stones of its colour in the same region (here the three chains of the false-eye
// group, not the lone stone outside its enclosure); a living group dies alone.
struct Press {
    const char* what;
    Point at;
    std::vector<std::string> after;  // rows 1..8 of the split board, 'x'/'o' dead
    const char* result;
};

TEST(ScoreToggle, PressesToggleGroupsAsGoGuiDoes) {
    const std::vector<std::string> start = {
        "...................",
        "...................",
        ".XXXXXX............",
        ".XooXooX...........",
        ".Xo.o.oX.....o.....",
        ".XooXooX...........",
        ".XXXXXXX...........",
        "..................."};
    const Press presses[] = {
        {"a dead chain back to life brings the region's others", {3, 4},
         {"...................",
          "...................",
          ".XXXXXX............",
          ".XOOXOOX...........",
          ".XO.O.OX.....o.....",
          ".XOOXOOX...........",
          ".XXXXXXX...........",
          "..................."},
         "W+21.5"},
        {"a living chain dies alone", {3, 4},
         {"...................",
          "...................",
          ".XXXXXX............",
          ".XooXOOX...........",
          ".Xo.O.OX.....o.....",
          ".XooXOOX...........",
          ".XXXXXXX...........",
          "..................."},
         "W+15.5"},
        {"an empty point changes nothing", {4, 5},
         {"...................",
          "...................",
          ".XXXXXX............",
          ".XooXOOX...........",
          ".Xo.O.OX.....o.....",
          ".XooXOOX...........",
          ".XXXXXXX...........",
          "..................."},
         "W+15.5"},
        {"the lone stone comes back alone", {14, 5},
         {"...................",
          "...................",
          ".XXXXXX............",
          ".XooXOOX...........",
          ".Xo.O.OX.....O.....",
          ".XooXOOX...........",
          ".XXXXXXX...........",
          "..................."},
         "W+153.5"},
        {"a black chain dies alone", {2, 3},
         {"...................",
          "...................",
          ".xxxxxx............",
          ".xooxOOx...........",
          ".xo.O.Ox.....O.....",
          ".xooxOOx...........",
          ".xxxxxxx...........",
          "..................."},
         "W+173.5"},
    };
    GameData game;
    ResetGame(game);
    SetScoredPosition(game, {std::string(BoardSize, 'X'), std::string(BoardSize, 'O')}, 1, 10);
    DeadMarks dead = SetScoredPosition(game, start);
    for (const Press& press : presses) {
        ToggleDeadGroup(game.Board, dead, press.at);
        GameData want = game;
        const DeadMarks wanted = SetScoredPosition(want, press.after);
        EXPECT_EQ(DeadDiagram(game, dead), DeadDiagram(want, wanted)) << press.what;
        EXPECT_EQ(CountPosition(game.Board, game.Hama, dead).Result(), press.result) << press.what;
    }
}

}  // namespace
