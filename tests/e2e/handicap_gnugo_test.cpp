// A handicap game with every part real, the handicap chosen in the menu of the person's board only,
// the person Black or White: against GNU Go in GMP mode (which places its own stones from the
// HANDICAP answer, and as Black asks White's) and in GTP mode behind gtp2gmp (fixed_handicap to the
// engine; the board hands the bridge its terms as the launcher lays it), played by presses on the
// window (the fixture's clicks, not X input) to two passes: GNU Go's stones equal the board's at
// the end, and the saved record, read by @sabaki/sgf, has HA, AB, KM and White's move first. And
// two boards, on a pty cable or over TCP, the handicap chosen on White's board or on Black's: the
// other board takes the same stones; two different handicaps give no game, and both boards say why.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <set>
#include <sstream>

#include "answerer.h"
#include "coords.h"
#include "gnugo.h"
#include "gtp2gmp.h"
#include "line.h"
#include "position.h"
#include "random_game.h"
#include "sabaki_sgf.h"
#include "window.h"
#include "window_pair.h"

namespace {

using namespace qxj;
using namespace qxj::test;

constexpr int LeastMoves = 30;
constexpr int MostMoves = 250;

QAction* Item(const std::vector<QAction*>& items, const char* name) {
    for (QAction* item : items)
        if (item->objectName() == QLatin1String(name)) return item;
    ADD_FAILURE() << "no item " << name;
    return nullptr;
}

QAction* HandicapItem(const Window& board, int32_t stones) {
    return Item(board->HandicapItems, ("Handicap" + std::to_string(stones)).c_str());
}

void ExpectHandicapStones(const GameData& game, int32_t handicap, double komi) {
    const GameHistory history = HistoryOf(game);
    EXPECT_EQ(history.handicap, handicap);
    EXPECT_EQ(history.komi, komi);
    EXPECT_EQ(history.setup.size(), static_cast<size_t>(handicap));
    for (const Point p : FixedHandicap(handicap)) {
        EXPECT_NE(std::find(history.setup.begin(), history.setup.end(), SetupStone{p, Black}), history.setup.end())
            << p.x << "," << p.y;
    }
    ASSERT_FALSE(history.moves.empty());
    EXPECT_EQ(history.moves.front().colour, White) << "Black moved first";
}

// The saved file as @sabaki/sgf reads it: the handicap, its stones and the komi in the root, and
// White's move first. The moves of its main line.
std::vector<Move> ExpectSavedRecord(const std::string& file, int32_t handicap, double komi) {
    bool ok = false;
    const std::string facts = ReadBySabaki({file}, &ok);
    EXPECT_TRUE(ok) << facts;
    std::set<std::string> ab, fixed;
    std::string ha, km;
    std::istringstream lines(facts);
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind("ROOT ", 0) != 0) continue;
        std::istringstream props(line.substr(5));
        for (std::string prop; props >> prop;) {
            if (prop.rfind("HA=", 0) == 0) ha = prop.substr(3);
            if (prop.rfind("KM=", 0) == 0) km = prop.substr(3);
            if (prop.rfind("AB=", 0) != 0) continue;
            std::istringstream points(prop.substr(3));
            for (std::string point; std::getline(points, point, ',');) ab.insert(point);
        }
    }
    for (const Point p : FixedHandicap(handicap)) fixed.insert(SgfLetters(p));
    EXPECT_EQ(ha, std::to_string(handicap)) << facts;
    EXPECT_EQ(km, KomiText(komi)) << facts;
    EXPECT_EQ(ab, fixed) << facts;
    const std::vector<Move> moves = SabakiMoves(facts);
    EXPECT_FALSE(moves.empty());
    if (!moves.empty()) {
        EXPECT_EQ(moves.front().colour, White) << facts;
    }
    return moves;
}

// Plays the person's colour by presses until the game ends by two passes: a move of its own until
// enough are played, then passes.
void PlayToTheEnd(Window& board, Answerer& person, const std::string& log) {
    std::mt19937 rng(3);
    const int32_t colour = board.game().MyColor;
    while (!board.Over(person.dialogsAnswered)) {
        ASSERT_TRUE(QTest::qWaitFor([&] { return board.game().GameState == MyTurn || board.Over(person.dialogsAnswered); }, 30000))
            << "no move from GNU Go after " << board.game().MovesPlayed << " moves; "
            << person.Texts().join("; ").toStdString() << log;
        if (board.Over(person.dialogsAnswered)) break;
        const GameData& g = board.game();
        const Point move = g.MovesPlayed >= LeastMoves || g.MovesPlayed >= MostMoves ? Point{0, 0} : ChooseMove(g, colour, rng);
        const int before = g.MovesPlayed;
        if (move == Point{0, 0}) board.Pass();
        else board.Press(move, rng);
        ASSERT_EQ(board.game().MovesPlayed, before + 1) << "our move " << move.x << "," << move.y << " was not taken";
    }
}

enum class Engine { GmpMode, GtpBridge };

