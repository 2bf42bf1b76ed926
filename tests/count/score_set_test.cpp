// The count against GNU Go on the stored set (bench/game/data, GNU Go against itself to two passes,
// with its verdicts stored beside the games) and against @sabaki/deadstones on the same positions.
// Agreement only: the times are bench_score's.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <map>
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

// Position by position: the count differs from GNU Go exactly where bench/game/data/differences.txt
// says, stone by stone, and nowhere else, so that a fix in one game and a fault in another cannot
// cancel out. The held-out games (made after the method was settled) are counted apart.
TEST_F(StoredSet, DiffersFromGnuGoOnlyWhereTheFileSays) {
    const auto expected = LoadDifferences();
    // The file's own size, tuned games and held-out ones: a line lost or added is seen here.
    ASSERT_EQ(expected.size(), 36u);
    const auto heldOut = std::count_if(expected.begin(), expected.end(), [](const auto& e) { return HeldOut(e.first); });
    ASSERT_EQ(heldOut, 10);
    const Guesses ours = OurGuesses(*set_);
    std::map<std::string, Difference> found;
    std::array<int32_t, 2> stones{};  // by held out
    for (size_t i = 0; i < set_->size(); ++i) {
        const Difference d = DifferenceOf((*set_)[i], ours.dead[i]);
        if (d.oursOnly.empty() && d.gnugoOnly.empty()) continue;
        found[d.name] = d;
        stones[HeldOut(d.name)] += static_cast<int32_t>(d.oursOnly.size() + d.gnugoOnly.size());
    }
    for (const auto& [name, d] : found) {
        const char* which = HeldOut(name) ? " (held out)" : "";
        const auto it = expected.find(name);
        if (it == expected.end()) {
            ADD_FAILURE() << "a difference the file does not list" << which << ": " << DifferenceLine(d);
            continue;
        }
        EXPECT_EQ(d.oursOnly, it->second.oursOnly) << name << which << ": stones only the count takes as dead";
        EXPECT_EQ(d.gnugoOnly, it->second.gnugoOnly) << name << which << ": stones only GNU Go takes as dead";
    }
    for (const auto& [name, d] : expected)
        EXPECT_TRUE(found.count(name)) << "listed, but the count now agrees with GNU Go" << (HeldOut(name) ? " (held out)" : "")
                                       << ": " << DifferenceLine(d);
    const auto heldOutFound = std::count_if(found.begin(), found.end(), [](const auto& f) { return HeldOut(f.first); });
    std::printf("positions differing from GNU Go: %ld on the tuned games (%d stones), %ld on the held-out games (%d stones)\n",
                static_cast<long>(found.size()) - heldOutFound, stones[0], static_cast<long>(heldOutFound), stones[1]);
}

// The oracle that bench_score compares with still runs and reads every position.
TEST_F(StoredSet, SabakiGuessesEveryPosition) {
    const Guesses guesses = SabakiGuesses(*set_);
    ASSERT_EQ(guesses.dead.size(), set_->size()) << "@sabaki/deadstones did not run (scripts/deps.sh installs it)";
}

}  // namespace
