// Taking back the latest move: the game returns to exactly the game that never had it (board,
// prisoners, the record and its entries past the end, the ko that stood), and the view hears of
// every point changed back and of the last-move marker's return.
#include <gtest/gtest.h>

#include "board_diagram.h"
#include "game.h"
#include "moves.h"

using namespace qxj;
using namespace qxj::test;

namespace {

struct TakeBackCase {
    const char* name;
    std::vector<std::string> position;
    std::vector<Move> before;  // played first, each raising the move counter
    Move move;                 // played and taken back
    std::vector<std::string> calls;  // what the view hears of the take-back
    Move then;                 // played afterwards, on this game and on one that never had `move`
    bool thenAccepted;
    bool tightRecord = false;  // the record must grow for `move`
};

// A ko: Black at (3, 2) takes the white stone at (2, 2), White may not take back at once.
const std::vector<std::string> kKo = {".XO..",
                                      "XO.O.",
                                      ".XO.."};

const TakeBackCase kCases[] = {
    {"first stone", {}, {}, {4, 4, Black}, {"P 4,4"}, {4, 4, Black}, true},
    {"stone after a pass", {}, {{4, 4, Black}, {0, 0, White}}, {5, 5, Black}, {"P 5,5"}, {5, 5, Black}, true},
    {"pass after a stone: the marker returns", {}, {{4, 4, Black}}, {0, 0, White}, {"L 4,4"}, {0, 0, White}, true},
    {"pass after a pass", {}, {{0, 0, Black}}, {0, 0, White}, {}, {3, 3, White}, true},
    {"capturing the previous stone: it comes back with its marker",
     {".X...",
      "....."},
     {{1, 1, White}}, {1, 2, Black}, {"P 1,1", "P 1,2", "L 1,1"}, {1, 2, Black}, true},
    {"four groups: every stone back, column by column, and the prisoners",
     {".XOX.",
      "XO.OX",
      ".XOX.",
      "..X.."},
     {}, {3, 2, Black}, {"P 2,2", "P 3,1", "P 3,2", "P 3,3", "P 4,2"}, {3, 2, Black}, true},
    {"a ko capture taken back: the stone taken is there again", kKo, {}, {3, 2, Black}, {"P 2,2", "P 3,2"},
     {2, 2, White}, false},
    {"a move after a ko capture taken back: the retake is still refused", kKo, {{3, 2, Black}}, {10, 10, White},
     {"P 10,10", "L 3,2"}, {2, 2, White}, false},
    {"a move where the record grows: it shrinks back", {}, {{4, 4, Black}, {16, 16, White}}, {10, 10, Black},
     {"P 10,10", "L 16,16"}, {10, 10, Black}, true, true},
};

void PrintTo(const TakeBackCase& c, std::ostream* out) { *out << c.name; }

class TakeBackMove : public testing::TestWithParam<TakeBackCase> {};

// The game after `before`, its record filled past the end as an earlier, longer game leaves it.
GameData Prepared(const TakeBackCase& c) {
    GameData game;
    SetPosition(game, c.position);
    NullObserver quiet;
    for (const Move& m : c.before) EXPECT_TRUE(Play(game, quiet, m.point.x, m.point.y, m.colour)) << m.point.x << "," << m.point.y;
    if (c.tightRecord) game.MoveRecord.resize(static_cast<size_t>(game.RecordLength) + 2);
    for (size_t i = static_cast<size_t>(game.RecordLength) + 1; i < game.MoveRecord.size() && i < 60; ++i)
        game.MoveRecord[i] = 77;
    return game;
}

void ExpectSameGame(const GameData& a, const GameData& b) {
    EXPECT_EQ(Diagram(a, BoardSize, BoardSize), Diagram(b, BoardSize, BoardSize));
    EXPECT_EQ(a.RecordLength, b.RecordLength);
    EXPECT_EQ(a.MoveRecord, b.MoveRecord);
    EXPECT_EQ(a.Hama, b.Hama);
    EXPECT_EQ(a.MovesPlayed, b.MovesPlayed);
}

TEST_P(TakeBackMove, LeavesTheGameThatNeverHadIt) {
    const TakeBackCase& c = GetParam();
    GameData game = Prepared(c);
    GameData never = Prepared(c);

    NullObserver quiet;
    ASSERT_TRUE(PlayMove(game, quiet, c.move.point, c.move.colour));
    if (c.tightRecord) {
        ASSERT_GT(game.MoveRecord.size(), never.MoveRecord.size());
    }
    RecordingObserver view;
    EXPECT_EQ(TakeBack(game, view), 1);

    EXPECT_EQ(view.calls, c.calls);
    ExpectSameGame(game, never);

    // The game goes on as the one that never had the move would: the same answer, the same game.
    NullObserver quietToo;
    EXPECT_EQ(Play(game, quiet, c.then.point.x, c.then.point.y, c.then.colour), c.thenAccepted);
    EXPECT_EQ(Play(never, quietToo, c.then.point.x, c.then.point.y, c.then.colour), c.thenAccepted);
    ExpectSameGame(game, never);
}

INSTANTIATE_TEST_SUITE_P(Rules, TakeBackMove, testing::ValuesIn(kCases), [](const auto& info) {
    std::string name = info.param.name;
    for (char& ch : name)
        if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
    return name;
});

// A refused move leaves the line, and so what a take-back takes, as it was, and a take-back with
// nothing to take takes nothing back.
TEST(Rules, RefusedMoveLeavesTheUndoAlone) {
    GameData game;
    SetPosition(game, {"X"});
    NullObserver quiet;
    ASSERT_TRUE(Play(game, quiet, 2, 2, White));
    const GameData before = game;
    EXPECT_FALSE(PlayMove(game, quiet, Point{1, 1}, White));
    RecordingObserver view;
    EXPECT_EQ(TakeBack(game, view, 0), 0);
    EXPECT_TRUE(view.calls.empty());
    ExpectSameGame(game, before);
    EXPECT_EQ(TakeBack(game, view), 1);
    EXPECT_EQ(view.calls, (std::vector<std::string>{"P 2,2"})) << "the move before the refused one goes";
    view.calls.clear();
    EXPECT_EQ(TakeBack(game, view), 0);
    EXPECT_TRUE(view.calls.empty());
    EXPECT_EQ(Diagram(game, 2, 2), (std::vector<std::string>{"X.", ".."}));
}

}  // namespace