struct GnuGoCase {
    const char* name;
    Engine engine;
    int32_t person;                  // the person's colour
    int32_t stones;                  // chosen on the person's board
    const char* komiItem = nullptr;  // a komi chosen too, else the usual one
    double komi = HandicapKomi;
};

void PrintTo(const GnuGoCase& c, std::ostream* os) { *os << c.name; }

class HandicapAgainstGnuGo : public ::testing::TestWithParam<GnuGoCase> {};

TEST_P(HandicapAgainstGnuGo, TheStonesOnBothEndsToTheEnd) {
    const GnuGoCase& c = GetParam();
    TempDir dir;
    const std::string sgf = dir.path + "/gnugo.sgf", record = dir.path + "/engine.record";
    const std::string saved = dir.path + "/game.sgf", log = dir.path + "/gnugo.log";
    std::unique_ptr<Child> gmp;
    std::optional<GnuGoOpponent> bridge;
    if (c.engine == Engine::GmpMode) {
        const std::string device = dir.path + "/com1";
        setenv("QXJCOM_COM1", device.c_str(), 1);
        gmp = std::make_unique<Child>(SocatTo(device, GnuGoGmp(sgf, c.person == Black ? "white" : "black")), -1, log);
        ASSERT_TRUE(WaitUntil([&] { return std::filesystem::exists(device); }, 20000ms));
    } else {
        // As the launcher lays it: the board hands each fresh bridge its game's terms.
        bridge.emplace(dir.path, "1", GnuGoEngine(record), dir.path + "/handover.sgf");
        ASSERT_TRUE(bridge->Ready());
    }
    const auto said = [&] { return bridge ? bridge->Log() : ReadFile(log); };
    Window board;
    Answerer person;
    person.names = {QString::fromStdString(saved)};
    board.ChooseColour(c.person);
    board.ChooseItem(HandicapItem(board, c.stones));
    if (c.komiItem) board.ChooseItem(Item(board->KomiItems, c.komiItem));
    ASSERT_EQ(HistoryOf(board.game()).handicap, c.stones);
    board.Start();
    ASSERT_TRUE(board->Timer1->isActive()) << person.Texts().join("; ").toStdString() << said();
    if (bridge) {
        // The bridge was handed the game's terms, the komi with them, which GMP cannot carry.
        const std::string handed = ReadFile(dir.path + "/handover.sgf");
        EXPECT_NE(handed.find("HA[" + std::to_string(c.stones) + "]"), std::string::npos) << handed;
        EXPECT_NE(handed.find("KM[" + KomiText(c.komi) + "]"), std::string::npos) << handed;
    }
    ASSERT_NO_FATAL_FAILURE(PlayToTheEnd(board, person, said()));
    ExpectHandicapStones(board.game(), c.stones, c.komi);
    EXPECT_EQ(person.Texts(), QStringList{"2 Passes!! Game Over!!"});
    if (c.engine == Engine::GmpMode) {
        // GNU Go writes its record at the game's end; replayed, it holds the board's stones.
        ASSERT_TRUE(WaitUntil([&] { return std::filesystem::exists(sgf); }, 20000ms)) << "GNU Go wrote no record";
        EXPECT_NE(ReadFile(sgf).find("HA[" + std::to_string(c.stones) + "]"), std::string::npos) << ReadFile(sgf);
        GtpClient reader;
        ASSERT_TRUE(reader.Send("loadsgf " + sgf));
        EXPECT_EQ(reader.ListStones(Black), GtpClient::Stones(board.game(), Black));
        EXPECT_EQ(reader.ListStones(White), GtpClient::Stones(board.game(), White));
    } else {
        const auto [black, white] = EngineStones(record);
        EXPECT_EQ(black, GtpClient::Stones(board.game(), Black));
        EXPECT_EQ(white, GtpClient::Stones(board.game(), White));
    }
    ASSERT_TRUE(WaitUntil([&] { return std::filesystem::exists(saved); }, 20000ms)) << "nothing saved";
    EXPECT_EQ(ExpectSavedRecord(saved, c.stones, c.komi), RecordMoves(board.game()));
    EXPECT_EQ(board.PictureMismatch(), "");
}

INSTANTIATE_TEST_SUITE_P(
    Terms, HandicapAgainstGnuGo,
    ::testing::Values(GnuGoCase{"GmpModePersonBlack", Engine::GmpMode, Black, 4},
                      GnuGoCase{"GmpModePersonWhite", Engine::GmpMode, White, 4},
                      GnuGoCase{"GtpBridgePersonBlack", Engine::GtpBridge, Black, 4},
                      GnuGoCase{"GtpBridgePersonWhite", Engine::GtpBridge, White, 4},
                      GnuGoCase{"GtpBridgePersonWhiteKomiChosen", Engine::GtpBridge, White, 3, "Komi2_5", 2.5}),
    [](const ::testing::TestParamInfo<GnuGoCase>& info) { return info.param.name; });

struct PairCase {
    const char* name;
    PairCable cable;
    int32_t person;  // whose board chooses the handicap; the other chooses none
    int32_t stones;
};

