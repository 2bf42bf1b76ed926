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
    // Nine points of eye space, two of them Black's stones: more than the reading once took, and
    // random play lets White live. GNU Go's dragon_status: dead; owl_attack 1 at A18, owl_defend 0.
    {"a nine-point space holding two black stones, dead whoever moves first",
     {"XX..X..............",
      "..o.X..............",
      ".oo.X..............",
      "XXXXX.............."}},
    // Eleven points, two of them Black's. GNU Go's dragon_status: critical; owl_attack 1 and
    // owl_defend 1, both at B19.
    {"an eleven-point space holding two black stones, unsettled",
     {"..X..X.............",
      ".www.X.............",
      ".w.X.X.............",
      "XXXXXX............."}},
    // Ten points of eye space, two of them Black's stones. GNU
    // Go's dragon_status: critical; owl_attack 1 at C18, owl_defend 1 at C18.
    {"a ten-point space holding two black stones, unsettled",
     {".....wX............",
      ".X.X.wX............",
      "wwwwwwX............",
      "XXXXXXX............"}},
    // GNU Go's dragon_status: critical (owl_attack 1 at D19, owl_defend 2 at B18, a ko); but after
    // Black's D19 GNU Go playing both sides ends in a seki, no stone dead by its final_status_list.
    // Read out, White lives whoever moves first: the seki.
    {"a ten-point space holding two black stones, a seki when Black moves first",
     {".X...OX............",
      "...X.OX............",
      "OOOOOOX............",
      "XXXXXXX............"}},
    // Fifteen points, two of them Black's, and no liberty outside: Black lives inside. GNU Go's
    // dragon_status: dead; owl_attack 1 at D18, owl_defend 0.
    {"a fifteen-point space where the two black stones live",
     {"...X.oX............",
      ".X...oX............",
      ".....oX............",
      "ooooooX............",
      "XXXXXXX............"}},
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

// Presses after the end, each on the marks the one before left. A press takes one chain, the same
// both ways: a second press on it undoes the first, and chains that only touch it diagonally (the
// three of the false-eye group) or share its region (the lone stone) stay as they were. A pressed
// chain is settled: no longer unsettled, whichever way it went. In the diagrams 'x'/'o' are dead
// stones, 'b'/'w' dead stones that are unsettled.
struct Press {
    const char* what;
    Point at;
    std::vector<std::string> after;  // rows 1..8 of the split board
    const char* result;
};

// The board letters of a toggle diagram, with the dead and the unsettled stones it marks.
struct Marked {
    std::vector<std::string> rows;
    DeadMarks unsettled{};
};

Marked ReadMarked(const std::vector<std::string>& rows) {
    Marked m{rows};
    for (size_t r = 0; r < rows.size(); ++r)
        for (size_t c = 0; c < rows[r].size(); ++c) {
            char& ch = m.rows[r][c];
            m.unsettled[c + 1][r + 1] = ch == 'b' || ch == 'w';
            if (ch == 'b') ch = 'x';
            if (ch == 'w') ch = 'o';
        }
    return m;
}

std::vector<std::string> MarkedDiagram(const GameData& game, const DeadMarks& dead, const DeadMarks& unsettled) {
    std::vector<std::string> rows = DeadDiagram(game, dead);
    for (int32_t y = 1; y <= BoardSize; ++y)
        for (int32_t x = 1; x <= BoardSize; ++x)
            if (unsettled[x][y]) rows[y - 1][x - 1] = rows[y - 1][x - 1] == 'x' ? 'b' : rows[y - 1][x - 1] == 'o' ? 'w' : '!';
    return rows;
}

TEST(ScoreToggle, APressTogglesOneChainBothWays) {
    const std::vector<std::string> start = {
        "...................",
        "...................",
        ".XXXXXX............",
        ".XooXwwX...........",
        ".Xo.o.wX.....o.....",
        ".XooXwwX...........",
        ".XXXXXXX...........",
        "..................."};
    const Press presses[] = {
        {"a dead chain comes back alone, not the chains that touch it diagonally", {5, 5},
         {"...................",
          "...................",
          ".XXXXXX............",
          ".XooXwwX...........",
          ".Xo.O.wX.....o.....",
          ".XooXwwX...........",
          ".XXXXXXX...........",
          "..................."},
         "W+9.5"},
        {"the same press takes it back", {5, 5}, start, "B+4.5"},
        {"an unsettled chain comes back alive and settled", {6, 4},
         {"...................",
          "...................",
          ".XXXXXX............",
          ".XooXOOX...........",
          ".Xo.o.OX.....o.....",
          ".XooXOOX...........",
          ".XXXXXXX...........",
          "..................."},
         "W+13.5"},
        {"pressed again it dies, settled by the player", {7, 6},
         {"...................",
          "...................",
          ".XXXXXX............",
          ".XooXooX...........",
          ".Xo.o.oX.....o.....",
          ".XooXooX...........",
          ".XXXXXXX...........",
          "..................."},
         "B+4.5"},
        {"the lone stone comes back alone", {14, 5},
         {"...................",
          "...................",
          ".XXXXXX............",
          ".XooXooX...........",
          ".Xo.o.oX.....O.....",
          ".XooXooX...........",
          ".XXXXXXX...........",
          "..................."},
         "W+133.5"},
        {"an empty point changes nothing", {4, 5},
         {"...................",
          "...................",
          ".XXXXXX............",
          ".XooXooX...........",
          ".Xo.o.oX.....O.....",
          ".XooXooX...........",
          ".XXXXXXX...........",
          "..................."},
         "W+133.5"},
        {"a living black chain dies alone", {2, 3},
         {"...................",
          "...................",
          ".xxxxxx............",
          ".xooxoox...........",
          ".xo.o.ox.....O.....",
          ".xooxoox...........",
          ".xxxxxxx...........",
          "..................."},
         "W+167.5"},
        {"and comes back alone", {8, 7},
         {"...................",
          "...................",
          ".XXXXXX............",
          ".XooXooX...........",
          ".Xo.o.oX.....O.....",
          ".XooXooX...........",
          ".XXXXXXX...........",
          "..................."},
         "W+133.5"},
    };
    GameData game;
    ResetGame(game);
    SetScoredPosition(game, {std::string(BoardSize, 'X'), std::string(BoardSize, 'O')}, 1, 10);
    const Marked first = ReadMarked(start);
    DeadMarks dead = SetScoredPosition(game, first.rows);
    DeadMarks unsettled = first.unsettled;
    for (const Press& press : presses) {
        SCOPED_TRACE(press.what);
        ToggleDeadGroup(game.Board, dead, press.at, &unsettled);
        GameData want = game;
        const Marked wanted = ReadMarked(press.after);
        const DeadMarks wantedDead = SetScoredPosition(want, wanted.rows);
        EXPECT_EQ(MarkedDiagram(game, dead, unsettled), MarkedDiagram(want, wantedDead, wanted.unsettled));
        EXPECT_EQ(CountPosition(game.Board, game.Hama, dead).Result(), press.result);
    }
}

}  // namespace
