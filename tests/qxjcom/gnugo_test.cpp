// Whole games between the real qxjcom.dll and GNU Go in GMP mode, over a pseudo-terminal. Our side
// plays random legal stones, then passes until both sides have passed in a row; GNU Go's own SGF
// record must then hold exactly the game we played, and with a handicap the stones we placed.
// Then moves taken back on GMP UNDO.
#include <gtest/gtest.h>
#include <sys/ioctl.h>

#include <cstdlib>
#include <filesystem>
#include <regex>
#include <set>

#include "coords.h"
#include "gnugo.h"
#include "line.h"
#include "position.h"
#include "random_game.h"
#include "sgf_moves.h"

namespace {

using namespace qxj::test;

enum class Cable { OpenPty, Socat };

struct GnuGoCase {
    const char* name;
    int32_t ourColour;
    const char* gnugoColour;  // null: GNU Go takes the colour we do not
    bool gnugoFirst;          // started before our initcom
    Cable cable;
    int32_t handicap = 1;     // ours, set before newgame; GNU Go learns it from us
};

// The points of GNU Go's handicap stones, from the AB[..] of its record.
std::set<std::string> HandicapInRecord(const std::string& sgf) {
    std::set<std::string> points;
    const std::string text = ReadFile(sgf);
    static const std::regex ab(R"(AB((\[[a-s]{2}\])+))");
    std::smatch m;
    if (!std::regex_search(text, m, ab)) return points;
    const std::string list = m[1];
    for (size_t at = 1; at + 2 <= list.size(); at += 4) points.insert(list.substr(at, 2));
    return points;
}

constexpr int OurStones = 12;
constexpr int MoveLimit = 500;

void PrintTo(const GnuGoCase& c, std::ostream* os) { *os << c.name; }

class GnuGoTest : public ::testing::TestWithParam<GnuGoCase> {};

TEST_P(GnuGoTest, PlaysAGameToTwoPasses) {
    const GnuGoCase& c = GetParam();
    TempDir dir;
    const std::string sgf = dir.path + "/game.sgf", log = dir.path + "/gnugo.err";
    const std::vector<std::string> gnugo = GnuGoGmp(sgf, c.gnugoColour);

    Pty pty;
    std::unique_ptr<Child> peer;
    std::string device = pty.path;
    auto startGnuGo = [&] {
        if (c.cable == Cable::OpenPty) {
            peer = std::make_unique<Child>(gnugo, pty.master, log);
            return;
        }
        device = dir.path + "/com1";
        peer = std::make_unique<Child>(SocatTo(device, gnugo), -1, log);
        ASSERT_TRUE(WaitUntil([&] { return std::filesystem::exists(device); }, 20000ms));
    };

    Library lib;
    ASSERT_TRUE(lib.Complete());
    const int32_t first = c.handicap > 1 ? qxj::White : qxj::Black;
    ASSERT_EQ(lib->setterms(c.handicap, first, 0), QXJCOM_DONE);
    if (c.gnugoFirst) {
        ASSERT_NO_FATAL_FAILURE(startGnuGo());
        if (c.ourColour == 2 && c.cable == Cable::OpenPty) {
            // Its NEWGAME is on the line before we listen, and gets lost.
            ASSERT_TRUE(WaitUntil(
                [&] {
                    int queued = 0;
                    return ioctl(pty.slave, FIONREAD, &queued) == 0 && queued >= 4;
                },
                20000ms));
        }
    }
    setenv("QXJCOM_COM1", device.c_str(), 1);
    ASSERT_EQ(lib->initcom(1), QXJCOM_DONE);
    if (!c.gnugoFirst) {
        ASSERT_NO_FATAL_FAILURE(startGnuGo());
    }
    ASSERT_EQ(lib->newgame(c.ourColour), QXJCOM_DONE);

    qxj::GameData game;
    qxj::ResetGame(game);
    qxj::NullObserver view;
    for (const Point p : qxj::FixedHandicap(c.handicap)) game.Board[p.x][p.y] = qxj::Black;
    std::mt19937 rng(static_cast<uint32_t>(c.ourColour * 7 + c.gnugoFirst + c.handicap));
    std::vector<Point> played;
    int32_t toMove = first;
    int32_t agreedHandicap = 0, agreedFirst = 0;
    ASSERT_TRUE(WaitUntil([&] { return lib->getterms(&agreedHandicap, &agreedFirst) == QXJCOM_TERMS_AGREED; }, 20000ms));
    EXPECT_EQ(agreedHandicap, c.handicap);
    EXPECT_EQ(agreedFirst, first);
    int passes = 0, ourStones = 0;
    while (passes < 2 && static_cast<int>(played.size()) < MoveLimit) {
        Point m;
        if (toMove == c.ourColour) {
            if (ourStones < OurStones) {
                m = PlayRandomMove(game, rng, toMove);
                ++ourStones;
            } else {
                m = {0, 0};
                ASSERT_TRUE(qxj::PlayMove(game, view, 0, 0, toMove));
            }
            ASSERT_EQ(lib->sendxy(m.x, m.y), QXJCOM_DONE);
        } else {
            const auto got = lib.Receive(60000ms);
            ASSERT_TRUE(got.has_value()) << "no move from GNU Go after " << played.size() << " moves; "
                                         << ReadFile(log);
            m = *got;
            ASSERT_TRUE(qxj::PlayMove(game, view, m.x, m.y, toMove))
                << "GNU Go's move " << m.x << "," << m.y << " refused by our rules";
        }
        played.push_back(m);
        passes = (m == Point{0, 0}) ? passes + 1 : 0;
        toMove = qxj::Opponent(toMove);
    }
    ASSERT_EQ(passes, 2) << "no end after " << played.size() << " moves";
    EXPECT_GE(played.size(), 60u);

    // GNU Go agrees: its record holds our game, move for move (an extra pass of its own may follow).
    EXPECT_EQ(Points(GnuGoRecord(sgf, played.size(), 20000ms)), played) << ReadFile(log);
    EXPECT_FALSE(lib.Receive(500ms).has_value()) << "nothing is delivered after the end";
    EXPECT_EQ(ReadFile(log).find("bug"), std::string::npos) << ReadFile(log);
    // GNU Go placed the stones we did, on its own.
    std::set<std::string> ours;
    for (const Point p : qxj::FixedHandicap(c.handicap)) ours.insert(qxj::SgfLetters(p));
    EXPECT_EQ(HandicapInRecord(sgf), ours) << ReadFile(sgf);
    if (c.handicap > 1) {
        EXPECT_NE(ReadFile(sgf).find("HA[" + std::to_string(c.handicap) + "]"), std::string::npos);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Gmp, GnuGoTest,
    ::testing::Values(GnuGoCase{"BlackGnuGoStartedFirst", 1, "white", true, Cable::OpenPty},
                      GnuGoCase{"BlackGnuGoStartedAfterInitcom", 1, "white", false, Cable::OpenPty},
                      GnuGoCase{"WhiteGnuGoStartedFirst", 2, "black", true, Cable::OpenPty},
                      GnuGoCase{"WhiteGnuGoStartedAfterInitcom", 2, "black", false, Cable::OpenPty},
                      GnuGoCase{"BlackGnuGoWithoutColour", 1, nullptr, false, Cable::OpenPty},
                      GnuGoCase{"WhiteOverSocat", 2, "black", true, Cable::Socat},
                      GnuGoCase{"BlackHandicap4GnuGoMovesFirst", 1, "white", false, Cable::OpenPty, 4},
                      GnuGoCase{"WhiteHandicap3WeMoveFirst", 2, "black", true, Cable::OpenPty, 3}),
    [](const ::testing::TestParamInfo<GnuGoCase>& info) { return info.param.name; });

// What GNU Go makes of a DENY of its move, which the library sends for a move out of turn: it takes
// the DENY as an OK, keeps its stone and waits for our move; so the game cannot be mended by
// refusing, and the library ends it.
TEST(GnuGoAnswers, ADenyOfItsMoveAsAnOkAndKeepsItsStone) {
    using qxj::gmp::Command;
    TempDir dir;
    const std::string log = dir.path + "/gnugo.err";
    Pty pty;
    Child gnugo(GnuGoGmp(dir.path + "/game.sgf", "black"), pty.master, log);
    ScriptedPeer peer(pty.slave);
    // We are White: OK its NEWGAME, answer its questions, until its first move.
    std::optional<qxj::gmp::Packet> move;
    while (!move) {
        const auto p = peer.Next(20000ms);
        ASSERT_TRUE(p.has_value()) << ReadFile(log);
        if (p->command == Command::NewGame) peer.Send(peer.Ok());
        if (p->command == Command::Move) move = p;
        if (p->command == Command::Query) {
            const uint16_t answer = p->value == qxj::gmp::QueryBoardSize  ? 19
                                    : p->value == qxj::gmp::QueryColour   ? qxj::gmp::AnswerWhite
                                    : p->value == qxj::gmp::QueryRules    ? 1
                                    : p->value == qxj::gmp::QueryHandicap ? 1
                                                                          : 0;
            peer.Send(peer.Command(Command::Answer, answer));
        }
    }
    peer.Send(peer.Command(Command::Deny, 0));
    const auto reply = peer.Next(5000ms);
    ASSERT_TRUE(reply.has_value()) << ReadFile(log);
    EXPECT_EQ(reply->command, Command::Ok);
    EXPECT_FALSE(peer.Next(2000ms).has_value()) << "GNU Go offers no other move";
    // Our move on the very point it played: GNU Go, its stone still there, stops on an assertion
    // that the point is empty.
    peer.Send(peer.Command(Command::Move, qxj::gmp::MoveWhiteBit | (move->value & qxj::gmp::MovePointMask)));
    EXPECT_TRUE(gnugo.WaitExit(10000ms)) << "GNU Go took a stone on its own point: " << ReadFile(log);
    EXPECT_NE(ReadFile(log).find("board[pos] == EMPTY"), std::string::npos) << ReadFile(log);
}

}  // namespace

namespace {

using namespace qxj::test;

// GNU Go takes moves back on UNDO, which the library sends on our turn: two (its reply and our
// move) and then one (its reply, which it plays anew). Its board must agree with ours after each:
// our next stone goes where its taken-back stone stood, which it would refuse (and abort on) were
// the stone still there; and its record notes what was undone.
TEST(GnuGoUndo, TakesBackTwoMovesAndThenOne) {
    TempDir dir;
    const std::string sgf = dir.path + "/game.sgf", log = dir.path + "/gnugo.err";
    Pty pty;
    Child gnugo(GnuGoGmp(sgf, "white"), pty.master, log);
    setenv("QXJCOM_COM1", pty.path.c_str(), 1);
    Library lib;
    ASSERT_EQ(lib->initcom(1), QXJCOM_DONE);
    ASSERT_EQ(lib->newgame(1), QXJCOM_DONE) << ReadFile(log);
    EXPECT_EQ(lib->takebackanswer(), QXJCOM_TAKEBACK_NONE);
    EXPECT_EQ(lib->takeback(1), QXJCOM_FAILED) << "nothing played yet";

    ASSERT_EQ(lib->sendxy(10, 10), QXJCOM_DONE);
    EXPECT_EQ(lib->takeback(1), QXJCOM_FAILED) << "GNU Go's turn";
    const auto reply = lib.Receive(60000ms);
    ASSERT_TRUE(reply.has_value()) << ReadFile(log);
    ASSERT_EQ(lib->takeback(2), QXJCOM_DONE);
    ASSERT_TRUE(WaitUntil([&] { return lib->takebackanswer() != QXJCOM_TAKEBACK_WAITING; }, 20000ms));
    EXPECT_EQ(lib->takebackanswer(), QXJCOM_TAKEBACK_TAKEN) << "taken back";

    // Our turn again, on a board without both stones: ours goes where GNU Go's stood.
    ASSERT_EQ(lib->sendxy(reply->x, reply->y), QXJCOM_DONE);
    const auto second = lib.Receive(60000ms);
    ASSERT_TRUE(second.has_value()) << ReadFile(log);
    EXPECT_NE(*second, *reply);
    ASSERT_EQ(lib->takeback(1), QXJCOM_DONE);
    ASSERT_TRUE(WaitUntil([&] { return lib->takebackanswer() != QXJCOM_TAKEBACK_WAITING; }, 20000ms));
    EXPECT_EQ(lib->takebackanswer(), QXJCOM_TAKEBACK_TAKEN);
    // GNU Go is to move again and plays anew (at level 1 the same move: it could not, had its stone
    // stayed); then our stone goes where its taken-back one stood, unless it chose that point again.
    const auto again = lib.Receive(60000ms);
    ASSERT_TRUE(again.has_value()) << "GNU Go plays anew after the one move; " << ReadFile(log);
    EXPECT_NE(*again, *reply);
    Point free = *second;
    for (const Point p : {Point{3, 3}, Point{17, 17}, Point{3, 17}, Point{17, 3}})
        if (free == *again && p != *reply && p != *again && p != Point{10, 10}) free = p;
    ASSERT_EQ(lib->sendxy(free.x, free.y), QXJCOM_DONE);
    EXPECT_TRUE(lib.Receive(60000ms).has_value()) << ReadFile(log);
    EXPECT_TRUE(gnugo.Running()) << ReadFile(log);
    EXPECT_EQ(ReadFile(log).find("bug"), std::string::npos) << ReadFile(log);
    EXPECT_TRUE(WaitUntil(
        [&] {
            const std::string record = ReadFile(sgf);
            size_t undone = 0;
            for (size_t at = 0; (at = record.find("undone", at)) != std::string::npos; ++at) ++undone;
            return undone >= 3;
        },
        20000ms))
        << ReadFile(sgf);
}

}  // namespace
