// A local move whose send fails is taken back: position, record, prisoners and picture return to
// what they were, and the same move can then be sent again.
#include <gtest/gtest.h>

#include "match_rig.h"

using namespace qxj;
using namespace qxj::test;

namespace {

struct TakeBackCase {
    const char* name;
    int32_t myColor;
    std::vector<Point> before;  // alternating from Black; the local colour is then to move
    Point move;                 // (0, 0): Pass
    std::vector<std::string> redraws;
};

const TakeBackCase kTakeBackCases[] = {
    {"FirstStone", Black, {}, {4, 4}, {"P 4,4"}},
    {"StoneAfterPass", Black, {{4, 4}, {0, 0}}, {5, 5}, {"P 5,5"}},
    {"StoneCapturingThePreviousStone", Black, {{2, 1}, {1, 1}}, {1, 2}, {"P 1,1", "P 1,2", "L 1,1"}},
    {"StoneCapturingTwoGroups", Black, {{1, 2}, {1, 1}, {4, 1}, {3, 1}, {3, 2}, {10, 10}}, {2, 1},
     {"P 1,1", "P 2,1", "P 3,1", "L 10,10"}},
    {"WhiteCapturingAGroupWithThePreviousStone", White, {{1, 1}, {3, 1}, {10, 10}, {2, 2}, {2, 1}}, {1, 2},
     {"P 1,1", "P 1,2", "P 2,1", "L 2,1"}},
    {"PassAfterStone", Black, {{4, 4}, {10, 10}}, {0, 0}, {"L 10,10"}},
    {"PassAfterPass", White, {{4, 4}, {0, 0}, {0, 0}, {16, 16}, {0, 0}}, {0, 0}, {}},
};

class TakeBack : public testing::TestWithParam<TakeBackCase> {};

// The local move: Pass for (0, 0), else a press on the point.
void PlayLocal(Rig& rig, Point p) { rig.Do(p == Point{0, 0} ? Event::Pass : Event::Press, p); }

TEST_P(TakeBack, RestoresEverythingAndAllowsTheRetry) {
    const TakeBackCase& c = GetParam();
    // The same move sent at the first try, for comparison.
    Rig reference(c.myColor);
    reference.Replay(c.before);
    reference.game.GameState = MyTurn;
    PlayLocal(reference, c.move);

    Rig rig(c.myColor);
    rig.Replay(c.before);
    rig.game.GameState = MyTurn;
    rig.match.StartClocks();
    // Entries past the record's end, as an earlier longer game leaves them.
    for (int32_t i = rig.game.RecordLength + 1; i < rig.game.RecordLength + 30; ++i) rig.game.MoveRecord[i] = 77;
    const GameData before = rig.game;
    const auto screenBefore = rig.view.screen;
    bool restoredBeforeMessage = false;
    rig.window.onMessage = [&] {
        restoredBeforeMessage = rig.game.Board == before.Board && rig.game.RecordLength == before.RecordLength &&
                                rig.view.screen == screenBefore;
    };
    Script::Get().sends = {QXJCOM_FAILED};

    PlayLocal(rig, c.move);

    EXPECT_TRUE(restoredBeforeMessage);
    EXPECT_EQ(rig.view.screen, screenBefore);
    // The move's own notifications, then the redraws of the take-back.
    std::vector<std::string> expected = reference.view.calls;
    expected.insert(expected.end(), c.redraws.begin(), c.redraws.end());
    EXPECT_EQ(rig.view.calls, expected);
    EXPECT_EQ(rig.game.Board, before.Board);
    EXPECT_EQ(rig.game.RecordLength, before.RecordLength);
    EXPECT_EQ(rig.game.MoveRecord, before.MoveRecord);
    EXPECT_EQ(rig.game.Hama, before.Hama);
    EXPECT_EQ(rig.game.MovesPlayed, before.MovesPlayed);
    EXPECT_EQ(rig.game.PassCount, before.PassCount);
    EXPECT_EQ(rig.game.UsedTime, before.UsedTime);
    EXPECT_EQ(rig.game.GameState, MyTurn);
    EXPECT_EQ(rig.log.back(), "message sendxy error!!");

    // Sent again, the move leaves the game and the picture exactly as a first successful send does.
    rig.view.calls.clear();
    PlayLocal(rig, c.move);
    EXPECT_EQ(rig.view.calls, reference.view.calls);
    EXPECT_EQ(rig.view.screen, reference.view.screen);
    EXPECT_EQ(rig.game.Board, reference.game.Board);
    EXPECT_EQ(rig.game.RecordLength, reference.game.RecordLength);
    EXPECT_TRUE(std::equal(rig.game.MoveRecord.begin(), rig.game.MoveRecord.begin() + rig.game.RecordLength + 1,
                           reference.game.MoveRecord.begin()));
    EXPECT_EQ(rig.game.Hama, reference.game.Hama);
    EXPECT_EQ(rig.game.GameState, OpponentTurn);
}

INSTANTIATE_TEST_SUITE_P(Match, TakeBack, testing::ValuesIn(kTakeBackCases),
                         [](const testing::TestParamInfo<TakeBackCase>& info) { return info.param.name; });

// A take-back right where the record has to grow leaves a record that goes on growing correctly.
TEST(TakeBackAtCapacity, RecordStaysUsable) {
    Rig rig(Black);
    rig.Replay({{4, 4}, {16, 16}});
    rig.game.MoveRecord.resize(static_cast<size_t>(rig.game.RecordLength) + 2);
    rig.game.GameState = MyTurn;
    Script::Get().sends = {QXJCOM_FAILED};
    rig.match.LocalStone(10, 10);
    ASSERT_EQ(rig.game.RecordLength, 6);
    rig.match.LocalStone(10, 10);
    EXPECT_EQ(rig.game.RecordLength, 9);
    EXPECT_EQ(rig.game.MoveRecord[7], 10);
    EXPECT_EQ(rig.game.MoveRecord[9], -1);
}

}  // namespace
