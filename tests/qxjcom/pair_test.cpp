// Two copies of qxjcom.dll, each with its own state and thread, joined by a socat null-modem
// cable: a game each way, the colour conflict of two Blacks, a handicap that White learns, a
// continued game on one position and refused on two, moves taken back both ways; and the same two
// over TCP on loopback, through the cable of scripts/tcp_cable.sh that ./run --listen / --connect
// lay.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <future>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include "far_end.h"
#include "line.h"
#include "position.h"
#include "random_game.h"

namespace {

using namespace qxj::test;

constexpr int StonesEach = 40;

// Random stones from both ends after `handicap` stones, from `first`, then two passes; each move
// must arrive as sent.
void PlayGame(const Library& black, const Library& white, uint32_t seed, int32_t first = qxj::Black,
              int32_t handicap = 1) {
    qxj::GameData game;
    qxj::ResetGame(game);
    for (const Point p : qxj::FixedHandicap(handicap)) game.Board[p.x][p.y] = qxj::Black;
    std::mt19937 rng(seed);
    int32_t toMove = first;
    for (int n = 0; n < 2 * StonesEach + 2; ++n) {
        const bool end = n >= 2 * StonesEach;
        const Point m = end ? Point{0, 0} : PlayRandomMove(game, rng, toMove);
        const Library& mover = toMove == qxj::Black ? black : white;
        const Library& other = toMove == qxj::Black ? white : black;
        ASSERT_EQ(mover->sendxy(m.x, m.y), QXJCOM_DONE);
        const auto got = other.Receive(20000ms);
        ASSERT_TRUE(got.has_value()) << "move " << n << " did not arrive";
        ASSERT_EQ(*got, m) << "move " << n;
        toMove = qxj::Opponent(toMove);
    }
}

class PairTest : public ::testing::Test {
protected:
    void SetUp() override {
        const std::string a = dir.path + "/com1", b = dir.path + "/com2";
        cable = std::make_unique<Child>(std::vector<std::string>{"socat", "PTY,link=" + a + ",raw,echo=0",
                                                                 "PTY,link=" + b + ",raw,echo=0"},
                                        -1, dir.path + "/socat.err");
        ASSERT_TRUE(WaitUntil([&] { return std::filesystem::exists(a) && std::filesystem::exists(b); },
                              20000ms));
        setenv("QXJCOM_COM1", a.c_str(), 1);
        setenv("QXJCOM_COM2", b.c_str(), 1);
        ASSERT_TRUE(one.Complete());
        ASSERT_TRUE(two.Complete());
    }

