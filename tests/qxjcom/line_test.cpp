// The real qxjcom.dll over a pseudo-terminal, against a peer scripted by the test.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <thread>

#include "line.h"

namespace {

using namespace qxj::test;
using qxj::gmp::Command;
using qxj::gmp::MoveWhiteBit;
using qxj::gmp::Packet;

// Checks the library's next packet; `val` < 0 accepts any value.
#define EXPECT_PACKET(next, cmd, val)                                         \
    do {                                                                      \
        const std::optional<Packet> got_ = (next);                            \
        ASSERT_TRUE(got_.has_value()) << "no packet from the library";        \
        EXPECT_EQ(static_cast<int>(got_->command), static_cast<int>(cmd));    \
        if ((val) >= 0) {                                                     \
            EXPECT_EQ(got_->value, (val));                                    \
        }                                                                     \
    } while (0)

class LineTest : public ::testing::Test {
protected:
    void SetUp() override {
        setenv("QXJCOM_COM1", pty.path.c_str(), 1);
        unsetenv("QXJCOM_BAUD");
        ASSERT_TRUE(lib.Complete());
        ASSERT_EQ(lib->initcom(1), QXJCOM_DONE);
    }

    // The peer asks our colour and closes the round with an OK, as GNU Go does.
    void StartAsBlack() {
        auto started = std::async(std::launch::async, [&] { return lib->newgame(1); });
        auto p = peer.Next();
        EXPECT_PACKET(p, Command::NewGame, 0);
        EXPECT_TRUE(p->s && !p->a) << "a fresh line starts with both bits clear";
        peer.Send(peer.Command(Command::Query, qxj::gmp::QueryColour));
        p = peer.Next();
        EXPECT_PACKET(p, Command::Answer, qxj::gmp::AnswerBlack);
        peer.Send(peer.Ok());
        ASSERT_EQ(started.get(), 1);
    }

    // White's questions, which acknowledge the NEWGAME; the peer, as GNU Go does, knows neither a
    // handicap, a board size nor a position check, so the library keeps its own and trusts the peer.
    void AnswerWhitesQuestions() {
        EXPECT_PACKET(peer.Next(), Command::Query, qxj::gmp::QueryHandicap);
        peer.Send(peer.Command(Command::Answer, 0));
        EXPECT_PACKET(peer.Next(), Command::Query, qxj::gmp::QueryBoardSize);
        peer.Send(peer.Command(Command::Answer, 0));
        EXPECT_PACKET(peer.Next(), Command::Query, qxj::gmp::QueryCheckLow);
        peer.Send(peer.Command(Command::Answer, 0));
        EXPECT_PACKET(peer.Next(), Command::Ok, -1);
    }

    void StartAsWhite() {
        ASSERT_EQ(lib->newgame(2), QXJCOM_DONE);
        peer.Send(peer.Command(Command::NewGame, 0));
        AnswerWhitesQuestions();
        peer.Send(peer.Command(Command::Query, qxj::gmp::QueryColour));
        auto p = peer.Next();
        EXPECT_PACKET(p, Command::Answer, qxj::gmp::AnswerWhite);
        peer.Send(peer.Ok());
    }

    // Our move (x, y) must reach the peer as `value`; the peer OKs it.
    void OurMove(int32_t x, int32_t y, uint16_t value) {
        ASSERT_EQ(lib->sendxy(x, y), QXJCOM_DONE);
        auto p = peer.Next();
        EXPECT_PACKET(p, Command::Move, value);
        peer.Send(peer.Ok());
    }

    // The peer's move `value` must reach the board as (x, y), once.
    void TheirMove(uint16_t value, int32_t x, int32_t y) {
        peer.Send(peer.Command(Command::Move, value));
        auto p = peer.Next();
        EXPECT_PACKET(p, Command::Ok, -1);
        EXPECT_EQ(lib.Receive(), (Point{x, y}));
        int32_t rx, ry;
        EXPECT_EQ(lib->receivexy(&rx, &ry), QXJCOM_NO_MOVE) << "a move reported twice";
    }

