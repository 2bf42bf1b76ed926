// Whole games against CGoban 1, a GMP board nobody here wrote: its "Go Modem" device player on one
// end of a pty cable, our window (offscreen) with qxjcom.dll on the other; CGoban clicked with
// xdotool on a private Xvfb and read back from its picture. Each game has a capture, a take-back
// asked by CGoban (four moves: it steps back, then plays), one asked by our board, and two passes;
// CGoban's saved record and ours hold the same moves.
#include <gtest/gtest.h>

#include <QFile>

#include <string>
#include <vector>

#include "answerer.h"
#include "cgoban.h"
#include "far_end.h"
#include "sgf_moves.h"
#include "window.h"

namespace {

using namespace qxj;
using namespace qxj::test;

// One step of a scripted game: a stone or a pass of the side to move, CGoban stepping back `back`
// moves (its next stone then carries the request), or our board's Take Back.
struct Step {
    enum Kind { Stone, Pass, CGobanBack, OurTakeBack } kind;
    Point point{};
    int back = 0;
};
Step S(int32_t x, int32_t y) { return {Step::Stone, {x, y}}; }
const Step P{Step::Pass};
Step Back(int n) { return {Step::CGobanBack, {}, n}; }
const Step TakeBack{Step::OurTakeBack};

struct CGobanGame {
    const char* name;
    int32_t board;  // our board's colour; CGoban's player has the other
    std::vector<Step> steps;
    Point captured;  // the stone taken by the capture
};

// Black first. CGoban steps back on its own turn and plays anew; our Take Back comes on ours and
// takes our last move and CGoban's answer; the capture comes after both, so it stays.
const CGobanGame kGames[] = {
    {"BoardBlack",
     Black,
     {S(4, 4), S(16, 16), S(16, 4), S(4, 16), S(10, 10), Back(4), S(15, 15), S(16, 4), S(10, 11), S(9, 11), S(4, 16),
      TakeBack, S(3, 3), S(3, 17), S(9, 11), S(16, 16), S(11, 11), S(4, 16), S(10, 10), S(17, 3), S(10, 12), S(17, 17),
      P, P},
     {10, 11}},
    {"BoardWhite",
     White,
     {S(4, 4), S(16, 16), S(16, 4), S(4, 16), Back(4), S(15, 15), S(16, 4), S(10, 11), S(9, 11), S(4, 4), TakeBack,
      S(3, 3), S(3, 17), S(9, 11), S(16, 16), S(11, 11), S(4, 16), S(10, 10), S(17, 3), S(10, 12), P, P},
     {10, 11}},
};

class GameAgainstCGoban : public ::testing::TestWithParam<CGobanGame> {};

TEST_P(GameAgainstCGoban, CaptureTakeBacksAndPassesTheRecordsAgree) {
    const CGobanGame& c = GetParam();
    if (!HaveCGoban()) GTEST_SKIP() << "cgoban is installed by scripts/deps.sh";
    TempDir dir;
    const int32_t theirs = Opponent(c.board);
    CGoban cgoban(dir.path, theirs);
    ASSERT_TRUE(cgoban.Ready()) << ReadFile(dir.path + "/xvfb.log");
    Ports ports;
    ports.Plug(cgoban.BoardDevice());
    const QString file = QString::fromStdString(dir.path + "/board.sgf");
    Window board;
    Answerer person;
    person.yes = true;
    person.names = {file};
    Watchdog watchdog(std::chrono::seconds(240));
    const auto report = [&](const std::string& what) {
        return what + "; CGoban: " + cgoban.Screenshot(what.substr(0, what.find(' '))) + "; windows: " + cgoban.Windows() +
               "; board said: " + person.Texts().join(" | ").toStdString();
    };
    board.ChooseColour(c.board);
    // Our Black gives up after a few seconds of silence: CGoban's game comes first.
    ASSERT_TRUE(cgoban.OpenGame()) << report("no-game CGoban opened no game");
    board.Start();
    ASSERT_TRUE(board->Timer1->isActive()) << report("no-start");
    ASSERT_TRUE(cgoban.AwaitHandshake()) << report("no-handshake the two ends agreed on no game");

    std::vector<Move> played;  // the game as both boards must hold it
    bool captureSeen = false;
    const auto mover = [&] { return played.size() % 2 ? White : Black; };
    const auto shown = [&](int32_t moves) {
        return QTest::qWaitFor([&] { return board.game().MovesPlayed == moves; }, 30000);
    };
    for (size_t i = 0; i < c.steps.size(); ++i) {
        const Step& step = c.steps[i];
        const std::string at = "step " + std::to_string(i);
        SCOPED_TRACE(at);
        const bool ours = mover() == c.board;
        // After CGoban's steps back our board still holds those moves until its next stone asks.
        const auto before = static_cast<int32_t>(played.size());
        if (i == 0 || c.steps[i - 1].kind != Step::CGobanBack) {
            ASSERT_EQ(board.game().MovesPlayed, before) << report(at);
        }
        switch (step.kind) {
            case Step::Stone:
            case Step::Pass: {
                const Point p = step.kind == Step::Pass ? Point{0, 0} : step.point;
                if (ours) {
                    ASSERT_TRUE(QTest::qWaitFor([&] { return board.game().GameState == MyTurn; }, 30000)) << report(at);
                    if (p.IsPass()) board.Pass();
                    else board.ClickPoint(p.x, p.y);
                    ASSERT_TRUE(shown(before + 1)) << report(at + " our move was not taken");
                    if (!p.IsPass()) {
                        ASSERT_TRUE(cgoban.AwaitStone(p, c.board)) << report(at + " CGoban does not show our move");
                    }
                } else if (p.IsPass()) {
                    ASSERT_TRUE(cgoban.Pass());
                    ASSERT_TRUE(shown(before + 1)) << report(at + " CGoban's pass did not come");
                } else {
                    ASSERT_TRUE(cgoban.Play(p, theirs)) << report(at + " CGoban did not take the click");
                    ASSERT_TRUE(shown(before + 1)) << report(at + " CGoban's move did not come");
                }
                EXPECT_EQ(board.game().History.moves.back().point, p);
                played.push_back({p.x, p.y, mover()});
                if (!captureSeen && board.game().Hama[theirs] > 0) {
                    ASSERT_EQ(board.game().Board[c.captured.x][c.captured.y], Empty);
                    ASSERT_TRUE(cgoban.AwaitStone(c.captured, Empty)) << report(at + " CGoban keeps the captured stone");
                    captureSeen = true;
                }
                break;
            }
            case Step::CGobanBack:
                ASSERT_FALSE(ours) << "CGoban steps back on its own turn";
                for (int n = 0; n < step.back; ++n) {
                    ASSERT_TRUE(cgoban.StepBack());
                    const Move last = played.back();
                    if (!last.IsPass()) {
                        ASSERT_TRUE(cgoban.AwaitStone(last.point(), Empty)) << report(at + " no step back");
                    }
                    played.pop_back();
                }
                // Its next stone asks, and the person says yes; the stones go here too.
                break;
            case Step::OurTakeBack:
                ASSERT_TRUE(ours) << "our board asks on its own turn";
                board.ChooseItem(board->TakeBack1);
                ASSERT_TRUE(shown(before - 2)) << report(at + " our take-back was not taken");
                ASSERT_TRUE(cgoban.DismissNote()) << report(at + " CGoban's note of the take-back");
                played.resize(played.size() - 2);
                break;
        }
        if (step.kind == Step::CGobanBack) continue;
        ASSERT_EQ(board.game().MovesPlayed, static_cast<int32_t>(played.size())) << report(at);
    }
    ASSERT_TRUE(QTest::qWaitFor([&] { return board.Over(person.dialogsAnswered); }, 30000)) << report("no-end");
    EXPECT_EQ(person.Texts(), (QStringList{"The opponent asks to take back 4 moves. Allow it?", "2 Passes!! Game Over!!"}));
    EXPECT_TRUE(captureSeen) << "a game without a capture";
    EXPECT_EQ(board.game().Board[c.captured.x][c.captured.y], Empty);
    EXPECT_EQ(board.PictureMismatch(), "");

    // The two records: ours as saved at the end, CGoban's by its Save Game.
    ASSERT_TRUE(QFile::exists(file));
    ASSERT_TRUE(cgoban.Save()) << report("no-save CGoban wrote no record");
    // CGoban keeps the moves it took back as variations; its main line is the game.
    const std::vector<Move> ourMoves = SgfMoves(file.toStdString()), theirMoves = SgfMainLine(cgoban.Record());
    EXPECT_EQ(ourMoves, played);
    EXPECT_EQ(theirMoves, played) << ReadFile(cgoban.Record());
}

INSTANTIATE_TEST_SUITE_P(CGoban, GameAgainstCGoban, ::testing::ValuesIn(kGames),
                         [](const ::testing::TestParamInfo<CGobanGame>& info) { return info.param.name; });

}  // namespace