    TempDir dir;
    std::unique_ptr<Child> cable;
    Library one{true}, two{true};  // private copies: two libraries, not one loaded twice
};

struct GameCase {
    int32_t oneColour;  // `two` plays the other colour
    bool blackFirst;    // Black's newgame starts before White's
};

TEST_F(PairTest, PlaysAGameEachWay) {
    for (const GameCase c : {GameCase{1, false}, GameCase{2, true}}) {
        SCOPED_TRACE("one plays " + std::to_string(c.oneColour));
        ASSERT_EQ(one->initcom(1), QXJCOM_DONE);
        ASSERT_EQ(two->initcom(2), QXJCOM_DONE);
        const Library& black = c.oneColour == 1 ? one : two;
        const Library& white = c.oneColour == 1 ? two : one;
        if (c.blackFirst) {
            auto started = std::async(std::launch::async, [&] { return black->newgame(1); });
            std::this_thread::sleep_for(200ms);  // White is late, as a person would be
            EXPECT_EQ(white->newgame(2), QXJCOM_DONE);
            ASSERT_EQ(started.get(), 1);
        } else {
            EXPECT_EQ(white->newgame(2), QXJCOM_DONE);
            ASSERT_EQ(black->newgame(1), QXJCOM_DONE);
        }

        ASSERT_NO_FATAL_FAILURE(PlayGame(black, white, static_cast<uint32_t>(c.oneColour)));
        EXPECT_FALSE(one.Receive(300ms).has_value());
        EXPECT_FALSE(two.Receive(10ms).has_value());
        one->closecom();
        two->closecom();
    }
}

TEST_F(PairTest, TwoBlacksBothFail) {
    ASSERT_EQ(one->initcom(1), QXJCOM_DONE);
    ASSERT_EQ(two->initcom(2), QXJCOM_DONE);
    auto first = std::async(std::launch::async, [&] { return one->newgame(1); });
    auto second = std::async(std::launch::async, [&] { return two->newgame(1); });
    EXPECT_EQ(first.get(), 0);
    EXPECT_EQ(second.get(), 0);
    // What each board shows beneath its "newgame error!!".
    EXPECT_EQ(one.Failure(), "the far end also plays Black");
    EXPECT_EQ(two.Failure(), "the far end also plays Black");
}

// The terms a board got, once it has them.
struct Got {
    int32_t result = QXJCOM_TERMS_PENDING, handicap = 0, first = 0;
};
Got Terms(const Library& lib) {
    Got got;
    WaitUntil([&] { return (got.result = lib->getterms(&got.handicap, &got.first)) != QXJCOM_TERMS_PENDING; }, 20000ms);
    return got;
}

// Black's handicap of 3 reaches White without a setting there: both agree, and White moves first.
TEST_F(PairTest, WhiteLearnsTheHandicapFromBlack) {
    ASSERT_EQ(one->initcom(1), QXJCOM_DONE);
    ASSERT_EQ(two->initcom(2), QXJCOM_DONE);
    ASSERT_EQ(one->setterms(3, qxj::White, 0), QXJCOM_DONE);
    EXPECT_EQ(two->getterms(nullptr, nullptr), QXJCOM_TERMS_PENDING) << "no game yet";
    ASSERT_EQ(two->newgame(2), QXJCOM_DONE);
    ASSERT_EQ(one->newgame(1), QXJCOM_DONE);
    for (const Library* lib : {&one, &two}) {
        const Got got = Terms(*lib);
        EXPECT_EQ(got.result, QXJCOM_TERMS_AGREED);
        EXPECT_EQ(got.handicap, 3);
        EXPECT_EQ(got.first, qxj::White);
    }
    ASSERT_NO_FATAL_FAILURE(PlayGame(one, two, 31, qxj::White, 3));
}

// Two boards continue a game with White to move: on one position they play; on two, neither gets
// a game, and each says why before the first move.
TEST_F(PairTest, AContinuedGameStartsOnlyOnOnePosition) {
    qxj::PositionCells cells{};
    cells[qxj::CellIndex(16, 4)] = qxj::Black;
    const int32_t here = qxj::PositionCheck(cells, qxj::White);
    cells[qxj::CellIndex(4, 16)] = qxj::White;
    const int32_t there = qxj::PositionCheck(cells, qxj::White);
    const struct {
        const char* name;
        int32_t black, white;  // the checks; 0 for a new game
    } cases[] = {{"one position", here, here}, {"two positions", here, there}, {"a new game against a continued one", here, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(one->initcom(1), QXJCOM_DONE);
        ASSERT_EQ(two->initcom(2), QXJCOM_DONE);
        ASSERT_EQ(one->setterms(1, qxj::White, c.black), QXJCOM_DONE);
        if (c.white) {
            ASSERT_EQ(two->setterms(1, qxj::White, c.white), QXJCOM_DONE);
        }
        ASSERT_EQ(two->newgame(2), QXJCOM_DONE);
        const bool same = c.black == c.white;
        EXPECT_EQ(one->newgame(1), same ? 1 : 0);
        const Got white = Terms(two);
        if (same) {
            EXPECT_EQ(white.result, QXJCOM_TERMS_AGREED);
            EXPECT_EQ(white.first, qxj::White);
            EXPECT_EQ(one.Failure(), std::nullopt);
            ASSERT_NO_FATAL_FAILURE(PlayGame(one, two, 32, qxj::White));
        } else {
            EXPECT_EQ(white.result, QXJCOM_TERMS_REFUSED);
            EXPECT_EQ(one.Failure(), "the far end holds another position");
            EXPECT_EQ(two.Failure(), "the far end holds another position");
            EXPECT_EQ(two->sendxy(4, 4), QXJCOM_FAILED);
        }
        one->closecom();
        two->closecom();
    }
}

// Each board asks the other to take moves back, on its own turn; the other's host says yes or no,
// and a host that never asked undoasked gets no say: the request is refused at once.
TEST_F(PairTest, MovesAreTakenBackBothWays) {
    ASSERT_EQ(one->initcom(1), QXJCOM_DONE);
    ASSERT_EQ(two->initcom(2), QXJCOM_DONE);
    ASSERT_EQ(two->newgame(2), QXJCOM_DONE);
    ASSERT_EQ(one->newgame(1), QXJCOM_DONE);
    const Library& black = one;
    const Library& white = two;
    auto answer = [](const Library& lib) {
        int32_t a = QXJCOM_TAKEBACK_WAITING;
        WaitUntil([&] { return (a = lib->takebackanswer()) != QXJCOM_TAKEBACK_WAITING; }, 20000ms);
        return a;
    };
    auto asked = [](const Library& lib) {
        int32_t n = 0;
        WaitUntil([&] { return (n = lib->undoasked()) != 0; }, 20000ms);
        return n;
    };
    ASSERT_EQ(black->sendxy(4, 4), QXJCOM_DONE);
    ASSERT_EQ(white.Receive(), (Point{4, 4}));
    ASSERT_EQ(white->sendxy(16, 16), QXJCOM_DONE);
    ASSERT_EQ(black.Receive(), (Point{16, 16}));

    ASSERT_EQ(black->takeback(2), QXJCOM_DONE);
    EXPECT_EQ(answer(black), QXJCOM_TAKEBACK_REFUSED) << "White's host never asked: refused at once";
    EXPECT_EQ(white->undoasked(), 0);  // from now on White's host answers
    ASSERT_EQ(black->takeback(2), QXJCOM_DONE);
    EXPECT_EQ(asked(white), 2);
    EXPECT_EQ(white->answerundo(0), QXJCOM_DONE);
    EXPECT_EQ(answer(black), QXJCOM_TAKEBACK_REFUSED);
    EXPECT_EQ(white->answerundo(0), QXJCOM_FAILED) << "nothing waits";
    ASSERT_EQ(black->takeback(2), QXJCOM_DONE);
    EXPECT_EQ(asked(white), 2);
    EXPECT_EQ(white->answerundo(1), QXJCOM_DONE);
    EXPECT_EQ(answer(black), QXJCOM_TAKEBACK_TAKEN);
    EXPECT_EQ(white->undoasked(), 0);

    // Black's turn again, on a board without both stones.
    ASSERT_EQ(black->sendxy(16, 16), QXJCOM_DONE);
    ASSERT_EQ(white.Receive(), (Point{16, 16}));
    // White's turn: it asks for Black's move, the one move on the line since the take-back.
    EXPECT_EQ(white->takeback(2), QXJCOM_FAILED) << "only one move on the line";
    EXPECT_EQ(black->undoasked(), 0);
    ASSERT_EQ(white->takeback(1), QXJCOM_DONE);
    EXPECT_EQ(asked(black), 1);
    EXPECT_EQ(black->answerundo(1), QXJCOM_DONE);
    EXPECT_EQ(answer(white), QXJCOM_TAKEBACK_TAKEN);
    // Black is to move once more.
    ASSERT_EQ(black->sendxy(3, 3), QXJCOM_DONE);
    ASSERT_EQ(white.Receive(), (Point{3, 3}));
    ASSERT_EQ(white->sendxy(17, 17), QXJCOM_DONE);
    ASSERT_EQ(black.Receive(), (Point{17, 17}));
}

bool Connects(int port) {
    const int s = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(static_cast<uint16_t>(port));
    const bool ok = connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
    close(s);
    return ok;
}

// One board listens, the other connects; a game each way over the one connection, a third party
// turned away, and the connection dropped: the listening side's line hangs up.
TEST(TcpCable, TwoBoardsPlayOverLoopbackOneConnectionOnly) {
    TempDir dir;
    const std::string port = std::to_string(FreePort());
    const std::string a = dir.path + "/listen", b = dir.path + "/connect";
    Child listener({QXJ_SCRIPTS_DIR "/tcp_cable.sh", "--listen", "127.0.0.1:" + port, a}, -1, dir.path + "/listen.err");
    ASSERT_TRUE(WaitUntil([&] { return std::filesystem::exists(a); }, 20000ms));
    // socat listens a moment after the link appears; the connector gives up on a refusal.
    std::this_thread::sleep_for(300ms);
    auto connector = std::make_unique<Child>(
        std::vector<std::string>{QXJ_SCRIPTS_DIR "/tcp_cable.sh", "--connect", "127.0.0.1:" + port, b}, -1,
        dir.path + "/connect.err");
    ASSERT_TRUE(WaitUntil([&] { return std::filesystem::exists(b); }, 20000ms)) << ReadFile(dir.path + "/connect.err");
    ASSERT_TRUE(WaitUntil([&] { return ReadFile(dir.path + "/listen.err").find("connected from 127.0.0.1:") != std::string::npos; },
                          20000ms))
        << ReadFile(dir.path + "/listen.err");
    EXPECT_FALSE(Connects(std::stoi(port))) << "the listener takes a second connection";

    Library one{true}, two{true};
    setenv("QXJCOM_COM1", a.c_str(), 1);
    setenv("QXJCOM_COM2", b.c_str(), 1);
    for (const int32_t oneColour : {1, 2}) {
        SCOPED_TRACE("the listener plays " + std::to_string(oneColour));
        ASSERT_EQ(one->initcom(1), QXJCOM_DONE);
        ASSERT_EQ(two->initcom(2), QXJCOM_DONE);
        const Library& black = oneColour == 1 ? one : two;
        const Library& white = oneColour == 1 ? two : one;
        ASSERT_EQ(white->newgame(2), QXJCOM_DONE);
        ASSERT_EQ(black->newgame(1), QXJCOM_DONE);
        ASSERT_NO_FATAL_FAILURE(PlayGame(black, white, static_cast<uint32_t>(oneColour + 10)));
        // Reset on both boards: the connection outlives the closed ports.
        one->closecom();
        two->closecom();
    }

    ASSERT_EQ(one->initcom(1), QXJCOM_DONE);
    ASSERT_EQ(two->initcom(2), QXJCOM_DONE);
    ASSERT_EQ(one->newgame(2), QXJCOM_DONE);
    ASSERT_EQ(two->newgame(1), QXJCOM_DONE);
    connector.reset();  // the far machine goes away
    EXPECT_TRUE(listener.WaitExit(10000ms));
    EXPECT_NE(ReadFile(dir.path + "/listen.err").find("the opponent is gone"), std::string::npos);
    ASSERT_TRUE(one.AwaitGone(20000ms).has_value()) << "the listening board does not see its opponent gone";
    EXPECT_EQ(one->sendxy(4, 4), QXJCOM_FAILED);
}

}  // namespace

namespace {

using namespace qxj::test;

// The far end that window tests play against (tests/support/far_end.h), on terms of its own that
// the library learns (a handicap of 3, White first), taking moves back when the library asks and
// asking the library in turn.
TEST(SupportFarEnd, OffersAHandicapAndTakesMovesBackBothWays) {
    FarEnd end(Style{});
    setenv("QXJCOM_COM1", end.Device().c_str(), 1);
    Library lib;
    ASSERT_EQ(lib->initcom(1), QXJCOM_DONE);
    ASSERT_EQ(lib->newgame(qxj::White), QXJCOM_DONE);
    end.SetTerms({3, qxj::White, 0});
    end.AnswerUndos(FarEnd::Undos::Take);
    end.NewGame(qxj::Black);
    const Got got = Terms(lib);
    ASSERT_EQ(got.result, QXJCOM_TERMS_AGREED);
    EXPECT_EQ(got.handicap, 3);
    EXPECT_EQ(got.first, qxj::White);

    ASSERT_EQ(lib->sendxy(3, 3), QXJCOM_DONE);
    const auto reply = lib.Receive(20000ms);
    ASSERT_TRUE(reply.has_value());
    ASSERT_EQ(lib->takeback(2), QXJCOM_DONE);
    ASSERT_TRUE(WaitUntil([&] { return lib->takebackanswer() != QXJCOM_TAKEBACK_WAITING; }, 20000ms));
    EXPECT_EQ(lib->takebackanswer(), QXJCOM_TAKEBACK_TAKEN);
    EXPECT_TRUE(WaitUntil([&] { return end.Moves().empty(); }, 20000ms)) << "the far end's board goes back too";

    // Its turn, held: it asks for our move back, and we give it.
    end.Hold(true);
    ASSERT_EQ(lib->sendxy(reply->x, reply->y), QXJCOM_DONE);
    ASSERT_TRUE(WaitUntil([&] { return end.Moves().size() == 1; }, 20000ms));
    EXPECT_EQ(lib->undoasked(), 0);
    ASSERT_TRUE(end.RequestUndo(1));
    int32_t asked = 0;
    ASSERT_TRUE(WaitUntil([&] { return (asked = lib->undoasked()) != 0; }, 20000ms));
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(lib->answerundo(1), QXJCOM_DONE);
    ASSERT_TRUE(WaitUntil([&] { return end.TakeBackAnswer() == qxj::gmp::UndoAnswer::Taken; }, 20000ms));
    EXPECT_TRUE(end.Moves().empty());
    end.Hold(false);
    ASSERT_EQ(lib->sendxy(17, 17), QXJCOM_DONE);
    EXPECT_TRUE(lib.Receive(20000ms).has_value()) << "the game goes on";
    EXPECT_EQ(end.Moves().front(), (Move{17, 17, qxj::White}));
}

}  // namespace
