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
#include "gtp2gmp.h"
#include "random_game.h"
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

void PrintTo(const CGobanGame& c, std::ostream* os) { *os << c.name; }

// Our window and CGoban joined by the cable, CGoban's game opened and agreed; each step of a game
// goes through the clicks a person would make and waits for both boards to show it.
class CGobanMatch {
public:
    explicit CGobanMatch(int32_t boardColour)
        : board_colour(boardColour), theirs(Opponent(boardColour)), cgoban(dir.path, theirs) {}

    // Up to the first move; a fatal failure with the cause when the game did not start.
    void Open() {
        ASSERT_TRUE(cgoban.Ready()) << ReadFile(dir.path + "/xvfb.log");
        ports.Plug(cgoban.BoardDevice());
        person.yes = true;
        person.names = {file};
        board.ChooseColour(board_colour);
        // Our Black gives up after a few seconds of silence: CGoban's game comes first.
        ASSERT_TRUE(cgoban.OpenGame()) << Report("no-game CGoban opened no game");
        board.Start();
        ASSERT_TRUE(board->Timer1->isActive()) << Report("no-start");
        ASSERT_TRUE(cgoban.AwaitHandshake()) << Report("no-handshake the two ends agreed on no game");
    }

    int32_t Mover() const { return played.size() % 2 ? White : Black; }
    bool OurTurn() const { return Mover() == board_colour; }

    // A stone or a pass (0, 0) of the side to move, by whichever board it belongs to.
    void Play(Point p) {
        const bool ours = OurTurn();
        const int32_t colour = Mover();
        const auto before = static_cast<int32_t>(played.size());
        if (!stepped_) {
            ASSERT_EQ(board.game().MovesPlayed, before) << Report("apart");
        }
        if (ours) {
            ASSERT_TRUE(QTest::qWaitFor([&] { return board.game().GameState == MyTurn; }, 30000)) << Report("no-turn");
            if (p.IsPass()) board.Pass();
            else board.ClickPoint(p.x, p.y);
            ASSERT_TRUE(Shown(before + 1)) << Report("ours our move was not taken");
            if (!p.IsPass()) {
                ASSERT_TRUE(cgoban.AwaitStone(p, colour)) << Report("unseen CGoban does not show our move");
            }
        } else if (p.IsPass()) {
            ASSERT_TRUE(cgoban.Pass([&] { return board.game().MovesPlayed == before + 1; }))
                << Report("pass CGoban's pass did not come");
        } else {
            ASSERT_TRUE(cgoban.Play(p, colour)) << Report("click CGoban did not take the click");
            ASSERT_TRUE(Shown(before + 1)) << Report("theirs CGoban's move did not come");
        }
        stepped_ = false;
        EXPECT_EQ(HistoryOf(board.game()).moves.back().point, p);
        played.push_back({p.x, p.y, colour});
        // What a capture takes off our board goes off CGoban's too.
        for (int32_t x = 1; x <= BoardSize; ++x)
            for (int32_t y = 1; y <= BoardSize; ++y)
                if (shown_[x][y] != Empty && board.game().Board[x][y] == Empty) {
                    ASSERT_TRUE(cgoban.AwaitStone({x, y}, Empty)) << Report("kept CGoban keeps a captured stone");
                    ++captured;
                }
        shown_ = board.game().Board;
    }

    // CGoban steps back `count` moves on its own turn; its next stone carries the request, which
    // our person allows.
    void CGobanBack(int count) {
        ASSERT_FALSE(OurTurn()) << "CGoban steps back on its own turn";
        ASSERT_EQ(count % 2, 0) << "after an odd count CGoban waits for our move and sends nothing";
        for (int n = 0; n < count; ++n) {
            const Move last = played.back();
            ASSERT_FALSE(last.point.IsPass()) << "a step back over a pass shows nothing to wait for";
            ASSERT_TRUE(cgoban.StepBack([&] { return cgoban.StoneAt(last.point) == Empty; }))
                << Report("back CGoban did not step back");
            played.pop_back();
        }
        stepped_ = true;
        asks.push_back(count);
        shown_ = Position().Board;
    }

    // Our Take Back on our turn: our last move and CGoban's answer.
    void OurTakeBack() {
        ASSERT_TRUE(OurTurn()) << "our board asks on its own turn";
        const auto before = static_cast<int32_t>(played.size());
        ASSERT_TRUE(QTest::qWaitFor([&] { return board.game().GameState == MyTurn; }, 30000)) << Report("no-turn");
        board.ChooseItem(board->TakeBack1);
        ASSERT_TRUE(Shown(before - 2)) << Report("takeback our take-back was not taken");
        ASSERT_TRUE(cgoban.DismissNote()) << Report("note CGoban's note of the take-back");
        played.resize(played.size() - 2);
        shown_ = board.game().Board;
    }

