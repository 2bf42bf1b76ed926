// The real window and library against a GMP board that nobody here wrote, played by script on a
// pty: one whose game the board cannot play (another board size, more handicap stones than the
// fixed points hold) is refused before the first move, with the cause in the box under "newgame
// error!!"; one that hangs up while it agrees to the game is told at once as a hang-up; one whose
// game stays up across Reset and only OKs the next Start's offer gets no new game, and the box
// says why.
#include <future>

#include "answerer.h"
#include "far_end.h"
#include "line.h"
#include "window.h"

namespace {

using namespace qxj;
using namespace qxj::test;
using gmp::Command;

class ForeignFarEnd : public testing::Test {
protected:
    void SetUp() override {
        ports.Plug(pty.path);
        ASSERT_FALSE(w->EndRequested());
    }

    bool BoardEmpty() const {
        for (int32_t x = 1; x <= 19; ++x)
            for (int32_t y = 1; y <= 19; ++y)
                if (w.game().Board[x][y] != Empty) return false;
        return true;
    }

    Ports ports;
    Pty pty;
    ScriptedPeer peer{pty.master};
    Window w;
    Answerer hand;
};

struct ForeignGame {
    const char* name;
    uint16_t handicap, size;  // its answers
    const char* cause;
};

void PrintTo(const ForeignGame& g, std::ostream* os) { *os << g.name; }

const ForeignGame kForeignGames[] = {
    {"NineByNine", 1, 9, "the far end plays on a 9 x 9 board, not 19 x 19"},
    {"TwelveStones", 12, 19, "the far end wants a handicap of 12 stones; the board places 2 to 9"},
};

class ForeignGameTest : public ForeignFarEnd, public testing::WithParamInterface<ForeignGame> {};

// The person plays White: the far end offers its game (as CGoban's Black does) and answers the
// board's questions; the board denies the answer it cannot play by, and says why.
TEST_P(ForeignGameTest, WhiteRefusesItWithTheCause) {
    const ForeignGame& g = GetParam();
    w.ChooseColour(White);
    w.Start();
    peer.Send(peer.Command(Command::NewGame, 0));
    for (;;) {
        const auto p = peer.Next(10000ms);
        ASSERT_TRUE(p.has_value()) << "the board went quiet before it refused the game";
        if (p->command == Command::Deny) break;
        if (p->command != Command::Query) continue;
        const uint16_t answer = p->value == gmp::QueryHandicap ? g.handicap : p->value == gmp::QueryBoardSize ? g.size : 0;
        peer.Send(peer.Command(Command::Answer, answer));
    }
    peer.Send(peer.Ok());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !hand.seen.empty() && !QApplication::activeModalWidget(); }, 10000));
    ASSERT_EQ(hand.seen.size(), 1u) << hand.Texts().join("; ").toStdString();
    EXPECT_EQ(hand.seen[0].text, QStringLiteral("newgame error!!"));
    EXPECT_EQ(hand.seen[0].informative, QString::fromUtf8(g.cause));
    EXPECT_EQ(w.game().GameState, Idle);
    EXPECT_FALSE(w->Timer1->isActive());
    // Its first stone, E5 on its board, never reaches ours.
    peer.Send(peer.Command(Command::Move, 41));
    QTest::qWait(300);
    EXPECT_TRUE(BoardEmpty());
    EXPECT_EQ(w.game().MovesPlayed, 0);
    EXPECT_EQ(hand.seen.size(), 1u) << hand.Texts().join("; ").toStdString();
}

INSTANTIATE_TEST_SUITE_P(Window, ForeignGameTest, testing::ValuesIn(kForeignGames),
                         [](const testing::TestParamInfo<ForeignGame>& info) { return std::string(info.param.name); });

