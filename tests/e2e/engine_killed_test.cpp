// GNU Go as a GTP engine behind the bridge, as ./run --engine lays it, killed while it thinks on
// its own turn. A library that says when the far end has gone shows the box with the bridge's
// reason, the clocks stop and the game so far can be saved; one that cannot leaves the board
// waiting, and the case ends there as skipped.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <QFile>

#include <fstream>

#include "answerer.h"
#include "gnugo.h"
#include "sgf_moves.h"
#include "window.h"

namespace {

using namespace qxj;
using namespace qxj::test;

// An engine command that writes its process id to `dir`/engine.pid and becomes GNU Go.
std::string EngineWithPidFile(const std::string& dir) {
    const std::string script = dir + "/engine.sh";
    std::ofstream(script) << "#!/bin/sh\necho $$ > " << dir << "/engine.pid\nexec " << GnuGoPath()
                          << " --mode gtp --level 1\n";
    chmod(script.c_str(), 0755);
    return script;
}

TEST(EngineKilled, OnItsTurnTheBoardSaysWhyStopsTheClocksAndSaves) {
    TempDir dir;
    GnuGoOpponent gnugo(dir.path, "1", EngineWithPidFile(dir.path));
    ASSERT_TRUE(gnugo.Ready());
    const QString file = QString::fromStdString(dir.path + "/game.sgf");

    Answerer person;
    Window board;
    person.names = {file};
    board.ChooseColour(Black);
    board.Start();
    ASSERT_TRUE(board->Timer1->isActive()) << person.Texts().join("; ").toStdString();

    // One exchange, then the engine is stopped before our second stone so that it dies thinking.
    std::mt19937 rng(5);
    board.Press({4, 4}, rng);
    ASSERT_TRUE(QTest::qWaitFor([&] { return board.game().GameState == MyTurn; }, 30000)) << gnugo.Log();
    const pid_t engine = std::stoi(ReadFile(dir.path + "/engine.pid"));
    ASSERT_EQ(kill(engine, SIGSTOP), 0);
    const auto second = RandomLegalPoint(board.game(), rng);
    ASSERT_TRUE(second);
    board.Press(*second, rng);
    ASSERT_EQ(board.game().GameState, OpponentTurn);
    QTest::qWait(300);  // the bridge has asked for its move by now
    ASSERT_EQ(kill(engine, SIGKILL), 0);

    if (!board->Link().table.farend) {
        QTest::qWait(2000);
        EXPECT_TRUE(person.seen.empty());
        EXPECT_TRUE(board->Timer1->isActive());
        GTEST_SKIP() << "the library offers no farend: the board waits, as it always has; " << gnugo.Log();
    }

    ASSERT_TRUE(QTest::qWaitFor([&] { return !person.seen.empty(); }, 10000))
        << "no box after the engine died; " << gnugo.Log();
    ASSERT_EQ(person.seen.size(), 1u) << person.Texts().join(" | ").toStdString();
    const QString text = person.seen[0].text;
    EXPECT_TRUE(text.startsWith("The opponent is gone: the line hung up.\n")) << text.toStdString();
    EXPECT_TRUE(text.contains("signal 9")) << "the bridge's reason is not the last words: " << text.toStdString();
    EXPECT_EQ(board->StatusBar1->PanelText(1), "Opponent gone");
    EXPECT_FALSE(board->Timer1->isActive());

    const QString black = board->BlackTime->text(), white = board->WhiteTime->text();
    QTest::qWait(1500);
    EXPECT_EQ(board->BlackTime->text(), black);
    EXPECT_EQ(board->WhiteTime->text(), white);

    board->SaveS1->trigger();
    EXPECT_EQ(SgfMoves(file.toStdString()), RecordMoves(board.game()));
    EXPECT_EQ(board.game().MovesPlayed, 3);
}

// The same death, then Start: the launcher's fresh cable is opened, the fresh bridge is handed the
// game the board wrote at Start, and GNU Go goes on with it from the side to move. The record holds
// every move once.
TEST(EngineKilled, ThenStartGoesOnWithTheGame) {
    TempDir dir;
    GnuGoOpponent gnugo(dir.path, "1", EngineWithPidFile(dir.path), dir.path + "/handover.sgf");
    ASSERT_TRUE(gnugo.Ready());
    const QString file = QString::fromStdString(dir.path + "/game.sgf");

    Answerer person;
    Window board;
    person.names = {file};
    board.ChooseColour(Black);
    board.Start();
    ASSERT_TRUE(board->Timer1->isActive()) << person.Texts().join("; ").toStdString();
    if (!board->Link().table.farend || !board->Link().table.setterms)
        GTEST_SKIP() << "the library cannot tell that the far end has gone, or cannot continue a game";

    std::mt19937 rng(7);
    board.Press({4, 4}, rng);
    ASSERT_TRUE(QTest::qWaitFor([&] { return board.game().GameState == MyTurn; }, 30000)) << gnugo.Log();
    const pid_t engine = std::stoi(ReadFile(dir.path + "/engine.pid"));
    ASSERT_EQ(kill(engine, SIGSTOP), 0);
    const auto second = RandomLegalPoint(board.game(), rng);
    ASSERT_TRUE(second);
    board.Press(*second, rng);
    ASSERT_EQ(board.game().GameState, OpponentTurn);
    const auto oldCable = gnugo.Cable();
    QTest::qWait(300);  // the bridge has asked for its move by now
    ASSERT_EQ(kill(engine, SIGKILL), 0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !person.seen.empty(); }, 10000)) << gnugo.Log();
    ASSERT_EQ(board->StatusBar1->PanelText(1), "Opponent gone");
    ASSERT_TRUE(gnugo.Ready(oldCable)) << "no fresh cable; " << gnugo.Log();

    board.Start();
    EXPECT_EQ(person.seen.size(), 1u) << person.Texts().join(" | ").toStdString();
    ASSERT_TRUE(board->Timer1->isActive()) << person.Texts().join(" | ").toStdString();
    EXPECT_EQ(board.game().GameState, OpponentTurn);
    EXPECT_NE(ReadFile(dir.path + "/handover.sgf").find(";B["), std::string::npos);
    // GNU Go answers the second stone, then plays on.
    for (int32_t moves = 4; moves <= 8; moves += 2) {
        ASSERT_TRUE(QTest::qWaitFor([&] { return board.game().MovesPlayed >= moves - 1 && board.game().GameState == MyTurn; },
                                    30000))
            << "the game did not go on; " << gnugo.Log() << person.Texts().join(" | ").toStdString();
        const auto next = RandomLegalPoint(board.game(), rng);
        ASSERT_TRUE(next);
        board.Press(*next, rng);
    }
    ASSERT_TRUE(QTest::qWaitFor([&] { return board.game().GameState == MyTurn; }, 30000)) << gnugo.Log();
    EXPECT_EQ(person.seen.size(), 1u) << person.Texts().join(" | ").toStdString();
    EXPECT_EQ(board.game().MovesPlayed, 10);
    for (size_t i = 0; i < HistoryOf(board.game()).moves.size(); ++i)
        EXPECT_EQ(HistoryOf(board.game()).moves[i].colour, i % 2 == 0 ? Black : White) << "move " << i + 1;
    board->SaveS1->trigger();
    EXPECT_EQ(SgfMoves(file.toStdString()), RecordMoves(board.game()));
}

}  // namespace
