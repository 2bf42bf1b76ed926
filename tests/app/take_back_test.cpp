// Taking moves back on the window against a far end on a pty: our request taken and refused, asked
// while the far end thinks, the far end's request allowed and denied by the person; the board, the
// record, the kept copy and the read-outs follow. And the terms of the next games: the handicap's
// stones as soon as it is chosen, the komi in the count, both kept across Reset.
#include <future>

#include "answerer.h"
#include "far_end.h"
#include "files.h"
#include "line.h"
#include "position.h"
#include "settled_game.h"
#include "sgf.h"
#include "window.h"

namespace {

using namespace qxj;
using namespace qxj::test;

// The tests compare this panel's whole text, so one string covers the turn, a denied request and,
// once a game is counted, the score line.
std::string Status(const Window& w) { return w->StatusBar1->PanelText(1).toStdString(); }

// Finds a menu item by its object name in one of the window's lists. ADD_FAILURE is used because a
// fatal ASSERT_ can't stand in a function that returns a value; a name that isn't in the list
// therefore marks the test as failed and yields null.
QAction* Item(const std::vector<QAction*>& items, const char* name) {
    for (QAction* item : items)
        if (item->objectName() == QLatin1String(name)) return item;
    ADD_FAILURE() << "no item " << name;
    return nullptr;
}

// The order of the members matters, since they are built from top to bottom and destroyed from
// bottom to top: the far end is plugged in before the window exists, and `link`, which uses the
// window's table and the address of `end`, is built after both and goes before both.
class TakeBackOnWindow : public testing::Test {
protected:
    // Sets how the far end will answer a request before the game begins. The person has Black and
    // the first move, so MyTurn must hold right after the click, without a wait. A fatal failure
    // leaves just this helper, which is why callers wrap it in ASSERT_NO_FATAL_FAILURE; the same
    // goes for Play.
    void StartAs(FarEnd::Undos how) {
        end.AnswerUndos(how);
        w.Click(w.Centre(w->StartBtn));
        ASSERT_EQ(w.game().GameState, MyTurn);
    }
    // Black's stone at `p`, then the far end's answer.
    void Play(Point p) {
        ASSERT_EQ(w.game().GameState, MyTurn);
        const int32_t before = w.game().MovesPlayed;
        w.ClickPoint(p.x, p.y);
        // Both conditions are needed: MyTurn alone would also hold if the click had placed
        // nothing. Two more moves mean Black's stone and White's answer, so from 2 the count must
        // reach 4.
        ASSERT_TRUE(QTest::qWaitFor([&] { return w.game().GameState == MyTurn && w.game().MovesPlayed == before + 2; }, 10000))
            << "no answer to " << p.x << "," << p.y;
    }
    // The game on the board, the kept copy and the far end's agree, with `moves` played.
    void ExpectShown(int32_t moves) {
        // The move count, the history and the record are held separately and must shrink together
        // when moves go back. With 2 moves played the read-out says "Turn 3", the move to come.
        // This looks at our side; a test that cares about the far end's list compares end.Moves()
        // itself.
        EXPECT_EQ(w.game().MovesPlayed, moves);
        EXPECT_EQ(static_cast<int32_t>(HistoryOf(w.game()).moves.size()), moves);
        EXPECT_EQ(static_cast<int32_t>(RecordMoves(w.game()).size()), moves);
        EXPECT_EQ(w->Moves->text().toStdString(), "Turn " + std::to_string(moves + 1));
        EXPECT_EQ(w.PictureMismatch(), "");
        EXPECT_TRUE(Consistent(*w.form));
        const QString kept = QString::fromStdString(w->KeptRecord().File().string());
        // The file is compared as a whole with a record made afresh from the game, so a move taken
        // back must vanish from it too. It is polled because the file may reach this state later
        // than the board does.
        EXPECT_TRUE(QTest::qWaitFor(
            [&] { return ReadBytes(kept).toStdString() == SgfText(w.game(), "BName", "WName"); }, 10000))
            << "the kept copy does not hold the game";
    }

