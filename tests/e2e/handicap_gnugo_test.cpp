// A handicap game with every part real: handicap 4 chosen in the window's menu against GNU Go in
// GMP mode (which places its own stones from the HANDICAP answer) and in GTP mode behind gtp2gmp
// (fixed_handicap to the engine), played by presses on the window (the fixture's clicks, not X
// input) to two passes; GNU Go's stones equal the board's at the end. And two boards with handicap
// 3 chosen on Black's only: White's learns it from the answer and places the same stones.
#include <gtest/gtest.h>

#include <filesystem>

#include "answerer.h"
#include "gnugo.h"
#include "gtp2gmp.h"
#include "line.h"
#include "position.h"
#include "random_game.h"
#include "window.h"
#include "window_pair.h"

namespace {

using namespace qxj;
using namespace qxj::test;

constexpr int LeastMoves = 30;
constexpr int MostMoves = 250;

QAction* Item(const std::vector<QAction*>& items, const char* name) {
    for (QAction* item : items)
        if (item->objectName() == QLatin1String(name)) return item;
    ADD_FAILURE() << "no item " << name;
    return nullptr;
}

void ExpectHandicapStones(const GameData& game, int32_t handicap) {
    EXPECT_EQ(game.History.handicap, handicap);
    EXPECT_EQ(game.History.setup.size(), static_cast<size_t>(handicap));
    for (const Point p : FixedHandicap(handicap)) {
        EXPECT_NE(std::find(game.History.setup.begin(), game.History.setup.end(), SetupStone{p, Black}),
                  game.History.setup.end())
            << p.x << "," << p.y;
    }
    ASSERT_FALSE(game.History.moves.empty());
    EXPECT_EQ(game.History.moves.front().colour, White) << "Black moved first";
}

// Plays Black by presses until the game ends by two passes: a move of its own until enough are
// played, then passes.
void PlayToTheEnd(Window& board, Answerer& person, const std::string& log) {
    std::mt19937 rng(3);
    while (!board.Over(person.dialogsAnswered)) {
        ASSERT_TRUE(QTest::qWaitFor([&] { return board.game().GameState == MyTurn || board.Over(person.dialogsAnswered); }, 30000))
            << "no move from GNU Go after " << board.game().MovesPlayed << " moves; "
            << person.Texts().join("; ").toStdString() << log;
        if (board.Over(person.dialogsAnswered)) break;
        const GameData& g = board.game();
        const Point move = g.MovesPlayed >= LeastMoves || g.MovesPlayed >= MostMoves ? Point{0, 0} : ChooseMove(g, Black, rng);
        const int before = g.MovesPlayed;
        if (move == Point{0, 0}) board.Pass();
        else board.Press(move, rng);
        ASSERT_EQ(board.game().MovesPlayed, before + 1) << "our move " << move.x << "," << move.y << " was not taken";
    }
}

TEST(HandicapAgainstGnuGo, FourStonesInGmpMode) {
    TempDir dir;
    const std::string device = dir.path + "/com1", sgf = dir.path + "/gnugo.sgf";
    setenv("QXJCOM_COM1", device.c_str(), 1);
    Child gnugo(SocatTo(device, GnuGoGmp(sgf, "white")), -1, dir.path + "/gnugo.log");
    ASSERT_TRUE(WaitUntil([&] { return std::filesystem::exists(device); }, 20000ms));
    Window board;
    Answerer person;
    board.ChooseItem(Item(board->HandicapItems, "Handicap4"));
    ASSERT_EQ(board.game().History.handicap, 4);
    board.Start();
    ASSERT_TRUE(board->Timer1->isActive()) << person.Texts().join("; ").toStdString();
    ASSERT_NO_FATAL_FAILURE(PlayToTheEnd(board, person, ReadFile(dir.path + "/gnugo.log")));
    ExpectHandicapStones(board.game(), 4);
    EXPECT_EQ(person.Texts(), QStringList{"2 Passes!! Game Over!!"});
    // GNU Go writes its record at the game's end; replayed, it holds the board's stones.
    ASSERT_TRUE(WaitUntil([&] { return std::filesystem::exists(sgf); }, 20000ms)) << "GNU Go wrote no record";
    GtpClient reader;
    ASSERT_TRUE(reader.Send("loadsgf " + sgf));
    EXPECT_EQ(reader.ListStones(Black), GtpClient::Stones(board.game(), Black));
    EXPECT_EQ(reader.ListStones(White), GtpClient::Stones(board.game(), White));
    EXPECT_EQ(board.PictureMismatch(), "");
}

TEST(HandicapAgainstGnuGo, FourStonesBehindTheGtpBridge) {
    TempDir dir;
    const std::string record = dir.path + "/engine.record";
    GnuGoOpponent gnugo(dir.path, "1", GnuGoEngine(record));
    ASSERT_TRUE(gnugo.Ready());
    Window board;
    Answerer person;
    board.ChooseItem(Item(board->HandicapItems, "Handicap4"));
    board.Start();
    ASSERT_TRUE(board->Timer1->isActive()) << person.Texts().join("; ").toStdString();
    ASSERT_NO_FATAL_FAILURE(PlayToTheEnd(board, person, gnugo.Log()));
    ExpectHandicapStones(board.game(), 4);
    const auto [black, white] = EngineStones(record);
    EXPECT_EQ(black, GtpClient::Stones(board.game(), Black));
    EXPECT_EQ(white, GtpClient::Stones(board.game(), White));
    EXPECT_EQ(board.PictureMismatch(), "");
}

TEST(HandicapOnAPair, WhitesBoardLearnsThreeStonesFromBlacks) {
    WindowPair pair;
    ASSERT_TRUE(pair.Laid());
    Window& white = pair.white();
    Window& black = pair.black();
    Watchdog watchdog(std::chrono::seconds(90));
    Answerer hand;
    black.ChooseItem(Item(black->HandicapItems, "Handicap3"));
    white.Start();
    black.Start();
    std::mt19937 rng(9);
    for (int32_t n = 0; n < 8; ++n) {
        Window& mover = n % 2 == 0 ? white : black;
        ASSERT_TRUE(QTest::qWaitFor([&] { return mover.game().GameState == MyTurn; }, 20000))
            << "no turn for move " << n + 1 << "; " << hand.Texts().join("; ").toStdString();
        mover.Press(ChooseMove(mover.game(), mover.game().MyColor, rng), rng);
    }
    ASSERT_TRUE(QTest::qWaitFor([&] { return white.game().MovesPlayed == 8 && black.game().MovesPlayed == 8; }, 20000));
    for (const Window* w : {&white, &black}) {
        ExpectHandicapStones(w->game(), 3);
        EXPECT_EQ(w->PictureMismatch(), "");
    }
    EXPECT_EQ(white.game().Board, black.game().Board);
    EXPECT_EQ(white.game().History.setup, black.game().History.setup);
    EXPECT_EQ(white.game().History.moves, black.game().History.moves);
    EXPECT_TRUE(hand.Texts().isEmpty()) << hand.Texts().join("; ").toStdString();
}

}  // namespace