    Pty pty;
    Library lib;
    ScriptedPeer peer{pty.master};
};

TEST_F(LineTest, BlackMovesAndPassesEachWay) {
    StartAsBlack();
    OurMove(13, 12, 146);
    TheirMove(MoveWhiteBit | 61, 4, 16);
    OurMove(0, 0, 0);
    TheirMove(MoveWhiteBit, 0, 0);
}

TEST_F(LineTest, WhiteMovesAndPassesEachWay) {
    StartAsWhite();
    TheirMove(301, 16, 4);
    OurMove(4, 16, MoveWhiteBit | 61);
    TheirMove(0, 0, 0);
    OurMove(0, 0, MoveWhiteBit);
}

TEST_F(LineTest, RepeatedMoveIsDeliveredOnce) {
    StartAsBlack();
    OurMove(13, 12, 146);
    const Packet move = peer.Command(Command::Move, MoveWhiteBit | 61);
    peer.Send(move);
    peer.Send(move);  // as if our OK had been lost
    EXPECT_PACKET(peer.Next(), Command::Ok, -1);
    EXPECT_PACKET(peer.Next(), Command::Ok, -1);
    EXPECT_EQ(lib.Receive(), (Point{4, 16}));
    EXPECT_FALSE(lib.Receive(300ms).has_value());
}

TEST_F(LineTest, CorruptedMoveIsTakenFromTheRetransmission) {
    StartAsBlack();
    OurMove(13, 12, 146);
    const Packet move = peer.Command(Command::Move, MoveWhiteBit | 61);
    auto garbled = qxj::gmp::Encode(move);
    garbled[3] ^= 0x04;
    peer.SendBytes(garbled);
    // A garbled packet gets no OK; the line only hears our move again, as after any silence.
    const auto end = std::chrono::steady_clock::now() + 1000ms;
    auto left = [&] { return std::chrono::duration_cast<Ms>(end - std::chrono::steady_clock::now()); };
    while (const auto p = peer.Next(left(), true)) EXPECT_PACKET(p, Command::Move, 146);
    EXPECT_FALSE(lib.Receive(10ms).has_value());
    peer.Send(move);
    EXPECT_PACKET(peer.Next(), Command::Ok, -1);
    EXPECT_EQ(lib.Receive(), (Point{4, 16}));
}

TEST_F(LineTest, UnacknowledgedMoveIsSentAgain) {
    StartAsBlack();
    ASSERT_EQ(lib->sendxy(13, 12), QXJCOM_DONE);
    const auto first = peer.Next();
    EXPECT_PACKET(first, Command::Move, 146);
    const auto sentAt = std::chrono::steady_clock::now();
    const auto again = peer.Next(8000ms, true);  // the OK is "lost"
    EXPECT_PACKET(again, Command::Move, 146);
    EXPECT_EQ(again, first) << "a resend repeats the same bytes";
    EXPECT_GE(std::chrono::steady_clock::now() - sentAt, 200ms);
    peer.Send(peer.Ok());
    TheirMove(MoveWhiteBit | 61, 4, 16);
}

TEST_F(LineTest, MovesOffTheBoardOrOfOurColourNeverReachTheBoard) {
    StartAsBlack();
    OurMove(13, 12, 146);
    for (uint16_t bad : {uint16_t{61}, uint16_t{MoveWhiteBit | 362}, uint16_t{MoveWhiteBit | 511}, uint16_t{0}}) {
        peer.Send(peer.Command(Command::Move, bad));
        EXPECT_PACKET(peer.Next(), Command::Ok, -1);  // acknowledged, so the peer does not insist
    }
    EXPECT_FALSE(lib.Receive(300ms).has_value());
    TheirMove(MoveWhiteBit | 361, 19, 1);
}

TEST_F(LineTest, StartAgainDuringTheGameCarriesOn) {
    StartAsBlack();
    OurMove(13, 12, 146);
    peer.Send(peer.Command(Command::Move, MoveWhiteBit | 61));
    EXPECT_PACKET(peer.Next(), Command::Ok, -1);
    // Start pressed again before the move was polled: the same port and colour.
    EXPECT_EQ(lib->initcom(1), QXJCOM_DONE);
    EXPECT_EQ(lib->newgame(1), QXJCOM_DONE);
    EXPECT_FALSE(peer.Next(500ms).has_value()) << "no NEWGAME in mid-game";
    EXPECT_EQ(lib.Receive(), (Point{4, 16})) << "the waiting move survives";
    OurMove(16, 4, 301);
    TheirMove(MoveWhiteBit, 0, 0);
}

TEST_F(LineTest, AfterCloseTheNextGameStartsAfresh) {
    StartAsBlack();
    OurMove(13, 12, 146);
    peer.Send(peer.Command(Command::Move, MoveWhiteBit | 61));
    EXPECT_PACKET(peer.Next(), Command::Ok, -1);
    EXPECT_EQ(lib->closecom(), QXJCOM_DONE);
    EXPECT_EQ(lib->closecom(), QXJCOM_DONE);
    int32_t x, y;
    EXPECT_EQ(lib->receivexy(&x, &y), QXJCOM_NO_MOVE);
    EXPECT_EQ(lib->sendxy(4, 4), QXJCOM_FAILED);
    ASSERT_EQ(lib->initcom(1), QXJCOM_DONE);
    peer.Reset();
    StartAsBlack();  // a NEWGAME again, with both sequence bits back at the start
    EXPECT_FALSE(lib.Receive(200ms).has_value()) << "nothing of the old game";
    OurMove(4, 4, 4 + 19 * 15);
}

// Reset, then Start, while the far end still holds the old game and its sequence bits (CGoban's
// game window stays up): in this parity our fresh NEWGAME is, to it, a repeat of our last move, and
// it only OKs it. That OK is no consent: newgame refuses and says why. Once the far end starts a
// game of its own (fresh bits, its questions), Start plays on the same line.
TEST_F(LineTest, AfterResetAFarEndStillInTheOldGameIsNoNewGame) {
    StartAsBlack();
    OurMove(13, 12, 146);
    TheirMove(MoveWhiteBit | 61, 4, 16);  // its bit now 0, ours as it accepted it 1
    EXPECT_EQ(lib->closecom(), QXJCOM_DONE);
    ASSERT_EQ(lib->initcom(1), QXJCOM_DONE);
    auto started = std::async(std::launch::async, [&] { return lib->newgame(1); });
    auto p = peer.Next();
    EXPECT_PACKET(p, Command::NewGame, 0);
    ASSERT_TRUE(p->s && !p->a) << "fresh bits after closecom";
    peer.Send(peer.Ok());  // a repeat of the move it accepted last, as it sees it
    ASSERT_EQ(started.get(), 0);
    EXPECT_EQ(lib.Failure(), "the far end still holds the last game: it took the new one for a repeat");
    EXPECT_EQ(lib->closecom(), QXJCOM_DONE);
    // The NEWGAME went again while the library waited for questions; the repeats are the old
    // session's, and one read as the next start's offer would be answered before that start.
    while (peer.Next(300ms, true)) {
    }

    ASSERT_EQ(lib->initcom(1), QXJCOM_DONE);
    peer.Reset();
    StartAsBlack();
    EXPECT_FALSE(lib.Receive(200ms).has_value()) << "nothing of the old game";
    OurMove(4, 4, 4 + 19 * 15);
}

// The far end hangs up while it agrees to the game: newgame says so at once, not as silence 3 s on.
TEST_F(LineTest, HangUpDuringTheOfferIsToldAtOnceAsAHangUp) {
    auto started = std::async(std::launch::async, [&] { return lib->newgame(1); });
    EXPECT_PACKET(peer.Next(), Command::NewGame, 0);
    peer.Send(peer.Command(Command::Query, qxj::gmp::QueryRules));
    EXPECT_PACKET(peer.Next(), Command::Answer, 1);
    const auto start = std::chrono::steady_clock::now();
    pty.Close();
    ASSERT_EQ(started.get(), 0);
    EXPECT_LT(std::chrono::steady_clock::now() - start, 2000ms) << "the silence limit is 3 s";
    EXPECT_EQ(lib.Failure(), "the line hung up before a game was agreed");
}

TEST_F(LineTest, WhiteWaitingForItsNewGameIsToldOfAHangUp) {
    ASSERT_EQ(lib->newgame(2), QXJCOM_DONE);
    EXPECT_PACKET(peer.Next(), Command::Ok, -1);
    EXPECT_FALSE(lib.FarEnd().has_value());
    pty.Close();
    const auto gone = lib.AwaitGone(5000ms);
    ASSERT_TRUE(gone.has_value());
    EXPECT_EQ(gone->cause, "the line hung up");
}

// On the opponent's turn a far end that OKs each of our idle repeats still gets them backing off
// (0.5 s apart for 2 s, then 1, 2, 4, 8 s: 7 in 10 s), not one every half second (20).
TEST_F(LineTest, IdleRepeatsBackOffAgainstAPeerThatOksEachOne) {
    StartAsBlack();
    OurMove(13, 12, 146);
    int repeats = 0;
    const auto end = std::chrono::steady_clock::now() + 10s;
    for (;;) {
        const auto left = std::chrono::duration_cast<Ms>(end - std::chrono::steady_clock::now());
        if (left.count() <= 0) break;
        const auto p = peer.Next(left, true);
        if (!p) break;
        EXPECT_PACKET(p, Command::Move, 146);
        ++repeats;
        peer.Send(peer.Ok());
    }
    EXPECT_GE(repeats, 3);
    EXPECT_LE(repeats, 9);
    TheirMove(MoveWhiteBit | 61, 4, 16);
}

TEST_F(LineTest, BlackGivesUpWhenNobodyAnswers) {
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(lib->newgame(1), QXJCOM_FAILED);
    const auto took = std::chrono::steady_clock::now() - start;
    EXPECT_GE(took, 2500ms);
    EXPECT_LE(took, 8000ms);
    EXPECT_EQ(lib->sendxy(4, 4), QXJCOM_FAILED);
}

TEST_F(LineTest, TwoBlacksAreAColourConflict) {
    auto started = std::async(std::launch::async, [&] { return lib->newgame(1); });
    auto p = peer.Next();
    EXPECT_PACKET(p, Command::NewGame, 0);
    // The peer is Black too: its own NEWGAME crossed ours; it OKs ours and asks nothing.
    peer.Send(Packet{true, false, Command::NewGame, 0});
    EXPECT_PACKET(peer.Next(), Command::Ok, -1);
    peer.Send(Packet{true, true, Command::Ok, 0});
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(started.get(), 0);
    EXPECT_LT(std::chrono::steady_clock::now() - start, 2800ms) << "no need to wait for a timeout";
}

TEST_F(LineTest, WhiteNudgesUntilTheNewGameComes) {
    ASSERT_EQ(lib->newgame(2), QXJCOM_DONE);
    EXPECT_PACKET(peer.Next(), Command::Ok, -1);
    EXPECT_PACKET(peer.Next(), Command::Ok, -1);
    peer.Send(peer.Command(Command::NewGame, 0));
    AnswerWhitesQuestions();
    TheirMove(146, 13, 12);
}

// comerror: why a refused Black game was refused, as the board shows it under "newgame error!!".
struct RefusedCase {
    const char* name;
    // What the far end does once our NEWGAME has come.
    void (*farEnd)(ScriptedPeer&);
    const char* cause;  // "%s" stands for the device
};

void PrintTo(const RefusedCase& c, std::ostream* os) { *os << c.name; }

const RefusedCase kRefused[] = {
    {"Silence", [](ScriptedPeer&) {}, "nothing answered on %s within 3 s"},
    {"BlackAnswer",
     [](ScriptedPeer& peer) {
         peer.Send(peer.Ok());
         ASSERT_TRUE(peer.Await(Command::Query, 3000ms)) << "no question of our colour";
         peer.Send(peer.Command(Command::Answer, qxj::gmp::AnswerBlack));
     },
     "the far end also plays Black"},
    {"Deny", [](ScriptedPeer& peer) { peer.Send(peer.Command(Command::Deny, 0)); }, "the far end refused the game"},
};

class RefusedGameTest : public LineTest, public ::testing::WithParamInterface<RefusedCase> {};

TEST_P(RefusedGameTest, ComerrorSaysWhyUntilTheNextSuccess) {
    const RefusedCase& c = GetParam();
    EXPECT_EQ(lib.Failure(), std::nullopt) << "initcom succeeded";
    auto started = std::async(std::launch::async, [&] { return lib->newgame(1); });
    EXPECT_PACKET(peer.Next(), Command::NewGame, 0);
    c.farEnd(peer);
    ASSERT_EQ(started.get(), 0);
    char cause[256];
    std::snprintf(cause, sizeof cause, c.cause, pty.path.c_str());
    EXPECT_EQ(lib.Failure(), std::string(cause));
    lib->closecom();
    EXPECT_EQ(lib.Failure(), std::string(cause)) << "a host may close the port before it asks";
    ASSERT_EQ(lib->initcom(1), QXJCOM_DONE);
    EXPECT_EQ(lib.Failure(), std::nullopt);
}

INSTANTIATE_TEST_SUITE_P(Line, RefusedGameTest, ::testing::ValuesIn(kRefused),
                         [](const ::testing::TestParamInfo<RefusedCase>& info) { return std::string(info.param.name); });

// farend: the far end's state as the board asks for it.
class FarEndTest : public LineTest {
protected:
    void SetUp() override {
        setenv("QXJCOM_SILENCE_SECONDS", "1", 1);
        LineTest::SetUp();
    }
    void TearDown() override { unsetenv("QXJCOM_SILENCE_SECONDS"); }