    // The game as `played` holds it, replayed from the empty board.
    GameData Position() const {
        GameData g;
        BeginGame(g, GameHistory{});
        NullObserver none;
        for (const Move& m : played) AcceptMove(g, none, m.point, m.colour);
        return g;
    }

    // After two passes: our board ended the game and saved it, CGoban saves its own; the records
    // hold the game both boards played.
    void Finish() {
        ASSERT_TRUE(QTest::qWaitFor([&] { return board.Over(person.dialogsAnswered); }, 30000)) << Report("no-end");
        QStringList said;
        for (const int count : asks) said << QString("The opponent asks to take back %1 moves. Allow it?").arg(count);
        said << "2 Passes!! Game Over!!";
        EXPECT_EQ(person.Texts(), said);
        EXPECT_EQ(board.PictureMismatch(), "");
        ASSERT_TRUE(QFile::exists(file));
        ASSERT_TRUE(cgoban.Save()) << Report("no-save CGoban wrote no record");
        // CGoban keeps the moves it took back as variations; its main line is the game.
        EXPECT_EQ(SgfMoves(file.toStdString()), played);
        EXPECT_EQ(SgfMainLine(cgoban.Record()), played) << ReadFile(cgoban.Record());
    }

    std::string Report(const std::string& what) const {
        return what + " (move " + std::to_string(played.size()) + "); CGoban: " + cgoban.Screenshot(what.substr(0, what.find(' '))) +
               "; its windows: " + cgoban.Windows() + "; the board said: " + person.Texts().join(" | ").toStdString();
    }

    bool Shown(int32_t moves) const {
        return QTest::qWaitFor([&] { return board.game().MovesPlayed == moves; }, 30000);
    }

    TempDir dir;
    const int32_t board_colour, theirs;
    CGoban cgoban;
    Ports ports;
    const QString file = QString::fromStdString(dir.path + "/board.sgf");
    Window board;
    Answerer person;
    Watchdog watchdog{std::chrono::seconds(600)};
    std::vector<Move> played;  // the game as both boards must hold it
    int captured = 0;          // stones captured, seen off both boards
    std::vector<int> asks;     // the counts of CGoban's take-backs

private:
    bool stepped_ = false;  // CGoban stepped back; our board learns it with CGoban's next stone
    decltype(GameData::Board) shown_{};
};

class GameAgainstCGoban : public ::testing::TestWithParam<CGobanGame> {};

TEST_P(GameAgainstCGoban, CaptureTakeBacksAndPassesTheRecordsAgree) {
    if (!HaveCGoban()) GTEST_SKIP() << "cgoban is installed by scripts/deps.sh";
    const CGobanGame& c = GetParam();
    CGobanMatch m(c.board);
    ASSERT_NO_FATAL_FAILURE(m.Open());
    for (size_t i = 0; i < c.steps.size(); ++i) {
        const Step& step = c.steps[i];
        SCOPED_TRACE("step " + std::to_string(i));
        switch (step.kind) {
            case Step::Stone: ASSERT_NO_FATAL_FAILURE(m.Play(step.point)); break;
            case Step::Pass: ASSERT_NO_FATAL_FAILURE(m.Play({0, 0})); break;
            case Step::CGobanBack: ASSERT_NO_FATAL_FAILURE(m.CGobanBack(step.back)); break;
            case Step::OurTakeBack: ASSERT_NO_FATAL_FAILURE(m.OurTakeBack()); break;
        }
    }
    EXPECT_EQ(m.captured, 1);
    EXPECT_EQ(m.board.game().Board[c.captured.x][c.captured.y], Empty);
    ASSERT_NO_FATAL_FAILURE(m.Finish());
}

INSTANTIATE_TEST_SUITE_P(CGoban, GameAgainstCGoban, ::testing::ValuesIn(kGames),
                         [](const ::testing::TestParamInfo<CGobanGame>& info) { return info.param.name; });

}  // namespace