// The person plays Black; the far end takes the offer, asks a question and hangs up (as CGoban
// does when its own checks fail): the box says so as soon as the line has hung up.
TEST_F(ForeignFarEnd, BlackIsToldAtOnceOfAHangUpDuringTheAgreement) {
    std::chrono::steady_clock::time_point hungUp;
    auto far = std::async(std::launch::async, [&] {
        if (!peer.Await(Command::NewGame)) return false;
        peer.Send(peer.Command(Command::Query, gmp::QueryRules));
        if (!peer.Await(Command::Answer)) return false;
        hungUp = std::chrono::steady_clock::now();
        pty.Close();
        return true;
    });
    w.ChooseColour(Black);
    w.Start();
    ASSERT_TRUE(far.get()) << "the board made no offer";
    ASSERT_TRUE(QTest::qWaitFor([&] { return !hand.seen.empty() && !QApplication::activeModalWidget(); }, 10000));
    EXPECT_LT(std::chrono::steady_clock::now() - hungUp, 2000ms) << "silence would take 3 s";
    ASSERT_EQ(hand.seen.size(), 1u) << hand.Texts().join("; ").toStdString();
    EXPECT_EQ(hand.seen[0].text, QStringLiteral("newgame error!!"));
    EXPECT_EQ(hand.seen[0].informative, QStringLiteral("the line hung up before a game was agreed"));
    EXPECT_EQ(w.game().GameState, Idle);
}

// The person plays White and waits for the far end's offer; the line hangs up (the far end's
// program ended before it offered): no offer can come, and the box says so.
TEST_F(ForeignFarEnd, WhiteWaitingForTheOfferIsToldOfAHangUp) {
    w.ChooseColour(White);
    w.Start();
    ASSERT_TRUE(peer.Await(Command::Ok)) << "no nudge from the waiting board";
    EXPECT_TRUE(hand.seen.empty()) << hand.Texts().join("; ").toStdString();
    pty.Close();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !hand.seen.empty() && !QApplication::activeModalWidget(); }, 10000));
    ASSERT_EQ(hand.seen.size(), 1u) << hand.Texts().join("; ").toStdString();
    EXPECT_EQ(hand.seen[0].text, QStringLiteral("The opponent is gone: the line hung up."));
    EXPECT_FALSE(w->Timer1->isActive()) << "no clock runs for a game that cannot come";
}

// Reset, then Start, while the far end's game stays up (CGoban's window, a board not reset): with
// its bits as the old game left them, the new NEWGAME is a repeat to it, and it only OKs it. The
// person learns that the far end still holds the last game, and the board stays as Reset left it.
TEST_F(ForeignFarEnd, ResetThenStartAgainstAFarEndStillInTheOldGameSaysSo) {
    auto far = std::async(std::launch::async, [&] {
        if (!peer.Await(Command::NewGame)) return std::string("no offer");
        peer.Send(peer.Command(Command::Query, gmp::QueryColour));
        if (!peer.Await(Command::Answer)) return std::string("no answer");
        peer.Send(peer.Ok());
        if (!peer.Await(Command::Move)) return std::string("no move");
        peer.Send(peer.Ok());
        peer.Send(peer.Command(Command::Move, gmp::MoveWhiteBit | 61));  // D16
        if (!peer.Await(Command::Ok)) return std::string("its move not OKed");
        return std::string();
    });
    w.ChooseColour(Black);
    w.Start();
    ASSERT_TRUE(QTest::qWaitFor([&] { return w.game().GameState == MyTurn; }, 10000));
    w.ClickPoint(16, 4);
    ASSERT_TRUE(QTest::qWaitFor([&] { return w.game().MovesPlayed == 2 && w.game().GameState == MyTurn; }, 10000));
    ASSERT_EQ(far.get(), "");
    ASSERT_TRUE(hand.seen.empty()) << hand.Texts().join("; ").toStdString();

    w.Reset();
    far = std::async(std::launch::async, [&] {
        if (!peer.Await(Command::NewGame)) return std::string("no offer after Reset");
        peer.Send(peer.Ok());  // the OK for what it takes for a repeat of our move
        return std::string();
    });
    w.Start();
    ASSERT_EQ(far.get(), "");
    ASSERT_TRUE(QTest::qWaitFor([&] { return !hand.seen.empty() && !QApplication::activeModalWidget(); }, 10000));
    ASSERT_EQ(hand.seen.size(), 1u) << hand.Texts().join("; ").toStdString();
    EXPECT_EQ(hand.seen[0].text, QStringLiteral("newgame error!!"));
    EXPECT_EQ(hand.seen[0].informative,
              QStringLiteral("the far end still holds the last game: it took the new one for a repeat"));
    EXPECT_EQ(w.game().GameState, Idle);
    EXPECT_TRUE(BoardEmpty());
    EXPECT_FALSE(w->Timer1->isActive());
}

}  // namespace