    void Talk(const std::string& text) const { peer.SendBytes(text); }
};

TEST_F(FarEndTest, PulledCableOnTheOpponentsTurn) {
    StartAsBlack();
    EXPECT_FALSE(lib.FarEnd().has_value());
    OurMove(13, 12, 146);
    Talk("thinking...\r\n");
    std::this_thread::sleep_for(200ms);  // a hang-up throws away what the line still holds
    pty.Close();
    const auto start = std::chrono::steady_clock::now();
    const auto gone = lib.AwaitGone(5000ms);
    ASSERT_TRUE(gone.has_value());
    EXPECT_LT(std::chrono::steady_clock::now() - start, 2000ms);
    EXPECT_EQ(gone->cause, "the line hung up");
    EXPECT_EQ(gone->words, "thinking...");
    EXPECT_EQ(lib->sendxy(4, 4), QXJCOM_FAILED);
    lib->closecom();
    EXPECT_FALSE(lib.FarEnd().has_value()) << "gone lasts until closecom";
}

// A peer that keeps the line open and says nothing, with the limit cut to 1 s.
TEST_F(FarEndTest, SilentPeerIsGoneAfterTheLimitOnlyWhenItOwesUsSomething) {
    StartAsBlack();
    std::this_thread::sleep_for(1500ms);
    EXPECT_FALSE(lib.FarEnd().has_value()) << "our turn: nothing is owed";
    ASSERT_EQ(lib->sendxy(13, 12), QXJCOM_DONE);  // never OKed
    const auto start = std::chrono::steady_clock::now();
    const auto gone = lib.AwaitGone(5000ms);
    ASSERT_TRUE(gone.has_value());
    EXPECT_GE(std::chrono::steady_clock::now() - start, 900ms);
    EXPECT_EQ(gone->cause, "the far end fell silent");
    EXPECT_EQ(gone->words, "");
    EXPECT_EQ(lib->initcom(1), QXJCOM_DONE);
    EXPECT_FALSE(lib.FarEnd().has_value()) << "Start again asks anew";
    EXPECT_TRUE(lib.AwaitGone(5000ms).has_value()) << "and the silence goes on";
}

TEST_F(FarEndTest, TextsAreCutToTheCallersBuffers) {
    StartAsBlack();
    OurMove(13, 12, 146);
    Talk(std::string(300, 'w') + "\n");
    const auto gone = lib.AwaitGone(5000ms);
    ASSERT_TRUE(gone.has_value());
    EXPECT_EQ(gone->words, std::string(200, 'w'));
    using FarEndFn = decltype(&::farend);
    char cause[5] = "xxxx", words[1] = {'x'};
    qxj::LoadedLink link = qxj::LoadLink(QXJ_RUN_DIR, nullptr);  // the same library, loaded again
    const auto farend = reinterpret_cast<FarEndFn>(dlsym(link.handle, "farend"));
    ASSERT_NE(farend, nullptr);
    EXPECT_EQ(farend(cause, sizeof cause, words, sizeof words), QXJCOM_FAR_END_GONE);
    EXPECT_STREQ(cause, "the ");
    EXPECT_STREQ(words, "");
    EXPECT_EQ(farend(nullptr, 10, words, 0), QXJCOM_FAR_END_GONE);
    EXPECT_EQ(farend(cause, -1, nullptr, 0), QXJCOM_FAR_END_GONE);
    EXPECT_STREQ(cause, "the ");
    qxj::UnloadLink(link);
}

// The opponent's cable hung up, and a fresh one is laid at the same path, as scripts/opponent.sh
// does with socat for a new opponent: Start (initcom, newgame) opens the new device and offers a new
// game there, instead of going on with the dead one. Before the new cable is there, initcom says so.
TEST(ReopenTest, StartAfterAHangUpOpensTheCableLaidAnew) {
    TempDir dir;
    const std::string link = dir.path + "/com1";
    setenv("QXJCOM_COM1", link.c_str(), 1);
    unsetenv("QXJCOM_SILENCE_SECONDS");
    auto lay = [&](const Pty& pty) {
        std::filesystem::remove(link);
        std::filesystem::create_symlink(pty.path, link);
    };
    auto old = std::make_unique<Pty>();
    lay(*old);
    Library lib;
    ASSERT_EQ(lib->initcom(1), QXJCOM_DONE);
    ScriptedPeer first(old->master);
    auto started = std::async(std::launch::async, [&] { return lib->newgame(1); });
    EXPECT_PACKET(first.Next(), Command::NewGame, 0);
    first.Send(first.Command(Command::Query, qxj::gmp::QueryColour));
    EXPECT_PACKET(first.Next(), Command::Answer, qxj::gmp::AnswerBlack);
    first.Send(first.Ok());
    ASSERT_EQ(started.get(), 1);
    ASSERT_EQ(lib->sendxy(13, 12), QXJCOM_DONE);
    EXPECT_PACKET(first.Next(), Command::Move, 146);

    const std::string oldPath = old->path;
    old.reset();  // the opponent's process ends: the pty goes
    ASSERT_TRUE(lib.AwaitGone(5000ms).has_value());
    EXPECT_EQ(lib->initcom(1), QXJCOM_FAILED) << "no cable yet";
    EXPECT_EQ(lib.Failure(), "could not open " + link + ": no such file or directory");

    Pty fresh;
    lay(fresh);
    ASSERT_EQ(lib->initcom(1), QXJCOM_DONE);
    EXPECT_FALSE(lib.FarEnd().has_value());
    ScriptedPeer second(fresh.master);
    started = std::async(std::launch::async, [&] { return lib->newgame(1); });
    const auto offer = second.Next();
    EXPECT_PACKET(offer, Command::NewGame, 0);
    EXPECT_TRUE(offer->s && !offer->a) << "fresh sequence bits on the fresh cable";
    second.Send(second.Command(Command::Query, qxj::gmp::QueryColour));
    EXPECT_PACKET(second.Next(), Command::Answer, qxj::gmp::AnswerBlack);
    second.Send(second.Ok());
    ASSERT_EQ(started.get(), 1);
    ASSERT_EQ(lib->sendxy(16, 4), QXJCOM_DONE);
    EXPECT_PACKET(second.Next(), Command::Move, 301);
}

// A move that comes on our turn is refused: the peer learns it was not taken, and the game ends
// as after a refused move of ours.
TEST_F(LineTest, MoveOutOfTurnIsRefused) {
    StartAsBlack();
    peer.Send(peer.Command(Command::Move, MoveWhiteBit | 61));
    EXPECT_PACKET(peer.Next(), Command::Deny, -1);
    peer.Send(peer.Ok());
    EXPECT_FALSE(lib.Receive(300ms).has_value());
    EXPECT_EQ(lib->sendxy(13, 12), QXJCOM_FAILED);
    EXPECT_FALSE(lib.FarEnd().has_value());
}

// The peer's take-back of any number of moves up to those played reaches the host; one of more
// moves, or out of the peer's turn, is refused at once (the peer may have taken them back already),
// and undoasked tells that once, as minus its count.
TEST_F(LineTest, PeerTakeBacksUpToThePlayedAskTheHostAndTheRestAreToldOnce) {
    EXPECT_EQ(lib->undoasked(), 0);  // the host answers from now on
    StartAsBlack();
    OurMove(13, 12, 146);
    TheirMove(MoveWhiteBit | 61, 4, 16);
    OurMove(4, 4, 4 + 19 * 15);
    peer.Send(peer.Command(Command::Undo, 4));
    EXPECT_PACKET(peer.Next(), Command::Deny, -1);
    peer.Send(peer.Ok());
    EXPECT_EQ(lib->undoasked(), -4);
    EXPECT_EQ(lib->undoasked(), 0) << "told once";
    peer.Send(peer.Command(Command::Undo, 3));
    int32_t asked = 0;
    EXPECT_TRUE(WaitUntil([&] { return (asked = lib->undoasked()) != 0; }, 10000ms));
    EXPECT_EQ(asked, 3);
    EXPECT_EQ(lib->answerundo(1), QXJCOM_DONE);
    EXPECT_PACKET(peer.Next(), Command::Ok, -1);
    // Our turn on an empty board: a request now is out of turn.
    peer.Send(peer.Command(Command::Undo, 1));
    EXPECT_PACKET(peer.Next(), Command::Deny, -1);
    peer.Send(peer.Ok());
    EXPECT_EQ(lib->undoasked(), -1);
    OurMove(13, 12, 146);
}

// Entry points with no port open, and ports that cannot be opened.
TEST(PortTest, NothingOpen) {
    Library lib;
    ASSERT_TRUE(lib.Complete());
    EXPECT_EQ(lib->closecom(), QXJCOM_DONE);
    int32_t x = 7, y = 7;
    EXPECT_EQ(lib->receivexy(&x, &y), QXJCOM_NO_MOVE);
    EXPECT_EQ(x, 7);
    EXPECT_EQ(lib->sendxy(4, 4), QXJCOM_FAILED);
    EXPECT_EQ(lib->newgame(1), QXJCOM_FAILED);
    EXPECT_EQ(lib->newgame(2), QXJCOM_FAILED);
    EXPECT_EQ(lib.Failure(), "no port is open");
    EXPECT_EQ(lib->newgame(3), QXJCOM_FAILED);
    EXPECT_EQ(lib.Failure(), "no colour 3: 1 plays Black, 2 White");
    EXPECT_FALSE(lib.FarEnd().has_value());
    EXPECT_EQ(lib->closecom(), QXJCOM_DONE);
}

TEST(PortTest, OpensOnlyTerminals) {
    TempDir dir;
    const std::string file = dir.path + "/plain";
    std::ofstream(file) << "x";
    mkfifo((dir.path + "/fifo").c_str(), 0600);
    Pty pty;
    struct Case {
        int32_t port;
        std::string com1;  // QXJCOM_COM1
        const char* baud;  // QXJCOM_BAUD, null: unset
        std::string cause;  // what comerror says; "" for a port that opens
    };
    const std::string fifo = dir.path + "/fifo";
    const Case cases[] = {
        {1, pty.path, nullptr, ""},
        {1, pty.path, "19200", ""},
        {1, pty.path, "fast", "QXJCOM_BAUD holds no usable rate: fast"},
        {1, pty.path, "9601", "QXJCOM_BAUD holds no usable rate: 9601"},
        {0, pty.path, nullptr, "no port COM0"},
        {3, pty.path, nullptr, "no port COM3"},
        {-1, pty.path, nullptr, "no port COM-1"},
        {1, "/nonexistent/tty", nullptr, "could not open /nonexistent/tty: no such file or directory"},
        {1, "/dev/null", nullptr, "could not open /dev/null: not a terminal"},
        {1, file, nullptr, "could not open " + file + ": not a terminal"},
        {1, dir.path, nullptr, "could not open " + dir.path + ": not a terminal"},
        {1, fifo, nullptr, "could not open " + fifo + ": not a terminal"},
    };
    Library lib;
    for (const Case& c : cases) {
        SCOPED_TRACE("port " + std::to_string(c.port) + " " + c.com1 + " baud " + (c.baud ? c.baud : "-"));
        setenv("QXJCOM_COM1", c.com1.c_str(), 1);
        if (c.baud) {
            setenv("QXJCOM_BAUD", c.baud, 1);
        } else {
            unsetenv("QXJCOM_BAUD");
        }
        EXPECT_EQ(lib->initcom(c.port), c.cause.empty() ? 1 : 0);
        EXPECT_EQ(lib.Failure().value_or(""), c.cause);
        lib->closecom();
    }
    unsetenv("QXJCOM_BAUD");
}

// Two programs reading one line would each get half the bytes: the second one is turned away until
// the first lets go.
TEST(PortTest, OneProgramToALine) {
    Pty pty;
    setenv("QXJCOM_COM1", pty.path.c_str(), 1);
    unsetenv("QXJCOM_BAUD");
    Library first(true), second(true);
    ASSERT_TRUE(first.Complete() && second.Complete());
    ASSERT_EQ(first->initcom(1), QXJCOM_DONE);
    EXPECT_EQ(second->initcom(1), QXJCOM_FAILED);
    EXPECT_EQ(second.Failure(), "could not open " + pty.path + ": in use by another program");
    first->closecom();
    EXPECT_EQ(second->initcom(1), QXJCOM_DONE);
}

}  // namespace