namespace {

// A long fight: both sides pick fighting moves (captures, ataris), CGoban steps back an even number
// of moves now and then (2 to 8, never more than were played) and our board takes back a pair now
// and then; then two passes. Both colours of our board.
class LongGameAgainstCGoban : public ::testing::TestWithParam<int32_t> {};

TEST_P(LongGameAgainstCGoban, LongRandomGameWithManyTakeBacks) {
    if (!HaveCGoban()) GTEST_SKIP() << "cgoban is installed by scripts/deps.sh";
    CGobanMatch m(GetParam());
    ASSERT_NO_FATAL_FAILURE(m.Open());
    std::mt19937 rng(GetParam() == Black ? 31 : 32);
    const int moves = EnvInt("QXJ_CGOBAN_MOVES", 160);
    int ours = 0;
    while (static_cast<int>(m.played.size()) < moves) {
        SCOPED_TRACE("move " + std::to_string(m.played.size()));
        const bool theirs = !m.OurTurn();
        if (theirs && m.played.size() >= 8 && rng() % 8 == 0) {
            const int count = 2 * static_cast<int>(1 + rng() % 4);
            ASSERT_NO_FATAL_FAILURE(m.CGobanBack(count));
        } else if (!theirs && m.played.size() >= 4 && rng() % 12 == 0) {
            ASSERT_NO_FATAL_FAILURE(m.OurTakeBack());
            ++ours;
            continue;
        }
        const Point p = ChooseMove(m.Position(), m.Mover(), rng);
        if (p.IsPass()) break;
        ASSERT_NO_FATAL_FAILURE(m.Play(p));
    }
    ASSERT_NO_FATAL_FAILURE(m.Play({0, 0}));
    ASSERT_NO_FATAL_FAILURE(m.Play({0, 0}));
    RecordProperty("takebacks_cgoban", static_cast<int>(m.asks.size()));
    RecordProperty("takebacks_ours", ours);
    RecordProperty("captured", m.captured);
    EXPECT_FALSE(m.asks.empty());
    EXPECT_GT(m.captured, 0);
    ASSERT_NO_FATAL_FAILURE(m.Finish());
}

INSTANTIATE_TEST_SUITE_P(CGoban, LongGameAgainstCGoban, ::testing::Values(Black, White),
                         [](const ::testing::TestParamInfo<int32_t>& info) { return info.param == Black ? "BoardBlack" : "BoardWhite"; });

}  // namespace

namespace {

// CGoban's step back of four moves against the bridge: gtp2gmp as White on the cable with GNU Go
// behind it, CGoban's player Black. The UNDO of four becomes four GTP undo, GNU Go answers CGoban's
// new stone, and GNU Go's own record holds the game of CGoban's main line.
TEST(CGobanAgainstTheBridge, FourMovesSteppedBackAreUndoneByTheEngine) {
    if (!HaveCGoban()) GTEST_SKIP() << "cgoban is installed by scripts/deps.sh";
    TempDir dir;
    CGoban cgoban(dir.path, Black);
    ASSERT_TRUE(cgoban.Ready()) << ReadFile(dir.path + "/xvfb.log");
    const std::string record = dir.path + "/engine.record";
    BridgeProcess bridge(dir.path, cgoban.BoardDevice(), GnuGoEngine(record), {"--colour", "white"});
    const auto report = [&](const std::string& what) {
        return what + "; CGoban: " + cgoban.Screenshot(what.substr(0, what.find(' '))) + "; the bridge said: " + bridge.Said();
    };
    ASSERT_TRUE(cgoban.OpenGame()) << report("no-game");
    ASSERT_TRUE(cgoban.AwaitHandshake()) << report("no-handshake");
    std::vector<Point> played;
    // CGoban's stone, then GNU Go's answer on both boards.
    const auto pair = [&](Point p) {
        ASSERT_TRUE(cgoban.Play(p, Black)) << report("click");
        played.push_back(p);
        // The record is written anew after each command: wait for the one with this stone.
        std::vector<Point> engine;
        ASSERT_TRUE(WaitUntil(
            [&] {
                engine = EngineRecord(record, 0);
                return engine.size() == played.size() + 1 && std::equal(played.begin(), played.end(), engine.begin());
            },
            30000ms))
            << report("answer GNU Go's record does not hold the game") << " " << engine.size();
        played.push_back(engine.back());
        ASSERT_TRUE(cgoban.AwaitStone(engine.back(), White)) << report("unseen CGoban does not show GNU Go's answer");
    };
    // GNU Go picks its own points: Black takes the first of these still empty.
    const auto free = [&] {
        for (const Point p : {Point{4, 4}, Point{16, 16}, Point{10, 10}, Point{15, 4}, Point{5, 15}, Point{3, 10}})
            if (cgoban.StoneAt(p) == Empty) return p;
        return Point{10, 17};
    };
    for (int i = 0; i < 3; ++i) ASSERT_NO_FATAL_FAILURE(pair(free()));
    for (int n = 0; n < 4; ++n) {
        ASSERT_TRUE(cgoban.StepBack([&] { return cgoban.StoneAt(played.back()) == Empty; })) << report("back");
        played.pop_back();
    }
    ASSERT_NO_FATAL_FAILURE(pair(free()));
    EXPECT_EQ(EngineRecord(record, played.size()), played) << bridge.Said();
    ASSERT_TRUE(cgoban.Save()) << report("no-save");
    std::vector<Point> theirs;
    for (const Move& m : SgfMainLine(cgoban.Record())) theirs.push_back(m.point);
    EXPECT_EQ(theirs, played) << ReadFile(cgoban.Record());
    EXPECT_EQ(bridge.Said().find("refused"), std::string::npos) << bridge.Said();
}

}  // namespace
