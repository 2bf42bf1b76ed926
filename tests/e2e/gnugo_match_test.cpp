// Whole matches against GNU Go with every part real: the window offscreen, driven by mouse presses
// on the board; qxjcom.dll from the run directory; the cable and the fresh GNU Go per game of
// scripts/opponent.sh, as ./run lays them. The saved record, read by GNU Go, must end in the
// position on our board.
#include <gtest/gtest.h>

#include <QFile>

#include <cstdlib>
#include <filesystem>
#include <set>

#include "gnugo.h"
#include "answerer.h"
#include "line.h"
#include "sgf_moves.h"
#include "window.h"
#include "random_game.h"

namespace {

using namespace qxj;
using namespace qxj::test;

constexpr int LeastMoves = 40;
constexpr int MostMoves = 200;  // a game that finds no capture by then fails

struct GameCase {
    const char* name;
    int32_t colour;
    uint32_t seed;
    bool gtp = false;  // GNU Go in GTP mode behind the bridge, rather than in GMP mode
};

// GNU Go as a GTP engine, the command line a person gives ./run --engine.
std::string GtpEngine() { return GnuGoPath() + " --mode gtp --level 1"; }

void PrintTo(const GameCase& c, std::ostream* os) { *os << c.name; }

class GameAgainstGnuGo : public ::testing::TestWithParam<GameCase> {};

TEST_P(GameAgainstGnuGo, PlayedByPressesToTwoPassesSavedAndReadBack) {
    const GameCase& c = GetParam();
    TempDir dir;
    GnuGoOpponent gnugo(dir.path, "1", c.gtp ? GtpEngine() : "");
    ASSERT_TRUE(gnugo.Ready());
    const QString file = QString::fromStdString(dir.path + "/game.sgf");

    Window board;
    Answerer person;
    person.names = {file};
    board.ChooseColour(c.colour);
    board->BName->setText(c.colour == Black ? "qxjboard" : "GNU Go");
    board->WName->setText(c.colour == Black ? "GNU Go" : "qxjboard");
    board.Start();
    ASSERT_TRUE(board->Timer1->isActive()) << person.Texts().join("; ").toStdString();

    std::mt19937 rng(c.seed);
    while (!board.Over(person.dialogsAnswered)) {
        ASSERT_TRUE(QTest::qWaitFor([&] { return board.game().GameState == MyTurn || board.Over(person.dialogsAnswered); }, 30000))
            << "no move from GNU Go after " << board.game().MovesPlayed << " moves; " << person.Texts().join("; ").toStdString()
            << gnugo.Log();
        if (board.Over(person.dialogsAnswered)) break;
        const GameData& g = board.game();
        const bool enough = g.MovesPlayed >= LeastMoves && g.Hama[Black] + g.Hama[White] > 0;
        const Point move = enough || g.MovesPlayed >= MostMoves ? Point{0, 0} : ChooseMove(g, c.colour, rng);
        const int before = g.MovesPlayed;
        if (move == Point{0, 0}) board.Pass();
        else board.Press(move, rng);
        ASSERT_EQ(board.game().MovesPlayed, before + 1) << "our move " << move.x << "," << move.y << " was not taken";
    }

    const GameData& g = board.game();
    RecordProperty("moves", g.MovesPlayed);
    RecordProperty("captured", g.Hama[Black] + g.Hama[White]);
    EXPECT_EQ(person.Texts(), QStringList{"2 Passes!! Game Over!!"});
    EXPECT_GE(g.MovesPlayed, LeastMoves);
    EXPECT_GT(g.Hama[Black] + g.Hama[White], 0) << "a game without a capture";
    EXPECT_EQ(g.PassCount, 2);
    EXPECT_EQ(board->BlackPosition->text(), "PASS");
    EXPECT_EQ(board->WhitePosition->text(), "PASS");
    EXPECT_EQ(board->Moves->text(), QString("Turn %1").arg(g.MovesPlayed + 1));
    EXPECT_EQ(board->BlackHama->text(), QString("Hama=%1").arg(g.Hama[White]));
    EXPECT_EQ(board->WhiteHama->text(), QString("Hama=%1").arg(g.Hama[Black]));
    EXPECT_EQ(board.PictureMismatch(), "");

    // The file holds the game, and GNU Go, replaying it, reaches our position.
    ASSERT_TRUE(QFile::exists(file));
    EXPECT_EQ(SgfMoves(file.toStdString()).size(), static_cast<size_t>(g.MovesPlayed));
    GtpClient reader;
    ASSERT_TRUE(reader.Send("loadsgf " + file.toStdString()));
    EXPECT_EQ(reader.ListStones(Black), GtpClient::Stones(g, Black));
    EXPECT_EQ(reader.ListStones(White), GtpClient::Stones(g, White));
    EXPECT_EQ(reader.Ask("captures black"), std::to_string(g.Hama[White]));
    EXPECT_EQ(reader.Ask("captures white"), std::to_string(g.Hama[Black]));

    // The board counts the game it shows, and the count of the saved file agrees with it.
    ASSERT_NE(board->ShownCount(), nullptr) << "no count after two passes";
    const std::string scored = dir.path + "/score.txt";
    ASSERT_EQ(std::system(("'" + std::string(QXJ_RUN_DIR) + "/qxjscore' '" + file.toStdString() + "' >'" + scored + "'").c_str()), 0);
    const std::string block = ReadFile(scored), result = block.substr(block.find("result: ") + 8);
    const std::string status = board->StatusBar1->PanelText(1).toStdString();
    EXPECT_EQ(status.substr(status.rfind(' ') + 1) + "\n", result) << status << " / " << block;
}

INSTANTIATE_TEST_SUITE_P(Match, GameAgainstGnuGo,
                         ::testing::Values(GameCase{"BoardBlack", Black, 11}, GameCase{"BoardWhite", White, 12},
                                           GameCase{"BoardWhiteAgainstGtpBridge", White, 13, true}),
                         [](const ::testing::TestParamInfo<GameCase>& info) { return info.param.name; });

// Reset, then Start, again and again with the colour changed in between: each game is a new one
// with a new GNU Go, which takes the colour the board leaves it; in GMP mode, and in GTP mode behind
// the bridge.
class NewGames : public ::testing::TestWithParam<bool> {};

TEST_P(NewGames, ResetThenStartGivesANewGameEachTime) {
    TempDir dir;
    GnuGoOpponent gnugo(dir.path, "1", GetParam() ? GtpEngine() : "");
    ASSERT_TRUE(gnugo.Ready());
    Window board;
    Answerer person;
    std::mt19937 rng(7);
    for (const int32_t colour : {White, Black, White, Black}) {
        SCOPED_TRACE(colour == Black ? "as Black" : "as White");
        board.ChooseColour(colour);
        ASSERT_EQ(board.game().MyColor, colour);
        const auto cable = gnugo.Cable();
        board.Start();
        ASSERT_NE(board.game().GameState, Idle) << person.Texts().join("; ").toStdString();
        while (board.game().MovesPlayed < 4) {
            ASSERT_TRUE(QTest::qWaitFor([&] { return board.game().GameState == MyTurn; }, 30000))
                << "no move from GNU Go after " << board.game().MovesPlayed << " moves; " << gnugo.Log();
            if (board.game().MovesPlayed >= 4) break;
            board.Press(ChooseMove(board.game(), colour, rng), rng);
        }
        board.Reset();
        // Closing the line ended that GNU Go; the next one waits on a new cable.
        ASSERT_TRUE(gnugo.Ready(cable));
        EXPECT_EQ(board.game().GameState, Idle);
        EXPECT_EQ(board.game().MovesPlayed, 0);
        EXPECT_FALSE(board->Timer1->isActive());
    }
    EXPECT_TRUE(person.Texts().isEmpty()) << person.Texts().join("; ").toStdString();
}

INSTANTIATE_TEST_SUITE_P(Opponent, NewGames, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "GtpBridge" : "GnuGoGmp"; });

}  // namespace
