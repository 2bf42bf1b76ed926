// The game tree: variations grown by taking back and playing on, each line's position and history
// replayed from the root, the ko point each move leaves, and the game's counters when its line is
// cut back to a branch point.
#include <gtest/gtest.h>

#include "board_diagram.h"
#include "game.h"
#include "moves.h"
#include "tree.h"

using namespace qxj;
using namespace qxj::test;

namespace {

// The top-left corner of a board as a diagram.
std::vector<std::string> Corner(const BoardCells& board, int32_t width, int32_t height) {
    GameData shown;
    shown.Board = board;
    return Diagram(shown, width, height);
}

std::vector<Move> Moves(const GameHistory& history) {
    std::vector<Move> moves;
    for (const PlayedMove& m : history.moves) moves.push_back({m.point.x, m.point.y, m.colour});
    return moves;
}

// The node at the end of `line` from the root, or none.
NodeId Find(const GameTree& tree, const std::vector<Move>& line) {
    NodeId at = RootNode;
    for (const Move& m : line) {
        NodeId next = NoNode;
        for (const NodeId c : Children(tree, at))
            if (tree[c].move == PlayedMove{m.point, m.colour}) next = c;
        if (next == NoNode) return NoNode;
        at = next;
    }
    return at;
}

struct TreeCase {
    const char* name;
    std::vector<std::string> setup;        // the root's stones
    std::vector<std::vector<Move>> lines;  // played in turn, each from where it leaves the one before
    std::vector<std::vector<std::string>> ends;  // the corner at each line's end
};

const TreeCase kTreeCases[] = {
    {"a stone taken in one variation, saved in another, and a pass from the root",
     {".X...",
      "XO...",
      "....."},
     {{{3, 2, Black}, {4, 4, White}, {2, 3, Black}}, {{3, 2, Black}, {2, 3, White}}, {{0, 0, Black}}},
     {{".X...",
       "X.X..",
       ".X...",
       "...O."},
      {".X...",
       "XOX..",
       ".O...",
       "....."},
      {".X...",
       "XO...",
       ".....",
       "....."}}},
    {"a ko taken back after a move pair elsewhere, and a variation after the first capture",
     {".XO..",
      "XO.O.",
      ".XO.."},
     {{{3, 2, Black}, {10, 10, White}, {10, 11, Black}, {2, 2, White}}, {{3, 2, Black}, {5, 2, White}}},
     {{".XO..",
       "XO.O.",
       ".XO.."},
      {".XO..",
       "X.XOO",
       ".XO.."}}},
    {"passes in a row, cut back into the middle of them",
     {},
     {{{4, 4, Black}, {0, 0, White}, {0, 0, Black}}, {{4, 4, Black}, {0, 0, White}, {5, 5, Black}}},
     {{"....", "....", "....", "...X"}, {"....", "....", "....", "...X"}}},
};

void PrintTo(const TreeCase& c, std::ostream* out) { *out << c.name; }

class TreeLines : public testing::TestWithParam<TreeCase> {};

// The game that only ever played `line`.
GameData PlayedOnly(const TreeCase& c, const std::vector<Move>& line) {
    GameData game;
    SetPosition(game, c.setup);
    NullObserver none;
    for (const Move& m : line) EXPECT_TRUE(PlayMove(game, none, m.point, m.colour)) << m.point.x << "," << m.point.y;
    return game;
}

// Everything the game derives from its line is as in the game that played the line alone.
void ExpectSameLine(const GameData& game, const GameData& alone) {
    EXPECT_EQ(game.Board, alone.Board);
    EXPECT_EQ(game.Hama, alone.Hama);
    EXPECT_EQ(game.RecordLength, alone.RecordLength);
    EXPECT_EQ(RecordEntries(game, 0, game.RecordLength), RecordEntries(alone, 0, alone.RecordLength));
    EXPECT_EQ(game.MovesPlayed, alone.MovesPlayed);
    EXPECT_EQ(game.PassCount, alone.PassCount);
    EXPECT_EQ(HistoryOf(game), HistoryOf(alone));
    EXPECT_EQ(SideToMove(game), SideToMove(alone));
}

TEST_P(TreeLines, EachLineReplaysAndTheGameFollowsItsLine) {
    const TreeCase& c = GetParam();
    GameData game;
    SetPosition(game, c.setup);
    NullObserver none;
    std::vector<Move> line;
    for (const std::vector<Move>& next : c.lines) {
        // Back to where the next line leaves this one: the game is the one that played that far.
        size_t common = 0;
        while (common < line.size() && common < next.size() && line[common] == next[common]) ++common;
        const int32_t back = static_cast<int32_t>(line.size() - common);
        EXPECT_EQ(TakeBack(game, none, back), back);
        line.resize(common);
        SCOPED_TRACE("cut back to" + Describe(line));
        ExpectSameLine(game, PlayedOnly(c, line));
        for (size_t i = common; i < next.size(); ++i) ASSERT_TRUE(PlayMove(game, none, next[i].point, next[i].colour));
        line = next;
        ExpectSameLine(game, PlayedOnly(c, line));
        EXPECT_EQ(MainLine(game.Tree).back(), game.Current) << "the line played is the main line";
    }
    // Every line is still in the tree, and replays from the root as it was played.
    int32_t nodes = 1;
    for (size_t i = 0; i < c.lines.size(); ++i) {
        SCOPED_TRACE(Describe(c.lines[i]));
        const NodeId end = Find(game.Tree, c.lines[i]);
        ASSERT_NE(end, NoNode);
        EXPECT_EQ(Depth(game.Tree, end), static_cast<int32_t>(c.lines[i].size()));
        EXPECT_EQ(PathTo(game.Tree, end).size(), c.lines[i].size() + 1);
        const TreePosition there = PositionAt(game.Tree, end);
        const int32_t width = static_cast<int32_t>(c.ends[i][0].size()), height = static_cast<int32_t>(c.ends[i].size());
        EXPECT_EQ(Corner(there.board, width, height), c.ends[i]);
        const GameData alone = PlayedOnly(c, c.lines[i]);
        EXPECT_EQ(there.board, alone.Board);
        EXPECT_EQ(there.prisoners, alone.Hama);
        EXPECT_EQ(Moves(HistoryAt(game.Tree, end)), c.lines[i]);
        EXPECT_EQ(HistoryAt(game.Tree, end), HistoryOf(alone));
        size_t shared = 0;
        for (size_t j = 0; j < i; ++j) {
            size_t k = 0;
            while (k < c.lines[i].size() && k < c.lines[j].size() && c.lines[i][k] == c.lines[j][k]) ++k;
            shared = std::max(shared, k);
        }
        nodes += static_cast<int32_t>(c.lines[i].size() - shared);
    }
    EXPECT_EQ(game.Tree.size(), nodes) << "a move played again follows its old node";
    // Cut back to the root: the game of the setup alone.
    TakeBackTo(game, none, RootNode);
    ExpectSameLine(game, PlayedOnly(c, {}));
}

INSTANTIATE_TEST_SUITE_P(Tree, TreeLines, testing::ValuesIn(kTreeCases), [](const auto& info) {
    std::string name = info.param.name;
    for (char& ch : name)
        if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
    return name;
});

// The ko point a move leaves, and PlayMove on its own refusing the retake there.
TEST(Tree, KoPointAfterAMoveAndTheRetakeRefused) {
    const struct {
        const char* name;
        std::vector<std::string> position;
        Move move;
        std::optional<Point> ko;
        Move retake;
        bool retakeAccepted;
    } cases[] = {
        {"a lone stone taking a lone stone", {".XO..", "XO.O.", ".XO.."}, {3, 2, Black}, Point{2, 2}, {2, 2, White}, false},
        {"on the edge", {"XO.O", ".XO."}, {3, 1, Black}, Point{2, 1}, {2, 1, White}, false},
        {"two stones taken: no ko", {".OOX", "OXX."}, {1, 1, Black}, std::nullopt, {2, 1, White}, true},
        {"the taking stone keeps a liberty: no ko, the retake a suicide",
         {".XO..", "XO.O.", ".X..."}, {3, 2, Black}, std::nullopt, {2, 2, White}, false},
        {"no capture", {"....."}, {3, 1, Black}, std::nullopt, {4, 1, White}, true},
        {"the same colour again at the ko point: no ko for it", {".XO..", "XO.O.", ".XO.."}, {3, 2, Black},
         Point{2, 2}, {2, 2, Black}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        GameData game;
        SetPosition(game, c.position);
        NullObserver none;
        ASSERT_TRUE(PlayMove(game, none, c.move.point, c.move.colour));
        EXPECT_EQ(game.Tree[game.Current].ko, c.ko);
        EXPECT_EQ(game.MovesPlayed, 1) << "PlayMove counts on its own";
        const GameData before = game;
        EXPECT_EQ(PlayMove(game, none, c.retake.point, c.retake.colour), c.retakeAccepted);
        if (!c.retakeAccepted) {
            EXPECT_EQ(game.Board, before.Board);
            EXPECT_EQ(game.Current, before.Current);
            EXPECT_EQ(game.RecordLength, before.RecordLength);
        }
    }
}

// A node without a move at the end of the line (a record's comment) changes no counter and no rule:
// the ko is still refused after it, and taking back one move goes back past it.
TEST(Tree, ANodeWithoutAMoveAtTheEndOfTheLine) {
    GameData game;
    SetPosition(game, {".XO..", "XO.O.", ".XO.."});
    NullObserver none;
    ASSERT_TRUE(PlayMove(game, none, {3, 2}, Black));
    const GameData played = game;
    const NodeId note = AddLineNode(game);
    EXPECT_EQ(game.Current, note);
    EXPECT_EQ(game.Tree[note].parent, played.Current);
    EXPECT_EQ(game.MovesPlayed, 1);
    EXPECT_EQ(game.RecordLength, played.RecordLength);
    EXPECT_EQ(LatestMove(game), (PlayedMove{{3, 2}, Black}));
    EXPECT_EQ(SideToMove(game), White);
    EXPECT_FALSE(PlayMove(game, none, {2, 2}, White)) << "the ko retake";
    EXPECT_EQ(game.Board, played.Board);
    EXPECT_EQ(TakeBack(game, none, 1), 1);
    EXPECT_EQ(game.Current, RootNode);
    EXPECT_EQ(game.MovesPlayed, 0);
    EXPECT_EQ(Corner(game.Board, 5, 3), (std::vector<std::string>{".XO..", "XO.O.", ".XO.."}));
}

// A tree from elsewhere (a record's variations): nodes added as they stand, with setup stones and
// emptied points after the first move, replay by the rules' own search.
TEST(Tree, ANodeFromElsewhereReplaysByTheRules) {
    GameTree tree;
    tree.info.handicap = 0;
    tree.info.firstToMove = White;
    tree.Notes(RootNode).setup = {{{2, 1}, Black}, {{1, 2}, Black}, {{2, 3}, Black}};
    TreeNode stone;
    stone.move = PlayedMove{{2, 2}, White};
    const NodeId w = tree.AddChild(RootNode, stone);
    stone.move = PlayedMove{{3, 2}, Black};  // takes (2,2): nothing says so
    const NodeId b = tree.AddChild(w, stone);
    const NodeId e = tree.AddChild(b);
    tree.Notes(e).cleared = {{2, 1}};
    tree.Notes(e).setup = {{{5, 5}, White}};
    tree.Notes(e).comment = "White gives a stone back";
    stone.move = PlayedMove{{0, 0}, White};
    const NodeId pass = tree.AddChild(e, stone);

    EXPECT_EQ(Children(tree, RootNode), std::vector<NodeId>{w});
    EXPECT_EQ(MainLine(tree), (std::vector<NodeId>{RootNode, w, b, e, pass}));
    const TreePosition after = PositionAt(tree, b);
    EXPECT_EQ(Corner(after.board, 3, 3), (std::vector<std::string>{".X.", "X.X", ".X."}));
    EXPECT_EQ(after.prisoners[White], 1);
    EXPECT_EQ(Corner(PositionAt(tree, pass).board, 5, 5),
              (std::vector<std::string>{".....", "X.X..", ".X...", ".....", "....O"}));
    const GameHistory history = HistoryAt(tree, pass);
    EXPECT_EQ(history.setup, (std::vector<SetupStone>{{{1, 2}, Black}, {{2, 1}, Black}, {{2, 3}, Black}}));
    EXPECT_EQ(history.firstToMove, White);
    EXPECT_EQ(Moves(history), (std::vector<Move>{{2, 2, White}, {3, 2, Black}, {0, 0, White}}));
    EXPECT_EQ(HistoryAt(tree, RootNode).firstToMove, White) << "no move yet: the root says who starts";
    EXPECT_TRUE(IsOnPathTo(tree, w, pass));
    EXPECT_EQ(std::as_const(tree).Notes(pass), NodeNotes{}) << "a node without notes reads as none";
    EXPECT_EQ(std::as_const(tree).Notes(e).comment, "White gives a stone back");
    EXPECT_FALSE(IsOnPathTo(tree, pass, w));

    // A second child goes after the first; made first, it is the main line there.
    stone.move = PlayedMove{{4, 4}, Black};
    const NodeId other = tree.AddChild(w, stone);
    EXPECT_EQ(Children(tree, w), (std::vector<NodeId>{b, other}));
    tree.MakeFirstChild(other);
    EXPECT_EQ(Children(tree, w), (std::vector<NodeId>{other, b}));
    EXPECT_EQ(MainLine(tree), (std::vector<NodeId>{RootNode, w, other}));
}

// Taking back several moves at once: the view hears each point that differs once, column by
// column, then the marker on the line's latest stone.
TEST(Tree, TakingBackSeveralMovesRedrawsTheDifferenceOnce) {
    GameData game;
    SetPosition(game, {".X...",
                       "XO...",
                       "....."});
    NullObserver none;
    for (const Move& m : std::vector<Move>{{5, 5, Black}, {7, 7, White}, {3, 2, Black}, {0, 0, White}, {2, 3, Black}})
        ASSERT_TRUE(PlayMove(game, none, m.point, m.colour));
    ASSERT_EQ(game.Board[2][2], Empty);
    RecordingObserver view;
    EXPECT_EQ(TakeBack(game, view, 3), 3);
    EXPECT_EQ(view.calls, (std::vector<std::string>{"P 2,2", "P 2,3", "P 3,2", "L 7,7"}));
    EXPECT_EQ(game.MovesPlayed, 2);
    EXPECT_EQ(game.Hama[White], 0);
    view.calls.clear();
    EXPECT_EQ(TakeBack(game, view, 5), 2) << "no more than the line holds";
    EXPECT_EQ(view.calls, (std::vector<std::string>{"P 5,5", "P 7,7"}));
    EXPECT_EQ(Diagram(game, 3, 3), (std::vector<std::string>{".X.", "XO.", "..."}));
}

}  // namespace
