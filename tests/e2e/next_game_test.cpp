// Start after a game's end, by clicks on the real window against real GNU Go as the launcher lays
// it (a fresh GNU Go for every line the board opens, in its GMP mode or in GTP mode behind the
// bridge, and the board told so): the next game begins on the same terms, the finished game stays whole in its kept copy
// and the new one gets its own; a finished game opened from its record does the same.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>

#include "answerer.h"
#include "gnugo.h"
#include "launch_note.h"
#include "process.h"
#include "sgf_moves.h"
#include "state_folder.h"
#include "window.h"

namespace {

using namespace qxj;
using namespace qxj::test;
namespace fs = std::filesystem;

struct NextCase {
    const char* name;
    int32_t colour;
    bool gtp;  // GNU Go behind the bridge rather than in its GMP mode
};

void PrintTo(const NextCase& c, std::ostream* os) { *os << c.name; }

std::string Texts(const Answerer& person) { return person.Texts().join("; ").toStdString(); }

// Plays the game on the board to two passes: random stones, then passes from move 24 on.
void PlayToTheEnd(Window& board, Answerer& person, const GnuGoOpponent& gnugo, uint32_t seed) {
    LocalPlayer player(board, seed, 24);
    const int dialogs = person.dialogsAnswered;
    ASSERT_TRUE(QTest::qWaitFor([&] { return board.Over(person.dialogsAnswered, dialogs); }, 150000))
        << "no end after " << board.game().MovesPlayed << " moves; " << Texts(person) << gnugo.Log();
}

// Waits until the game on the board has `moves` moves, the far end's among them.
void PlayOn(Window& board, const Answerer& person, const GnuGoOpponent& gnugo, int moves, uint32_t seed) {
    LocalPlayer player(board, seed);
    ASSERT_TRUE(QTest::qWaitFor([&] { return board.game().MovesPlayed >= moves; }, 60000))
        << "the next game stopped at " << board.game().MovesPlayed << " moves; status "
        << board->StatusBar1->PanelText(1).toStdString() << "; " << Texts(person) << gnugo.Log();
}

class NextGame : public testing::TestWithParam<NextCase> {};

TEST_P(NextGame, StartAfterTheEndBeginsTheNextGameAgainstAFreshGnuGo) {
    const NextCase& c = GetParam();
    StateFolder state;
    TempDir dir;
    GnuGoOpponent gnugo(dir.path, "1", c.gtp ? GnuGoPath() + " --mode gtp --level 1" : "",
                        c.gtp ? dir.path + "/handover.sgf" : "");
    ASSERT_TRUE(gnugo.Ready());
    Answerer person;
    person.names = {QString::fromStdString(dir.path + "/first.sgf"), QString::fromStdString(dir.path + "/second.sgf")};
    Window board;
    board.ChooseColour(c.colour);
    board.Click(board.Centre(board->StartBtn));
    ASSERT_TRUE(board->Timer1->isActive()) << Texts(person);
    ASSERT_NO_FATAL_FAILURE(PlayToTheEnd(board, person, gnugo, 5));
    ASSERT_EQ(person.Texts(), QStringList{"2 Passes!! Game Over!!"});
    ASSERT_NE(board->ShownCount(), nullptr);
    const std::vector<Move> first = RecordMoves(board.game());
    ASSERT_TRUE(board->KeptRecord().Finish(Ms(20000)));
    const fs::path firstCopy = board->KeptRecord().File();

    // Start, as a person asks for another game: same colour, a fresh GNU Go, nothing to click away.
    board.Click(board.Centre(board->StartBtn));
    EXPECT_EQ(board->ShownCount(), nullptr);
    EXPECT_TRUE(board->Timer1->isActive()) << Texts(person);
    EXPECT_EQ(board.game().MyColor, c.colour);
    ASSERT_NO_FATAL_FAILURE(PlayOn(board, person, gnugo, 6, 6));
    EXPECT_EQ(person.Texts(), QStringList{"2 Passes!! Game Over!!"});
    EXPECT_TRUE(Consistent(*board.form));
    for (size_t i = 0; i < HistoryOf(board.game()).moves.size(); ++i)
        EXPECT_EQ(HistoryOf(board.game()).moves[i].colour, i % 2 == 0 ? Black : White) << "move " << i + 1;

    // The finished game is whole in its own copy, the next one in a new one.
    ASSERT_TRUE(board->KeptRecord().Finish(Ms(20000)));
    const std::vector<fs::path> kept = GameFiles(state.folder);
    ASSERT_EQ(kept.size(), 2u);
    EXPECT_EQ(SgfMoves(firstCopy.string()), first);
    EXPECT_EQ(SgfMoves(dir.path + "/first.sgf"), first);
    const fs::path secondCopy = board->KeptRecord().File();
    EXPECT_NE(secondCopy, firstCopy);
    EXPECT_EQ(SgfMoves(secondCopy.string()), RecordMoves(board.game()));
}

// The finished game opened from its record, against the GNU Go the launcher lays next: Start
// begins a new game at once, and GNU Go plays in it.
TEST_P(NextGame, AFinishedGameOpenedFromItsRecordStartsTheNextGame) {
    const NextCase& c = GetParam();
    StateFolder state;
    TempDir dir;
    GnuGoOpponent gnugo(dir.path, "1", c.gtp ? GnuGoPath() + " --mode gtp --level 1" : "",
                        c.gtp ? dir.path + "/handover.sgf" : "");
    ASSERT_TRUE(gnugo.Ready());
    const std::string file = dir.path + "/finished.sgf";
    {
        std::ofstream out(file);
        out << "(;GM[1]FF[4]SZ[19]KM[5.5];B[dd];W[pp];B[dp];W[pd];B[];W[])";
    }
    Answerer person;
    Window board;
    ASSERT_TRUE(board->ResumeGame(file)) << Texts(person);
    ASSERT_NE(board->ShownCount(), nullptr);
    board.ChooseColour(c.colour);
    board.Click(board.Centre(board->StartBtn));
    EXPECT_TRUE(person.Texts().isEmpty()) << Texts(person);
    EXPECT_EQ(board->ShownCount(), nullptr);
    EXPECT_TRUE(board->Timer1->isActive());
    ASSERT_NO_FATAL_FAILURE(PlayOn(board, person, gnugo, 4, 8));
    EXPECT_TRUE(person.Texts().isEmpty()) << Texts(person);
    EXPECT_EQ(HistoryOf(board.game()).moves.front().colour, Black);
    EXPECT_EQ(SgfMoves(file).size(), 6u) << "the finished game's file was changed";
    ASSERT_TRUE(board->KeptRecord().Finish(Ms(20000)));
    EXPECT_EQ(GameFiles(state.folder).size(), 1u);
}

// The launcher's cable to GNU Go is gone for good (its script has ended): Start waits for the fresh
// one, and when none comes says so in one box instead of opening anything; the game stays.
TEST(NextGameNoFreshOpponent, OneBoxSaysSoAndTheClocksStayStopped) {
    TempDir dir;
    std::optional<GnuGoOpponent> gnugo(std::in_place, dir.path, "1");
    ASSERT_TRUE(gnugo->Ready());
    Answerer person;
    Window board;
    board.Click(board.Centre(board->StartBtn));
    ASSERT_TRUE(board->Timer1->isActive()) << Texts(person);
    if (!board->Link().table.farend) GTEST_SKIP() << "the library cannot tell that the far end has gone";
    board.ClickPoint(4, 4);
    ASSERT_TRUE(QTest::qWaitFor([&] { return board.game().GameState == MyTurn; }, 30000)) << gnugo->Log();
    const std::string link = dir.path + "/com1";
    gnugo.reset();
    // The board was told of a fresh cable for every line, and still goes by it.
    ScopedEnv line("QXJBOARD_LINE", "fresh");
    ASSERT_TRUE(QTest::qWaitFor([&] { return !person.seen.empty(); }, 20000)) << "the hang-up was not told";
    ASSERT_FALSE(fs::exists(link));

    board.Click(board.Centre(board->StartBtn));
    ASSERT_TRUE(QTest::qWaitFor([&] { return person.seen.size() == 2; }, 30000)) << Texts(person);
    EXPECT_EQ(person.seen[1].text, "initcom error!!");
    EXPECT_EQ(person.seen[1].informative.toStdString(), NoFreshLineCause);
    EXPECT_FALSE(board->Timer1->isActive());
    EXPECT_EQ(board.game().MovesPlayed, 2);
    EXPECT_EQ(board->StatusBar1->PanelText(1), "Opponent gone");
}

INSTANTIATE_TEST_SUITE_P(Match, NextGame,
                         testing::Values(NextCase{"GnuGoGmpAsBlack", Black, false},
                                         NextCase{"GnuGoGmpAsWhite", White, false},
                                         NextCase{"GtpBridgeAsBlack", Black, true},
                                         NextCase{"GtpBridgeAsWhite", White, true}),
                         [](const testing::TestParamInfo<NextCase>& info) { return info.param.name; });

}  // namespace
