// A received move that the rules refuse ends the game, through every real part: a GMP peer scripted
// by the test sends it over a pty to qxjcom.dll, and the window, driven by presses, must show the
// message with the move's numbers, stop its timer, and keep and save the game as it stood.
#include <gtest/gtest.h>

#include <QFile>

#include <cstdlib>
#include <future>
#include <sstream>

#include "coords.h"
#include "answerer.h"
#include "line.h"
#include "sgf_moves.h"
#include "window.h"
#include "random_game.h"

namespace {

using namespace qxj;
using namespace qxj::test;
using gmp::Command;

struct RefusedCase {
    const char* name;
    int32_t colour;             // the board's
    std::vector<Point> moves;   // from Black's first; the last one, the peer's, is refused
};

void PrintTo(const RefusedCase& c, std::ostream* os) { *os << c.name; }

int32_t Mover(size_t index) { return index % 2 == 0 ? Black : White; }

// The far end: opens the game as GNU Go would, plays its moves, checks ours. Returns what went
// wrong, or "".
std::string PlayPeer(int fd, const RefusedCase& c) {
    ScriptedPeer peer(fd);
    std::ostringstream wrong;
    // The library's next packet other than an OK.
    auto next = [&](Command expected, int value) {
        for (;;) {
            const auto p = peer.Next(15000ms);
            if (!p) {
                wrong << "nothing from the board while waiting for command " << static_cast<int>(expected);
                return false;
            }
            if (p->command == Command::Ok) continue;
            if (p->command != expected || (value >= 0 && p->value != value)) {
                wrong << "command " << static_cast<int>(p->command) << " value " << p->value << " instead of "
                      << static_cast<int>(expected) << " value " << value;
                return false;
            }
            return true;
        }
    };
    if (c.colour == Black) {
        if (!next(Command::NewGame, 0)) return wrong.str();
    } else {
        // A White board says nothing but its nudges until the game is offered.
        if (!peer.Next(15000ms)) return "no nudge from the White board";
        peer.Send(peer.Command(Command::NewGame, 0));
        if (!peer.AnswerQuestions(15000ms)) return "the White board did not close its questions";
    }
    peer.Send(peer.Command(Command::Query, gmp::QueryColour));
    if (!next(Command::Answer, c.colour == Black ? gmp::AnswerBlack : gmp::AnswerWhite)) return wrong.str();
    peer.Send(peer.Ok());
    for (size_t i = 0; i < c.moves.size(); ++i) {
        const uint16_t value = gmp::MoveValue(Mover(i), GmpValue(c.moves[i]));
        if (Mover(i) == c.colour) {
            if (!next(Command::Move, value)) return wrong.str();
            peer.Send(peer.Ok());
        } else {
            peer.Send(peer.Command(Command::Move, value));
        }
    }
    return "";
}

class RefusedMove : public ::testing::TestWithParam<RefusedCase> {};

TEST_P(RefusedMove, EndsTheGameWithItsNumbersAndKeepsTheRecord) {
    const RefusedCase& c = GetParam();
    const Point refused = c.moves.back();
    const std::vector<Point> kept(c.moves.begin(), c.moves.end() - 1);
    TempDir dir;
    const QString file = QString::fromStdString(dir.path + "/game.sgf");
    Pty pty;
    setenv("QXJCOM_COM1", pty.path.c_str(), 1);

    Window board;
    Answerer person;
    person.names = {file};
    board.ChooseColour(c.colour);
    auto peer = std::async(std::launch::async, PlayPeer, pty.master, std::cref(c));
    board.Start();
    std::mt19937 rng(3);
    for (size_t i = 0; i < kept.size(); ++i) {
        if (Mover(i) != c.colour) continue;
        ASSERT_TRUE(QTest::qWaitFor([&] { return board.game().GameState == MyTurn; }, 20000)) << "move " << i;
        board.Press(kept[i], rng);
    }
    ASSERT_TRUE(QTest::qWaitFor([&] { return board.Over(person.dialogsAnswered); }, 20000));
    EXPECT_EQ(peer.get(), "");

    const GameData& g = board.game();
    EXPECT_EQ(person.Texts(), QStringList{QString("Irregal Move (X,Y)=%1,%2 recieved!!  Game Over!!")
                                               .arg(refused.x)
                                               .arg(refused.y)});
    EXPECT_FALSE(board->Timer1->isActive());
    EXPECT_EQ(g.GameState, OpponentTurn);
    EXPECT_EQ(g.MovesPlayed, static_cast<int32_t>(kept.size()));
    EXPECT_EQ(g.PassCount, 0);
    // The opponent's read-out still shows its last move that was played, if any.
    QString shown = "X,Y=";
    for (size_t i = 0; i < kept.size(); ++i)
        if (Mover(i) != c.colour) shown = QString("X,Y=%1,%2").arg(kept[i].x).arg(kept[i].y);
    EXPECT_EQ((c.colour == Black ? board->WhitePosition : board->BlackPosition)->text(), shown);

    // The board is the game before the refused move, on the window too, and so is the file.
    GameData replay;
    ResetGame(replay);
    NullObserver none;
    for (size_t i = 0; i < kept.size(); ++i) ASSERT_TRUE(PlayMove(replay, none, kept[i].x, kept[i].y, Mover(i)));
    EXPECT_EQ(g.Board, replay.Board);
    EXPECT_EQ(g.Hama, replay.Hama);
    EXPECT_EQ(board.PictureMismatch(), "");
    ASSERT_TRUE(QFile::exists(file));
    EXPECT_EQ(Points(SgfMoves(file.toStdString())), kept);
}

INSTANTIATE_TEST_SUITE_P(
    Match, RefusedMove,
    ::testing::Values(
        RefusedCase{"OccupiedPoint", Black, {{4, 4}, {4, 4}}},
        // Black takes the ko at (3, 2); White takes back at once.
        RefusedCase{"KoRetake", Black,
                    {{2, 1}, {3, 1}, {1, 2}, {2, 2}, {2, 3}, {4, 2}, {10, 10}, {3, 3}, {3, 2}, {2, 2}}},
        // Black plays into White's corner, where its stone would have no liberty.
        RefusedCase{"Suicide", White, {{10, 10}, {2, 1}, {10, 11}, {1, 2}, {1, 1}}}),
    [](const ::testing::TestParamInfo<RefusedCase>& info) { return info.param.name; });

}  // namespace
