// A game of well over 500 moves, rich in captures, through the real window and library against
// the far end: the record, the board, the far end's own account and the saved file, read back by
// an independent SGF reader, hold every move in order; and memory stays flat as the game grows.
#include <QTemporaryDir>

#include <cstdio>
#include <sstream>

#include "answerer.h"
#include "far_end.h"
#include "sabaki_sgf.h"
#include "sgf_moves.h"
#include "window.h"

namespace {

using namespace qxj;
using namespace qxj::test;

TEST(LongGame, EveryMoveKeptAndMemoryFlat) {
    const int length = EnvInt("QXJ_LONG_GAME_MOVES", 600);
    const int warmUp = 100;
    Ports ports;
    FarEnd end({.seed = 11, .passFrom = length});
    ports.Plug(end);
    QTemporaryDir dir;
    Window w;
    FollowingLink link(w->Link().table, &end);
    Answerer hand({.saveDir = dir.path(), .game = &w.game()});
    hand.strict = true;
    Watchdog watchdog(std::chrono::seconds(40));
    LocalPlayer player(w, 11, length);
    int64_t warm = 0, late = 0;
    player.beforeMove = [&](int32_t played) {
        if (played == warmUp) warm = ResidentBytes();
        if (played == length) late = ResidentBytes();
    };

    const auto began = std::chrono::steady_clock::now();
    w.Click(w.Centre(w->StartBtn));
    ASSERT_EQ(w->Game().GameState, MyTurn);
    player.Move();
    // Two moves a tick at best; the end's box and save dialog are answered by the hand.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !hand.saved.empty() && !QApplication::activeModalWidget(); },
                                length * 500 + 60000))
        << "stuck after " << w->Game().MovesPlayed << " moves";
    const auto seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();

    const GameData& game = w->Game();
    EXPECT_EQ(hand.Texts(), QStringList{QStringLiteral("2 Passes!! Game Over!!")});
    EXPECT_EQ(game.MovesPlayed, length + 2);
    EXPECT_TRUE(Consistent(*w.form));
    const std::vector<Move> record = RecordMoves(game);
    EXPECT_EQ(record, end.Moves()) << "the far end saw another game";
    const QString file = hand.saved.front().path;
    EXPECT_EQ(SgfMoves(file.toStdString()), record);
    const std::string output = ReadBySabaki({file.toStdString()});
    const std::vector<Move> read = SabakiMoves(output);
    EXPECT_EQ(read, record) << output.substr(0, 2000);
    for (size_t i = 0; i < read.size(); ++i)
        ASSERT_EQ(read[i].colour, i % 2 == 0 ? Black : White) << "move " << i + 1;

    const int captured = game.Hama[Black] + game.Hama[White];
    EXPECT_GT(captured, length / 10) << "too few captures to exercise the record";
    const double growth = static_cast<double>(late - warm) / (1 << 20);
    std::printf("Long game: %d moves and passes in %.0f s, %d stones captured (Black lost %d, White %d), "
                "%d record entries; resident memory %.1f MB after %d moves, %.1f MB after %d (%+.2f MB)\n",
                static_cast<int>(game.MovesPlayed), seconds, captured, game.Hama[Black], game.Hama[White], game.RecordLength,
                warm / 1048576.0, warmUp, late / 1048576.0, length, growth);
    EXPECT_LT(growth, 4.0) << "memory grows with the game";
}

}  // namespace