    Ports ports;
    FarEnd end{{.seed = 7}};
    // The comma expression makes Plug run as part of the member initialisation, after `end` and
    // before `w`; the value 0 has no use.
    int plugged = (ports.Plug(end), 0);
    Window w;
    FollowingLink link{w->Link().table, &end};
    Watchdog watchdog{std::chrono::seconds(90)};
    Answerer hand;
};

TEST_F(TakeBackOnWindow, OurRequestTakenOrRefused) {
    ASSERT_TRUE(w->TakeBack1->isEnabled());
    for (const bool taken : {true, false}) {
        SCOPED_TRACE(taken ? "taken" : "refused");
        // The answerer's texts pile up over both rounds, so a round counts its boxes from here.
        const auto texts = hand.Texts().size();
        ASSERT_NO_FATAL_FAILURE(StartAs(taken ? FarEnd::Undos::Take : FarEnd::Undos::Deny));
        ASSERT_NO_FATAL_FAILURE(Play({4, 4}));
        ASSERT_NO_FATAL_FAILURE(Play({16, 16}));
        // Four moves are played by now, and the last is White's answer to 16,16. One request takes
        // back that answer and Black's stone under it, which leaves 2 moves and Black to play
        // again.
        const Point answer = HistoryOf(w.game()).moves.back().point;
        const double blackTime = w.game().UsedTime[Black];
        w.ChooseItem(w->TakeBack1);
        if (taken) {
            ASSERT_TRUE(QTest::qWaitFor([&] { return w.game().MovesPlayed == 2; }, 10000));
            EXPECT_EQ(w.game().Board[16][16], Empty);
            EXPECT_EQ(w.game().Board[answer.x][answer.y], Empty);
            EXPECT_EQ(w.game().GameState, MyTurn);
            EXPECT_EQ(Status(w), "My Turn");
            // Taking moves back returns stones, not time: the clock may have run on since, but
            // must not show less than before.
            EXPECT_GE(w.game().UsedTime[Black], blackTime) << "the clock gave time back";
            EXPECT_TRUE(QTest::qWaitFor([&] { return end.Moves().size() == 2; }, 10000)) << "the far end kept the moves";
            EXPECT_EQ(hand.Texts().size(), texts);
            ExpectShown(2);
        } else {
            ASSERT_TRUE(QTest::qWaitFor([&] { return hand.Texts().size() == texts + 1; }, 10000));
            EXPECT_EQ(hand.Texts().back().toStdString(), TakeBackRefusedMessage);
            ExpectShown(4);
        }
        // The game goes on from there.
        ASSERT_NO_FATAL_FAILURE(Play({10, 10}));
        // Play adds two moves to what was left: 2 + 2 = 4 after a request taken, 4 + 2 = 6 after
        // one refused.
        ExpectShown(taken ? 4 : 6);
        w.Click(w.Centre(w->ResetBtn));
    }
}

TEST_F(TakeBackOnWindow, AskedWhileTheFarEndThinksGoesAfterItsMove) {
    ASSERT_NO_FATAL_FAILURE(StartAs(FarEnd::Undos::Take));
    ASSERT_NO_FATAL_FAILURE(Play({4, 4}));
    // Holding the far end keeps its answer back, so the request is surely made during its turn,
    // with 3 moves on the board.
    end.Hold(true);
    w.ClickPoint(16, 16);
    ASSERT_EQ(w.game().GameState, OpponentTurn);
    w.ChooseItem(w->TakeBack1);
    end.Hold(false);
    // Two moves and Black's turn is also how things stood before the click at 16,16, but the
    // assertion of OpponentTurn above shows that the stone was played. So this state can only come
    // from the request: the stone is gone again, and so is any answer to it.
    ASSERT_TRUE(QTest::qWaitFor([&] { return w.game().MovesPlayed == 2 && w.game().GameState == MyTurn; }, 10000));
    EXPECT_EQ(w.game().Board[16][16], Empty);
    ExpectShown(2);
}

TEST_F(TakeBackOnWindow, TheFarEndsRequestAllowedOrDenied) {
    for (const bool allow : {true, false}) {
        SCOPED_TRACE(allow ? "allowed" : "denied");
        hand.yes = allow;
        const auto texts = hand.Texts().size();
        ASSERT_NO_FATAL_FAILURE(StartAs(FarEnd::Undos::Take));
        ASSERT_NO_FATAL_FAILURE(Play({4, 4}));
        // With the answer held back, Black's stone at 16,16 stays the last of 3 moves, and it is
        // the one that a request for 1 move concerns.
        end.Hold(true);
        w.ClickPoint(16, 16);
        // RequestUndo is tried until it returns true, and the wait ends with that first success,
        // so the far end asks once.
        ASSERT_TRUE(QTest::qWaitFor([&] { return end.RequestUndo(1); }, 10000)) << "the far end could not ask";
        ASSERT_TRUE(QTest::qWaitFor([&] { return hand.Texts().size() == texts + 1; }, 10000)) << "nobody was asked";
        EXPECT_EQ(hand.Texts().back(), QStringLiteral("The opponent asks to take back 1 move. Allow it?"));
        // The person's answer still has to travel back over the line after the box has closed.
        ASSERT_TRUE(QTest::qWaitFor([&] { return end.TakeBackAnswer() != gmp::UndoAnswer::Pending; }, 10000));
        EXPECT_EQ(end.TakeBackAnswer(), allow ? gmp::UndoAnswer::Taken : gmp::UndoAnswer::Refused);
        if (allow) {
            ASSERT_TRUE(QTest::qWaitFor([&] { return w.game().GameState == MyTurn; }, 10000));
            EXPECT_EQ(w.game().Board[16][16], Empty);
            ExpectShown(2);
        } else {
            EXPECT_EQ(w.game().GameState, OpponentTurn);
            EXPECT_EQ(w.game().Board[16][16], Black);
            ExpectShown(3);
        }
        // After a denial the far end now plays the answer it held back. After an allowed request
        // it is already Black's turn with 2 moves, and the wait below ends at once.
        end.Hold(false);
        ASSERT_TRUE(QTest::qWaitFor([&] { return w.game().GameState == MyTurn; }, 10000));
        ASSERT_NO_FATAL_FAILURE(Play({10, 10}));
        w.Click(w.Centre(w->ResetBtn));
    }
}

// The far end asks for any number of moves up to all those played: the person is asked, and Yes
// takes that many back on the board, the record, the kept copy and the read-outs, as on the far
// end's board; the game goes on from there. No leaves every move and says so.
TEST_F(TakeBackOnWindow, TheFarEndsRequestOfAnyCountUpToThePlayed) {
    // A point of the list that is still empty, for Black's next stone.
    const auto free = [&](std::initializer_list<Point> points) {
        // The far end chooses its own points and may have taken one that the test would like, so a
        // fixed list of moves could meet an occupied point. The first empty point in the order
        // given is used.
        for (const Point p : points)
            if (w.game().Board[p.x][p.y] == Empty) return p;
        return Point{1, 1};
    };
    // Seven moves are played before the request. Taking back 3 leaves 4 and Black to move, 4
    // leaves 3 and White to move, 7 leaves the empty board; refusing 5 leaves 7. The first entry
    // names std::pair so that the type of the list can be deduced from it.
    for (const auto& [count, allow] : {std::pair{3, true}, {4, true}, {7, true}, {5, false}}) {
        SCOPED_TRACE(std::to_string(count) + (allow ? " allowed" : " refused"));
        hand.yes = allow;
        const auto texts = hand.Texts().size();
        ASSERT_NO_FATAL_FAILURE(StartAs(FarEnd::Undos::Take));
        for (int i = 0; i < 3; ++i) ASSERT_NO_FATAL_FAILURE(Play(free({{4, 4}, {16, 16}, {10, 10}, {3, 16}, {16, 3}})));
        end.Hold(true);
        const Point last = free({{4, 16}, {15, 15}, {5, 5}});
        w.ClickPoint(last.x, last.y);
        // The far end must hold the seventh move before it asks, or a request for 7 would be for
        // more than it has.
        ASSERT_TRUE(QTest::qWaitFor([&] { return end.Moves().size() == 7; }, 10000));
        ASSERT_TRUE(QTest::qWaitFor([&] { return end.RequestUndo(count); }, 10000)) << "the far end could not ask";
        ASSERT_TRUE(QTest::qWaitFor([&] { return hand.Texts().size() == texts + 1; }, 10000)) << "nobody was asked";
        EXPECT_EQ(hand.Texts().back().toStdString(), "The opponent asks to take back " + std::to_string(count) + " moves. Allow it?");
        ASSERT_TRUE(QTest::qWaitFor([&] { return end.TakeBackAnswer() != gmp::UndoAnswer::Pending; }, 10000));
        const int32_t left = allow ? 7 - count : 7;
        EXPECT_EQ(end.TakeBackAnswer(), allow ? gmp::UndoAnswer::Taken : gmp::UndoAnswer::Refused);
        ASSERT_TRUE(QTest::qWaitFor([&] { return w.game().MovesPlayed == left; }, 10000));
        EXPECT_TRUE(QTest::qWaitFor([&] { return end.Moves().size() == static_cast<size_t>(left); }, 10000));
        // Black moves first, so an odd number of moves left means that White is to move. The
        // status then also tells an allowed request from a denied one.
        EXPECT_EQ(w.game().GameState, left % 2 ? OpponentTurn : MyTurn);
        EXPECT_EQ(Status(w), left % 2 ? (allow ? "Waiting..." : UndoDeniedStatus) : "My Turn");
        ExpectShown(left);
        if (!allow) {
            EXPECT_EQ(w.game().Board[last.x][last.y], Black);
        }
        end.Hold(false);
        ASSERT_TRUE(QTest::qWaitFor([&] { return w.game().GameState == MyTurn; }, 10000));
        // Read after the far end was let go, because it moves first where an odd number was left:
        // 3 becomes 4 and 7 becomes 8, while 4 and 0 stay. Black's next stone and its answer add
        // two to that.
        const int32_t now = w.game().MovesPlayed;
        ASSERT_NO_FATAL_FAILURE(Play(free({{3, 3}, {17, 17}, {9, 9}})));
        ExpectShown(now + 2);
        EXPECT_EQ(end.Moves().size(), static_cast<size_t>(now + 2));
        w.Click(w.Centre(w->ResetBtn));
    }
}

// A request the library refused at once, more moves than were played: the person is told, in one
// box, that the far end's board may now differ; the game on this board stays as it was.
TEST(TakeBackRefusedAtOnce, MoreThanWerePlayedIsSaidInTheWindow) {
    // A scripted peer on a bare pty takes the place of FarEnd here, so that the test can send a
    // request for more moves than the game has.
    Ports ports;
    Pty pty;
    ports.Plug(pty.path);
    Window w;
    Watchdog watchdog(std::chrono::seconds(90));
    Answerer hand;
    ASSERT_TRUE(w->TakeBack1->isEnabled());
    ScriptedPeer peer(pty.master);
    // The far end, as White: it takes Black's game and first move, then asks for five moves back.
    auto far = std::async(std::launch::async, [&] {
        if (!peer.Await(gmp::Command::NewGame)) return std::string("no NEWGAME");
        peer.Send(peer.Command(gmp::Command::Query, gmp::QueryColour));
        if (!peer.Await(gmp::Command::Answer)) return std::string("no colour");
        peer.Send(peer.Ok());
        // Longer than the wait of 20 seconds for MyTurn below, since the move is clicked only
        // after that.
        if (!peer.Await(gmp::Command::Move, std::chrono::milliseconds(30000))) return std::string("no move");
        peer.Send(peer.Ok());
        peer.Send(peer.Command(gmp::Command::Undo, 5));
        if (!peer.Await(gmp::Command::Deny)) return std::string("no DENY");
        peer.Send(peer.Ok());
        return std::string();
    });
    w.Click(w.Centre(w->StartBtn));
    ASSERT_TRUE(QTest::qWaitFor([&] { return w.game().GameState == MyTurn; }, 20000)) << hand.Texts().join("; ").toStdString();
    w.ClickPoint(4, 4);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !hand.Texts().isEmpty(); }, 20000)) << "nothing was said";
    EXPECT_EQ(hand.Texts().back().toStdString(),
              "The opponent asked to take back 5 moves, but only 1 was played since Start; the request was "
              "refused, and its board may now differ from this one.");
    EXPECT_EQ(far.get(), "");
    EXPECT_EQ(w.game().MovesPlayed, 1);
    EXPECT_EQ(w.game().GameState, OpponentTurn);
    EXPECT_EQ(w.PictureMismatch(), "");
}

