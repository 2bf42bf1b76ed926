// A board killed mid-game against GNU Go (GTP mode behind the bridge, as the launcher lays it), then
// a fresh board on the same state folder takes up the last kept copy: the fresh GNU Go is handed the
// position, the game is played on by clicks to two passes and counted, and the new records hold
// every move once, the old ones first.
#include <QTemporaryDir>

#include <algorithm>
#include <filesystem>

#include "answerer.h"
#include "gnugo.h"
#include "gtp2gmp.h"
#include "moves.h"
#include "process.h"
#include "resume.h"
#include "sgf_moves.h"
#include "state_folder.h"
#include "window.h"

namespace {

using namespace qxj;
using namespace qxj::test;
namespace fs = std::filesystem;

TEST(ResumeAfterKill, TheBoardKilledMidGameGoesOnFromTheLastKeptCopy) {
    constexpr size_t KilledAfter = 12;
    StateFolder state;
    TempDir first, second;

    // The board as its own process, Black, clicking random legal moves; killed once its kept copy
    // holds enough moves.
    fs::path copy;
    std::vector<Move> kept;
    {
        GnuGoOpponent gnugo(first.path, "1", GnuGoEngine(first.path + "/engine.record"));
        ASSERT_TRUE(gnugo.Ready());
        Child board({QXJ_AUTOSAVE_BOARD, "21", "100000"}, -1, first.path + "/board.err");
        ASSERT_TRUE(WaitUntil(
            [&] {
                const auto files = GameFiles(state.folder);
                return files.size() == 1 && SgfMoves(files[0].string()).size() >= KilledAfter;
            },
            Ms(120000)))
            << "the kept copy did not grow; " << ReadFile(first.path + "/board.err") << gnugo.Log();
        board.Signal(SIGKILL);
        ASSERT_TRUE(board.WaitExit(Ms(10000)));
        copy = GameFiles(state.folder).at(0);
        kept = SgfMoves(copy.string());
    }
    ASSERT_GE(kept.size(), KilledAfter);
    for (size_t i = 0; i < kept.size(); ++i) ASSERT_EQ(kept[i].colour, i % 2 == 0 ? Black : White) << "move " << i + 1;

    // As --resume last does, against a fresh GNU Go that is handed the game at Start.
    const std::string record = second.path + "/engine.record";
    GnuGoOpponent gnugo(second.path, "1", GnuGoEngine(record), second.path + "/handover.sgf");
    ASSERT_TRUE(gnugo.Ready());
    const QString file = QString::fromStdString(second.path + "/game.sgf");
    Answerer person;
    person.names = {file};
    Window board;
    ASSERT_TRUE(board->ResumeGame("last")) << person.Texts().join("; ").toStdString();
    if (!board->Link().table.setterms) GTEST_SKIP() << "the library cannot continue a game";
    ASSERT_EQ(RecordMoves(board.game()), kept);
    ASSERT_EQ(board.game().MovesPlayed, static_cast<int32_t>(kept.size()));

    LocalPlayer player(board, 22, static_cast<int>(kept.size()) + 16);
    player.enabled = false;
    board.ChooseColour(Black);
    board.Start();
    ASSERT_TRUE(board->Timer1->isActive()) << person.Texts().join("; ").toStdString();

    // GNU Go's own board, once it has been handed the game and the side to move has played.
    if (board.game().GameState != MyTurn) {
        ASSERT_TRUE(QTest::qWaitFor([&] { return board.game().GameState == MyTurn; }, 30000))
            << "no move from GNU Go after the hand-over; " << gnugo.Log() << person.Texts().join("; ").toStdString();
    }
    const auto ours = std::pair{GtpClient::Stones(board.game(), Black), GtpClient::Stones(board.game(), White)};
    EXPECT_TRUE(WaitUntil([&] { return EngineStones(record) == ours; }, Ms(20000)))
        << "GNU Go's board is another than the resumed one; " << gnugo.Log();
    EXPECT_GE(EngineRecord(record, kept.size()).size(), kept.size());

    player.enabled = true;
    player.Move();
    ASSERT_TRUE(QTest::qWaitFor([&] { return board.Over(person.dialogsAnswered); }, 300000))
        << "the game did not end after " << board.game().MovesPlayed << " moves; " << gnugo.Log()
        << person.Texts().join("; ").toStdString();

    const GameData& game = board.game();
    RecordProperty("kept", static_cast<int>(kept.size()));
    RecordProperty("moves", game.MovesPlayed);
    EXPECT_EQ(person.Texts(), QStringList{"2 Passes!! Game Over!!"});
    EXPECT_EQ(game.PassCount, 2);
    EXPECT_NE(board->ShownCount(), nullptr) << "no count after two passes";
    EXPECT_GT(game.MovesPlayed, static_cast<int32_t>(kept.size()));

    // The board's history, the saved file and the new kept copy: the old moves once, then the new.
    const std::vector<Move> moves = RecordMoves(game);
    ASSERT_EQ(moves.size(), static_cast<size_t>(game.MovesPlayed));
    EXPECT_TRUE(std::equal(kept.begin(), kept.end(), moves.begin())) << Describe(moves);
    for (size_t i = 0; i < moves.size(); ++i)
        EXPECT_EQ(HistoryOf(game).moves[i].colour, i % 2 == 0 ? Black : White) << "move " << i + 1;
    EXPECT_EQ(SgfMoves(file.toStdString()), moves);
    std::vector<fs::path> now = GameFiles(state.folder);
    std::erase(now, copy);
    ASSERT_EQ(now.size(), 1u) << "no new kept copy, or more than one";
    EXPECT_EQ(SgfMoves(now[0].string()), moves);
    // The game went on in the new copy and ended there: "last" offers neither, not the old one.
    const auto last = NewestUnfinishedGame(state.folder);
    EXPECT_FALSE(last) << "offered again: " << last->string();
}

}  // namespace