void PrintTo(const PairCase& c, std::ostream* os) { *os << c.name; }

class HandicapOnAPair : public ::testing::TestWithParam<PairCase> {};

TEST_P(HandicapOnAPair, TheOtherBoardTakesTheChosenStones) {
    const PairCase& c = GetParam();
    TempDir dir;
    WindowPair pair(c.cable);
    ASSERT_TRUE(pair.Laid()) << pair.CableLog();
    Window& white = pair.white();
    Window& black = pair.black();
    Window& person = c.person == White ? white : black;
    Watchdog watchdog(std::chrono::seconds(120));
    Answerer hand;
    hand.names = {QString::fromStdString(dir.path + "/first.sgf"), QString::fromStdString(dir.path + "/second.sgf")};
    person.ChooseItem(HandicapItem(person, c.stones));
    ASSERT_EQ(HistoryOf(person.game()).handicap, c.stones);
    white.Start();
    black.Start();
    std::mt19937 rng(9);
    for (int32_t n = 0; n < 8; ++n) {
        Window& mover = n % 2 == 0 ? white : black;
        ASSERT_TRUE(QTest::qWaitFor([&] { return mover.game().GameState == MyTurn; }, 20000))
            << "no turn for move " << n + 1 << "; " << hand.Texts().join("; ").toStdString() << pair.CableLog();
        mover.Press(ChooseMove(mover.game(), mover.game().MyColor, rng), rng);
    }
    ASSERT_TRUE(QTest::qWaitFor([&] { return white.game().MovesPlayed == 8 && black.game().MovesPlayed == 8; }, 20000));
    EXPECT_TRUE(hand.Texts().isEmpty()) << hand.Texts().join("; ").toStdString();
    // Two passes end it, and each board saves its record.
    ASSERT_TRUE(QTest::qWaitFor([&] { return white.game().GameState == MyTurn; }, 20000));
    white.Pass();
    ASSERT_TRUE(QTest::qWaitFor([&] { return black.game().GameState == MyTurn; }, 20000));
    black.Pass();
    ASSERT_TRUE(QTest::qWaitFor([&] { return hand.dialogsAnswered == 2 && white.Over(1) && black.Over(1); }, 20000))
        << hand.Texts().join("; ").toStdString();
    for (const Window* w : {&white, &black}) {
        ExpectHandicapStones(w->game(), c.stones, HandicapKomi);
        EXPECT_EQ(w->PictureMismatch(), "");
    }
    EXPECT_EQ(white.game().Board, black.game().Board);
    EXPECT_EQ(HistoryOf(white.game()).setup, HistoryOf(black.game()).setup);
    EXPECT_EQ(HistoryOf(white.game()).moves, HistoryOf(black.game()).moves);
    for (const char* file : {"/first.sgf", "/second.sgf"}) {
        ASSERT_TRUE(WaitUntil([&] { return std::filesystem::exists(dir.path + file); }, 20000ms)) << file;
        EXPECT_EQ(ExpectSavedRecord(dir.path + file, c.stones, HandicapKomi), RecordMoves(white.game())) << file;
    }
}

INSTANTIATE_TEST_SUITE_P(Terms, HandicapOnAPair,
                         ::testing::Values(PairCase{"PtyChosenOnBlacksBoard", PairCable::Pty, Black, 3},
                                           PairCase{"PtyChosenOnWhitesBoard", PairCable::Pty, White, 4},
                                           PairCase{"TcpChosenOnBlacksBoard", PairCable::Tcp, Black, 2},
                                           PairCase{"TcpChosenOnWhitesBoard", PairCable::Tcp, White, 5}),
                         [](const ::testing::TestParamInfo<PairCase>& info) { return info.param.name; });

// Both persons chose, and not the same: neither handicap is forced on the other board. Each board
// says why, and neither has a game.
TEST(HandicapOnAPair, TwoDifferentHandicapsGiveNoGame) {
    WindowPair pair;
    ASSERT_TRUE(pair.Laid()) << pair.CableLog();
    Window& white = pair.white();
    Window& black = pair.black();
    Watchdog watchdog(std::chrono::seconds(90));
    Answerer hand;
    white.ChooseItem(HandicapItem(white, 4));
    black.ChooseItem(HandicapItem(black, 2));
    white.Start();
    black.Start();
    ASSERT_TRUE(QTest::qWaitFor([&] { return hand.seen.size() == 2; }, 20000)) << hand.Texts().join("; ").toStdString();
    QStringList causes;
    for (const Answerer::Box& box : hand.seen) {
        EXPECT_EQ(box.text, "newgame error!!");
        causes << box.informative;
    }
    causes.sort();
    EXPECT_EQ(causes, (QStringList{"the far end chose a handicap of 2 stones, this board 4",
                                   "the far end chose another handicap"}));
    for (const Window* w : {&white, &black}) {
        EXPECT_FALSE((*w)->Timer1->isActive());
        EXPECT_EQ(w->game().GameState, Idle);
        EXPECT_TRUE(HistoryOf(w->game()).moves.empty());
    }
}

}  // namespace