// ---- The terms of the next games ----

TEST(TermsOnWindow, TheHandicapShowsAtOnceAndResetKeepsTheTerms) {
    Window w;
    Answerer hand;
    EXPECT_TRUE(Item(w->HandicapItems, "HandicapNone")->isChecked());
    EXPECT_TRUE(Item(w->KomiItems, "KomiUsual")->isChecked());
    // While the usual komi is chosen it follows the handicap. The steps go from more stones to
    // none and back, so stones or a komi left over from the step before would show; the last step
    // leaves the 3 stones that the Reset check below expects.
    const struct {
        const char* item;
        int32_t handicap;
        double komi;
    } steps[] = {{"Handicap4", 4, HandicapKomi}, {"Handicap9", 9, HandicapKomi}, {"HandicapNone", 0, DefaultKomi}, {"Handicap3", 3, HandicapKomi}};
    for (const auto& step : steps) {
        SCOPED_TRACE(step.item);
        w.ChooseItem(Item(w->HandicapItems, step.item));
        EXPECT_TRUE(Item(w->HandicapItems, step.item)->isChecked());
        EXPECT_EQ(HistoryOf(w.game()).handicap, step.handicap);
        EXPECT_EQ(HistoryOf(w.game()).komi, step.komi);
        EXPECT_EQ(FirstToMove(HistoryOf(w.game())), step.handicap ? White : Black);
        int stones = 0;
        for (int32_t x = 1; x <= BoardSize; ++x)
            for (int32_t y = 1; y <= BoardSize; ++y) stones += w.game().Board[x][y] != Empty;
        // The total and the points below prove together that exactly the fixed stones are there:
        // the loop over the points alone would miss a leftover stone elsewhere.
        EXPECT_EQ(stones, step.handicap);
        for (const Point p : FixedHandicap(step.handicap)) EXPECT_EQ(w.game().Board[p.x][p.y], Black);
        EXPECT_EQ(w.PictureMismatch(), "");
    }
    // A komi chosen by hand replaces the one that came with the 3 stones, and Reset must bring
    // back neither that one nor the usual item's mark.
    w.ChooseItem(Item(w->KomiItems, "Komi6_5"));
    EXPECT_EQ(HistoryOf(w.game()).komi, 6.5);
    w.Click(w.Centre(w->ResetBtn));
    EXPECT_EQ(HistoryOf(w.game()).handicap, 3);
    EXPECT_EQ(HistoryOf(w.game()).komi, 6.5);
    EXPECT_TRUE(Item(w->KomiItems, "Komi6_5")->isChecked());
    EXPECT_FALSE(Item(w->KomiItems, "KomiUsual")->isChecked());
    EXPECT_EQ(w.PictureMismatch(), "");
    EXPECT_TRUE(hand.Texts().isEmpty());
}

