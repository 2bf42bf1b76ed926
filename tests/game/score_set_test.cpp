// The count against GNU Go on the stored set (bench/game/data, GNU Go against itself to two passes,
// with its verdicts stored beside the games) and against @sabaki/deadstones on the same positions.
// Agreement only: the times are bench_score's.
#include <gtest/gtest.h>

#include <set>

#include "score_set.h"

using namespace qxj;
using namespace qxj::test;

namespace {

std::string Names(const Agreement& a) {
    std::string text;
    for (const auto& name : a.offNames) text += " " + name + ";";
    return text;
}

// CTest runs each case in a process of its own: the set is loaded once per case, and the dead
// stones are found only by the case that needs them all.
class StoredSet : public ::testing::Test {
protected:
    static void SetUpTestSuite() { set_ = new std::vector<ScorePosition>(LoadScoreSet()); }
    static void TearDownTestSuite() { delete set_; }
    static std::vector<ScorePosition>* set_;
};
std::vector<ScorePosition>* StoredSet::set_ = nullptr;

TEST_F(StoredSet, IsThereAndReplaysThroughTheRules) {
    ASSERT_GE(set_->size(), 30u);
    for (const auto& position : *set_) EXPECT_EQ(position.name.find("refused"), std::string::npos) << position.name;
}

// Where GNU Go contradicts itself: its final_status calls stones dead that its dragon_status
// calls alive, and its final_score counts them so (g029: three black stones at the foot of the
// board that connect at D2; g203: Black's six stones in the upper left corner).
const std::set<std::string> kGnuGoTornFinals = {"g029 final", "g203 final"};

TEST_F(StoredSet, FinishedGamesAgreeWithGnuGoStoneByStone) {
    int32_t finals = 0, results = 0;
    std::string missed;
    for (const ScorePosition& position : *set_) {
        if (!position.final || kGnuGoTornFinals.count(position.name)) continue;
        const DeadMarks ours = FindDeadStones(position.game.Board, position.toMove);
        EXPECT_EQ(Disagreements(position.game.Board, ours, position.dead), 0) << position.name;
        ++finals;
        const std::string result = CountPosition(position.game.Board, position.game.Hama, ours).Result();
        if (SameResult(result, position.score)) ++results;
        else missed += " " + position.name + " " + result + " vs " + position.score + ";";
    }
    // At least 95 % of the results where GNU Go is at one with itself. g036, g104 and g213 miss by
    // one point although every dead stone agrees: GNU Go makes dame of a point inside White's
    // territory (N4, N9, P8) beside a dead black stone and a White chain short of liberties, as if
    // White's capture of a stone thrown in there filled a point and took no prisoner.
    EXPECT_GE(100 * results, 95 * finals) << missed;
}

// Our figure is deterministic: a bound on it catches a regression. @sabaki/deadstones, random from
// run to run, is set beside it in bench_score (about 180 to 200 on this set).
TEST_F(StoredSet, CutPositionsStayNearGnuGo) {
    std::vector<ScorePosition> cuts;
    for (const ScorePosition& position : *set_)
        if (!position.final) cuts.push_back(position);
    const Agreement ours = Compare(cuts, OurGuesses(cuts));
    EXPECT_LE(ours.cutStonesOff, 87) << Names(ours);
}

// The oracle that bench_score compares with still runs and reads every position.
TEST_F(StoredSet, SabakiGuessesEveryPosition) {
    const Guesses guesses = SabakiGuesses(*set_);
    ASSERT_EQ(guesses.dead.size(), set_->size()) << "@sabaki/deadstones did not run (scripts/deps.sh installs it)";
}

}  // namespace
