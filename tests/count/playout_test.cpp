// The playout board against the rules of the game, and the playout policy on board diagrams.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "board_diagram.h"
#include "playout.h"
#include "playout_policy.h"
#include "random_game.h"

using namespace qxj;
using namespace qxj::test;

namespace {

using B = PlayoutBoard;

std::string Where(size_t move, Point p) {
    return "move " + std::to_string(move) + " at " + std::to_string(p.x) + "," + std::to_string(p.y);
}

// Random games rich in captures and ko fights, played through PlayMove and on the playout board side
// by side: before each move, every point is legal on both or on neither; after it, the stones are
// the same and the playout board's own records agree with its stones.
TEST(PlayoutBoard, KeepsTheRulesOfTheGameMoveByMove) {
    for (const uint32_t seed : {1u, 2u, 3u, 4u}) {
        GameData source;
        NullObserver none;
        const RandomGame random = PlayRandomGame(source, none, seed, 600);
        ASSERT_GT(random.refused.size(), 10u) << "the random games should try moves the rules refuse";
        GameData game;
        ResetGame(game);
        B board(game.Board);
        int32_t captures = 0, koRefusals = 0;
        for (size_t i = 0; i < random.played.size(); ++i) {
            const Move& move = random.played[i];
            GameData trial = game;  // a copy a point costs minutes under the sanitizers
            for (int32_t x = 1; x <= BoardSize; ++x)
                for (int32_t y = 1; y <= BoardSize; ++y) {
                    const bool rules = PlayMove(trial, none, {x, y}, move.colour);
                    if (rules) TakeBack(trial, none);
                    ASSERT_EQ(board.IsLegal(B::Index(x, y), move.colour), rules)
                        << "seed " << seed << ", before " << Where(i, {x, y});
                    koRefusals += !rules && game.Board[x][y] == Empty && LatestCapturePoint(game) == Point{x, y};
                }
            const int32_t before = game.Hama[Black] + game.Hama[White];
            ASSERT_TRUE(PlayMove(game, none, move.point.x, move.point.y, move.colour));
            captures += game.Hama[Black] + game.Hama[White] - before;
            if (move.point.x == 0) board.Pass();
            else board.Play(B::Index(move.point.x, move.point.y), move.colour);
            for (int32_t x = 1; x <= BoardSize; ++x)
                for (int32_t y = 1; y <= BoardSize; ++y)
                    ASSERT_EQ(board.At(B::Index(x, y)), game.Board[x][y]) << "seed " << seed << ", after " << Where(i, {x, y});
            const Status consistent = board.CheckConsistency();
            ASSERT_TRUE(consistent.ok()) << "seed " << seed << ", after move " << i << ": " << consistent.error();
        }
        EXPECT_GT(captures, 30) << "seed " << seed;
        EXPECT_GT(koRefusals, 0) << "seed " << seed;
    }
}

// The policy's choice for the side to move on a diagram, over many seeds.
std::vector<Point> Choices(const std::vector<std::string>& rows, int32_t colour, Point last, int32_t seeds = 64) {
    GameData game;
    SetPosition(game, rows);
    const B board(game.Board);
    std::vector<Point> chosen;
    for (uint64_t seed = 1; seed <= static_cast<uint64_t>(seeds); ++seed) {
        uint64_t rng = seed * 7919;
        const int32_t p = ChoosePlayoutMove(board, colour, last.IsPass() ? B::NoPoint : B::Index(last.x, last.y), false, rng);
        chosen.push_back(p == B::NoPoint ? PassPoint : Point{p % B::Stride, p / B::Stride});
    }
    return chosen;
}

std::vector<std::string> Filled(std::vector<std::string> top) {
    // Black everywhere below, with two eyes of its own far from the diagram.
    top.resize(BoardSize, std::string(BoardSize, 'X'));
    top[9][9] = top[14][14] = '.';
    return top;
}

TEST(PlayoutPolicy, NeverFillsItsOwnEye) {
    // White's only legal points are its two eyes (Black's are suicide for White): it passes.
    const auto rows = Filled({"O.O.OXXXXXXXXXXXXXX", "OOOOOXXXXXXXXXXXXXX"});
    GameData game;
    SetPosition(game, rows);
    const B board(game.Board);
    ASSERT_TRUE(board.IsLegal(B::Index(2, 1), White));
    for (const Point p : Choices(rows, White, {6, 1})) EXPECT_EQ(p, PassPoint) << p.x << "," << p.y;
    for (const Point p : Choices(rows, White, PassPoint)) EXPECT_EQ(p, PassPoint) << p.x << "," << p.y;
}

TEST(PlayoutPolicy, AnswersAnAtari) {
    // Black's last stone at (10, 11) leaves White's two stones one liberty: White runs out.
    const std::vector<std::string> rows = {
        "...................", "...................", "...................", "...................",
        "...................", "...................", "...................", "...................",
        ".........XX........", "........XOOX.......", ".........X........."};
    for (const Point p : Choices(rows, White, {10, 11})) EXPECT_EQ(p, (Point{11, 11}));
    // Had White's last stone been (11, 10), leaving the chain in atari, Black would take it.
    for (const Point p : Choices(rows, Black, {11, 10})) EXPECT_EQ(p, (Point{11, 11}));
}

TEST(PlayoutPolicy, SavesAChainByACapture) {
    // White's stone at (10, 10) is in atari after Black's (9, 10); Black's stone at (11, 10) beside
    // it is in atari too: White takes it at (11, 9) rather than run to (10, 11).
    const std::vector<std::string> rows = {
        "...................", "...................", "...................", "...................",
        "...................", "...................", "...................", "...................",
        ".........X.........", "........XOXO.......", "..........O........"};
    for (const Point p : Choices(rows, White, {9, 10})) EXPECT_EQ(p, (Point{11, 9}));
}

}  // namespace
