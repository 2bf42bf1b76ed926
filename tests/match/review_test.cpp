// Looking through a game tree: stepping along the line, its ends, the variations and the line
// chosen among them, the points a step changes, and a live game's tree growing under the review.
#include <gtest/gtest.h>

#include <map>
#include <sstream>

#include "board_diagram.h"
#include "review.h"

using namespace qxj;
using namespace qxj::test;

namespace {

// The tree every case looks at (Black first), in the 5 x 5 corner:
//   m1 B 2,1   m2 W 1,1   m3 B 1,2 (takes 1,1)   m4 W 3,3   m5 B 4,4      the main line
//                         v3 B 3,2   v4 W 1,2                               a variation at m2
//                                               a5 B 4,2, b5 B 2,4          variations at m4
// Children in order: m2 [m3, v3], m4 [m5, a5, b5].
struct ReviewTree {
    GameData game;
    std::map<std::string, NodeId> node;

    ReviewTree() {
        NullObserver none;
        const auto play = [&](const char* name, int32_t x, int32_t y, int32_t colour) {
            EXPECT_TRUE(PlayMove(game, none, x, y, colour)) << name;
            node[name] = game.Current;
        };
        node["root"] = RootNode;
        play("m1", 2, 1, Black);
        play("m2", 1, 1, White);
        play("v3", 3, 2, Black);
        play("v4", 1, 2, White);
        TakeBackTo(game, none, node["m2"]);
        play("m3", 1, 2, Black);
        play("m4", 3, 3, White);
        play("b5", 2, 4, Black);
        qxj::TakeBack(game, none);
        play("a5", 4, 2, Black);
        qxj::TakeBack(game, none);
        play("m5", 4, 4, Black);
        EXPECT_EQ(Children(game.Tree, node["m2"]), (std::vector<NodeId>{node["m3"], node["v3"]}));
        EXPECT_EQ(Children(game.Tree, node["m4"]), (std::vector<NodeId>{node["m5"], node["a5"], node["b5"]}));
    }