namespace {

// The window closed by its frame ends the process without closecom or an unload; Exit unloads
// after closecom, but a host may unload first. Neither may crash with the line thread running.
TEST(LifetimeTest, ProcessEndsCleanlyWithTheLineOpen) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            Pty pty;
            setenv("QXJCOM_COM1", pty.path.c_str(), 1);
            qxj::LoadedLink link = qxj::LoadLink(QXJ_RUN_DIR, nullptr);
            if (!link.Complete() || link.table.initcom(1) != QXJCOM_DONE || link.table.newgame(2) != QXJCOM_DONE) std::_Exit(3);
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST(LifetimeTest, UnloadWithTheLineOpen) {
    Pty pty;
    setenv("QXJCOM_COM1", pty.path.c_str(), 1);
    qxj::LoadedLink link = qxj::LoadLink(QXJ_RUN_DIR, nullptr);
    ASSERT_TRUE(link.Complete());
    ASSERT_EQ(link.table.initcom(1), QXJCOM_DONE);
    ASSERT_EQ(link.table.newgame(2), QXJCOM_DONE);
    qxj::UnloadLink(link);
    // The line is let go: the device can be opened again by a fresh load.
    link = qxj::LoadLink(QXJ_RUN_DIR, nullptr);
    ASSERT_TRUE(link.Complete());
    EXPECT_EQ(link.table.initcom(1), QXJCOM_DONE);
    link.table.closecom();
    qxj::UnloadLink(link);
}

}  // namespace
