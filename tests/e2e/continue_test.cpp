// A game continued against GNU Go in GTP mode behind the bridge, as the launcher lays it: the board
// hands the game over at Start, the fresh bridge gives it to GNU Go, and GNU Go plays on from the
// side to move; its own board (the engine recorder's stones) stays the board's.
#include <gtest/gtest.h>

#include <fstream>

#include "answerer.h"
#include "gnugo.h"
#include "gtp2gmp.h"
#include "window.h"

namespace {

using namespace qxj;
using namespace qxj::test;

TEST(ContinueAgainstGnuGo, AForeignRecordWithSetupStonesAndWhiteToMove) {
    TempDir dir;
    const std::string record = dir.path + "/engine.record";
    GnuGoOpponent gnugo(dir.path, "1", GnuGoEngine(record), dir.path + "/handover.sgf");
    ASSERT_TRUE(gnugo.Ready());
    const std::string file = dir.path + "/foreign.sgf";
    std::ofstream(file) << "(;GM[1]FF[4]AP[Sabaki:0.52.2]SZ[19]KM[6.5]AB[dd][pd][jj]AW[pp][dp]PL[W])";

    Answerer person;
    Window board;
    ASSERT_TRUE(board->ResumeGame(file)) << person.Texts().join("; ").toStdString();
    if (!board->Link().table.setterms) GTEST_SKIP() << "the library cannot continue a game";
    board.ChooseColour(Black);
    board.Start();
    ASSERT_TRUE(board->Timer1->isActive()) << person.Texts().join("; ").toStdString();
    std::mt19937 rng(3);
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(QTest::qWaitFor([&] { return board.game().GameState == MyTurn; }, 30000))
            << "move " << i << "; " << gnugo.Log() << person.Texts().join("; ").toStdString();
        const auto p = RandomLegalPoint(board.game(), rng);
        ASSERT_TRUE(p);
        board.Press(*p, rng);
    }
    ASSERT_TRUE(QTest::qWaitFor([&] { return board.game().GameState == MyTurn; }, 30000)) << gnugo.Log();
    EXPECT_TRUE(person.seen.empty()) << person.Texts().join("; ").toStdString();

    const GameData& game = board.game();
    ASSERT_EQ(HistoryOf(game).moves.size(), 7u);
    for (size_t i = 0; i < HistoryOf(game).moves.size(); ++i)
        EXPECT_EQ(HistoryOf(game).moves[i].colour, i % 2 == 0 ? White : Black) << "move " << i + 1;
    EXPECT_EQ(HistoryOf(game).setup.size(), 5u);
    const auto ours = std::pair{GtpClient::Stones(game, Black), GtpClient::Stones(game, White)};
    EXPECT_TRUE(WaitUntil([&] { return EngineStones(record) == ours; }, 20000ms)) << "GNU Go's board is another";
}

}  // namespace