// Komi 6.5 chosen for the settled game: the count, the words and the record use it.
TEST(TermsOnWindow, TheChosenKomiCountsAndIsWritten) {
    Ports ports;
    // White's moves, passes included, become the far end's script in their order; the loop below
    // plays Black's half, so the two sides together replay the settled game.
    std::vector<Point> whites;
    for (const Move& m : SettledGame())
        if (m.colour == White) whites.push_back(m.point);
    FarEnd end({.script = whites});
    ports.Plug(end);
    Window w;
    FollowingLink link(w->Link().table, &end);
    Watchdog watchdog(std::chrono::seconds(90));
    Answerer hand;
    w.ChooseItem(Item(w->KomiItems, "Komi6_5"));
    w.Click(w.Centre(w->StartBtn));
    for (const Move& m : SettledGame()) {
        if (m.colour != Black) continue;
        ASSERT_TRUE(QTest::qWaitFor([&] { return w.game().GameState == MyTurn; }, 10000));
        // A pass has no point on the board to click, so it goes through the button.
        if (m.point.IsPass()) w.Click(w.Centre(w->PassBtn));
        else w.ClickPoint(m.point.x, m.point.y);
    }
    ASSERT_TRUE(QTest::qWaitFor([&] { return w->ShownCount() != nullptr; }, 10000));
    // Black has 169 + 1 = 170, White 152 + 0 + 6.5 = 158.5, and the difference is 11.5.
    EXPECT_EQ(Status(w), "B 169+1  W 152+0+6.5  B+11.5");
    EXPECT_EQ(w->ResultLabel()->text(), QStringLiteral("Black wins by 11.5"));
    const std::string text = SgfText(w.game(), "BName", "WName");
    EXPECT_NE(text.find("KM[6.5]"), std::string::npos) << text;
    const QString kept = QString::fromStdString(w->KeptRecord().File().string());
    EXPECT_NE(ReadBytes(kept).toStdString().find("KM[6.5]"), std::string::npos);
}

}  // namespace
