// Take Back against GNU Go with every part real: the window offscreen driven by presses and its
// menu, qxjcom.dll, the cable and GNU Go of scripts/opponent.sh, in GMP mode and in GTP mode
// behind gtp2gmp. GNU Go must take the pair back: its next answer is legal on our board, and the
// GTP engine's own record holds the board's moves after it.
#include <gtest/gtest.h>

#include "answerer.h"
#include "gnugo.h"
#include "gtp2gmp.h"
#include "line.h"
#include "random_game.h"
#include "window.h"

namespace {

using namespace qxj;
using namespace qxj::test;

class TakeBackAgainstGnuGo : public ::testing::TestWithParam<bool> {};

TEST_P(TakeBackAgainstGnuGo, ThePairIsTakenBackOnBothBoards) {
    const bool gtp = GetParam();
    TempDir dir;
    const std::string record = dir.path + "/engine.record";
    GnuGoOpponent gnugo(dir.path, "1", gtp ? GnuGoEngine(record) : "");
    ASSERT_TRUE(gnugo.Ready());
    Window board;
    Answerer person;
    ASSERT_TRUE(board->TakeBack1->isEnabled());
    board.Start();
    ASSERT_EQ(board.game().GameState, MyTurn) << person.Texts().join("; ").toStdString();
    std::mt19937 rng(5);
    const auto answered = [&](int32_t moves) {
        return QTest::qWaitFor([&] { return board.game().GameState == MyTurn && board.game().MovesPlayed == moves; }, 30000);
    };
    for (int32_t moves = 2; moves <= 6; moves += 2) {
        board.Press(ChooseMove(board.game(), Black, rng), rng);
        ASSERT_TRUE(answered(moves)) << gnugo.Log() << person.Texts().join("; ").toStdString();
    }
    const Point answer = HistoryOf(board.game()).moves.back().point;
    const double used = board.game().UsedTime[Black];
    board.ChooseItem(board->TakeBack1);
    ASSERT_TRUE(answered(4)) << "not taken back; " << person.Texts().join("; ").toStdString() << gnugo.Log();
    EXPECT_TRUE(person.Texts().isEmpty()) << person.Texts().join("; ").toStdString();
    EXPECT_GE(board.game().UsedTime[Black], used);
    EXPECT_EQ(board.PictureMismatch(), "");
    EXPECT_TRUE(Consistent(*board.form));
    // Black on the point GNU Go had answered on: only a GNU Go that took its stone off takes it.
    if (!answer.IsPass() && board.game().Board[answer.x][answer.y] == Empty) {
        board.ClickPoint(answer.x, answer.y);
        ASSERT_TRUE(answered(6)) << gnugo.Log() << person.Texts().join("; ").toStdString();
        EXPECT_TRUE(person.Texts().isEmpty()) << person.Texts().join("; ").toStdString();
    }
    if (gtp) {
        std::vector<Point> played;
        for (const PlayedMove& m : HistoryOf(board.game()).moves) played.push_back(m.point);
        EXPECT_EQ(EngineRecord(record, played.size()), played);
    }
    EXPECT_EQ(board.PictureMismatch(), "");
}

INSTANTIATE_TEST_SUITE_P(Modes, TakeBackAgainstGnuGo, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "GtpBridge" : "Gmp"; });

}  // namespace