    std::string Name(NodeId id) const {
        for (const auto& [name, n] : node)
            if (n == id) return name;
        return "node " + std::to_string(id);
    }
};

// Steps, separated by spaces: F[n] forward, B[n] back, S start, E end, G<n> move n, N / P the
// next / previous variation.
void Walk(Review& review, const std::string& steps) {
    std::istringstream in(steps);
    for (std::string step; in >> step;) {
        const bool counted = step.size() > 1;
        const int32_t n = counted ? std::stoi(step.substr(1)) : 1;
        switch (step[0]) {
            case 'F': review.Forward(n); break;
            case 'B': review.Back(n); break;
            case 'S': review.ToStart(); break;
            case 'E': review.ToEnd(); break;
            case 'G': review.GoToMove(n); break;
            case 'N': review.NextVariation(); break;
            case 'P': review.PreviousVariation(); break;
            default: FAIL() << "no step " << step;
        }
    }
}

struct StepCase {
    const char* name;
    const char* steps;  // from the root
    const char* shown;
    std::vector<std::string> board;  // the 5 x 5 corner
    int32_t move, of;                // "move N of M"
    std::vector<Point> changed;      // by the last step, column by column
    const char* next = nullptr;      // the node Forward takes, when it matters
};

const std::vector<std::string> kEmpty = {".....", ".....", ".....", ".....", "....."};
const std::vector<std::string> kM2 = {"OX...", ".....", ".....", ".....", "....."};
const std::vector<std::string> kM3 = {".X...", "X....", ".....", ".....", "....."};
const std::vector<std::string> kM4 = {".X...", "X....", "..O..", ".....", "....."};
const std::vector<std::string> kM5 = {".X...", "X....", "..O..", "...X.", "....."};
const std::vector<std::string> kV3 = {"OX...", "..X..", ".....", ".....", "....."};
const std::vector<std::string> kV4 = {"OX...", "O.X..", ".....", ".....", "....."};
const std::vector<std::string> kA5 = {".X...", "X..X.", "..O..", ".....", "....."};
const std::vector<std::string> kB5 = {".X...", "X....", "..O..", ".X...", "....."};

const StepCase kStepCases[] = {
    {"ForwardOneByOneThroughTheCapture", "F F F", "m3", kM3, 3, 5, {{1, 1}, {1, 2}}},
    {"ForwardThreeAtOnce", "F3", "m3", kM3, 3, 5, {{1, 2}, {2, 1}}},
    {"BackOverTheCapturePutsTheStoneBack", "F3 B", "m2", kM2, 2, 5, {{1, 1}, {1, 2}}},
    {"ForwardStopsAtTheEnd", "F9", "m5", kM5, 5, 5, {{1, 2}, {2, 1}, {3, 3}, {4, 4}}},
    {"ForwardPastTheEndChangesNothing", "F9 F", "m5", kM5, 5, 5, {}},
    {"BackStopsAtTheRoot", "F2 B7", "root", kEmpty, 0, 5, {{1, 1}, {2, 1}}},
    {"BackPastTheRootChangesNothing", "F2 B7 B", "root", kEmpty, 0, 5, {}},
    {"EndThenStart", "E S", "root", kEmpty, 0, 5, {{1, 2}, {2, 1}, {3, 3}, {4, 4}}},
    {"GoToMoveFour", "G4", "m4", kM4, 4, 5, {{1, 2}, {2, 1}, {3, 3}}},
    {"GoToMoveBelowZeroIsTheRoot", "F2 G-3", "root", kEmpty, 0, 5, {{1, 1}, {2, 1}}},
    {"GoToMovePastTheEndIsTheEnd", "G99", "m5", kM5, 5, 5, {{1, 2}, {2, 1}, {3, 3}, {4, 4}}},
    {"NextSiblingIsShown", "F3 N", "v3", kV3, 3, 4, {{1, 1}, {1, 2}, {3, 2}}},
    {"NoSiblingAfterTheLast", "F3 N N", "v3", kV3, 3, 4, {}},
    {"PreviousSiblingIsShownAgain", "F3 N P", "m3", kM3, 3, 5, {{1, 1}, {1, 2}, {3, 2}}, "m4"},
    {"ForwardFollowsTheSiblingChosen", "F3 N B F", "v3", kV3, 3, 4, {{3, 2}}},
    {"EndFollowsTheSiblingChosen", "F3 N S E", "v4", kV4, 4, 4, {{1, 1}, {1, 2}, {2, 1}, {3, 2}}},
    {"GoToMoveFollowsTheSiblingChosen", "F3 N S G3", "v3", kV3, 3, 4, {{1, 1}, {2, 1}, {3, 2}}},
    {"ComingBackOutOfAVariationKeepsIt", "F3 N F B3 E", "v4", kV4, 4, 4, {{1, 1}, {1, 2}, {3, 2}}},
    // m2 and m4 are only children: the choice is among their children, the position stays.
    {"OnlyChildChoosesAmongItsChildren", "F2 N", "m2", kM2, 2, 4, {}, "v3"},
    {"ForwardTakesTheChildChosen", "F2 N F", "v3", kV3, 3, 4, {{3, 2}}},
    {"PreviousChildChosenAgain", "F2 N P F", "m3", kM3, 3, 5, {{1, 1}, {1, 2}}},
    {"NoChildBeforeTheFirst", "F4 P", "m4", kM4, 4, 5, {}, "m5"},
    {"NoChildAfterTheLast", "F4 N N N F", "b5", kB5, 5, 5, {{2, 4}}},
    {"SiblingsOfALastMove", "F5 N N P", "a5", kA5, 5, 5, {{2, 4}, {4, 2}}},
    {"BackToTheBranchThenForwardToTheSibling", "F5 N B F", "a5", kA5, 5, 5, {{4, 2}}},
};

class Stepping : public testing::TestWithParam<StepCase> {};

TEST_P(Stepping, ShowsTheNodeItsPositionAndWhatChanged) {
    const StepCase& c = GetParam();
    const ReviewTree t;
    Review review(t.game.Tree);
    Walk(review, c.steps);
    EXPECT_EQ(t.Name(review.Shown()), c.shown);
    EXPECT_EQ(Diagram(review.Position().board, 5, 5), c.board);
    EXPECT_EQ(review.MoveNumber(), c.move);
    EXPECT_EQ(review.LineLength(), c.of);
    EXPECT_EQ(review.Changed(), c.changed);
    if (c.next) {
        EXPECT_EQ(t.Name(review.Next()), c.next);
    }
    // The position is the tree's own replay, and the review left the game as it was.
    EXPECT_EQ(review.Position().board, PositionAt(t.game.Tree, review.Shown()).board);
    EXPECT_EQ(t.game.Current, t.node.at("m5"));
}

INSTANTIATE_TEST_SUITE_P(Review, Stepping, testing::ValuesIn(kStepCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Review, PrisonersAndMarkerFollowTheShownNode) {
    const ReviewTree t;
    Review review(t.game.Tree);
    review.GoToMove(3);
    EXPECT_EQ(review.Position().prisoners[White], 1);
    EXPECT_EQ(review.ShownMove(), (PlayedMove{{1, 2}, Black}));
    review.Back();
    EXPECT_EQ(review.Position().prisoners[White], 0);
    EXPECT_EQ(review.ShownMove(), (PlayedMove{{1, 1}, White}));
    review.ToStart();
    EXPECT_EQ(review.ShownMove(), std::nullopt);
}

TEST(Review, ListsTheVariationsAtTheShownNode) {
    const ReviewTree t;
    Review review(t.game.Tree, t.node.at("m4"));
    using Moves = std::vector<std::optional<PlayedMove>>;
    EXPECT_EQ(review.VariationMoves(), (Moves{PlayedMove{{4, 4}, Black}, PlayedMove{{4, 2}, Black},
                                              PlayedMove{{2, 4}, Black}}));
    EXPECT_EQ(review.Variations(), (std::vector<NodeId>{t.node.at("m5"), t.node.at("a5"), t.node.at("b5")}));
    review.ToEnd();
    EXPECT_TRUE(review.VariationMoves().empty());
    EXPECT_EQ(review.Next(), NoNode);
}

TEST(Review, StartsAtAnyNodeOnTheLineThroughIt) {
    const ReviewTree t;
    Review review(t.game.Tree, t.node.at("v3"));
    EXPECT_TRUE(review.Changed().empty());  // the first position is drawn whole
    EXPECT_EQ(Diagram(review.Position().board, 5, 5), kV3);
    review.ToStart();
    review.ToEnd();
    EXPECT_EQ(review.Shown(), t.node.at("v4"));
    EXPECT_FALSE(review.GoTo(t.game.Tree.size()));  // no such node
    EXPECT_FALSE(review.GoTo(NoNode));
    EXPECT_EQ(review.Shown(), t.node.at("v4"));
}

// The far end's moves arrive while one looks back: the review stays where it is, the line it is
// on grows, and the present is one step away.
TEST(Review, LiveGameGrowsWhileTheReviewStays) {
    ReviewTree t;
    Review review(t.game.Tree, t.game.Current);
    EXPECT_TRUE(review.IsAtEnd(t.game.Current));
    review.GoToMove(2);
    const TreePosition before = review.Position();
    // Enough moves that the tree's storage moves; rows apart, so that nothing is taken.
    NullObserver none;
    int32_t colour = White;
    for (int32_t i = 0; i < 40; ++i, colour = Opponent(colour))
        ASSERT_TRUE(PlayMove(t.game, none, 1 + i % 19, 8 + 2 * (i / 19), colour));
    AddLineNode(t.game);  // a node without a move, as a record's comment: not a move of the count
    EXPECT_EQ(review.Shown(), t.node.at("m2"));
    EXPECT_EQ(review.Position().board, before.board);
    EXPECT_EQ(review.MoveNumber(), 2);
    EXPECT_EQ(review.LineLength(), 45);
    EXPECT_FALSE(review.IsAtEnd(t.game.Current));
    review.Forward();
    EXPECT_EQ(review.Shown(), t.node.at("m3"));
    EXPECT_TRUE(review.GoTo(t.game.Current));
    EXPECT_TRUE(review.IsAtEnd(t.game.Current));
    EXPECT_EQ(review.MoveNumber(), 45);
    EXPECT_EQ(review.Position().board, PositionAt(t.game.Tree, t.game.Current).board);
    EXPECT_EQ(review.Position().board, t.game.Board);
    EXPECT_EQ(review.Changed().size(), 42u);  // the 40 new stones and the two of m4, m5
    review.GoToMove(45);
    EXPECT_EQ(review.Shown(), t.game.Tree[t.game.Current].parent);  // the node of move 45
}

// The game takes back to m2 and plays v3 again, which becomes the main line there: the review at
// m4 still steps back and forth along the line it showed.
TEST(Review, LiveTakeBackLeavesTheLineLookedAt) {
    ReviewTree t;
    Review review(t.game.Tree);
    review.GoToMove(4);
    NullObserver none;
    TakeBackTo(t.game, none, t.node.at("m2"));
    ASSERT_TRUE(PlayMove(t.game, none, 3, 2, Black));
    ASSERT_EQ(t.game.Tree[t.node.at("m2")].firstChild, t.node.at("v3"));
    EXPECT_EQ(review.LineLength(), 5);
    review.Back(2);
    review.Forward();
    EXPECT_EQ(t.Name(review.Shown()), "m3");
    review.ToStart();
    review.GoToMove(3);
    EXPECT_EQ(t.Name(review.Shown()), "m3");
    EXPECT_TRUE(review.GoTo(t.game.Current));
    EXPECT_EQ(t.Name(review.Shown()), "v3");
    review.ToStart();
    review.ToEnd();
    EXPECT_EQ(t.Name(review.Shown()), "v4");
}

}  // namespace
