// The turn cycle as one table: a state, an event, what the link answers; then the next state and
// every call to the link and the window, in order.
#include <gtest/gtest.h>

#include "harness.h"

using namespace qxj;
using namespace qxj::test;

namespace {

enum class Event { Start, Press, Pass, Tick, Reset };
using Point = std::pair<int32_t, int32_t>;
using Received = std::optional<Point>;

struct TurnCase {
    const char* name;
    // Before: the local colour, moves already played (alternating from Black), the state.
    int32_t myColor;
    std::vector<Point> before;
    int32_t state;
    // The event and the link's answers.
    Event event;
    Point press = {0, 0};
    int32_t initcom = 1, newgame = 1, send = 1;
    Received received = std::nullopt;
    // After.
    int32_t nextState;
    std::vector<std::string> calls;
    int32_t movesAfter = -1;  // -1: unchanged
    int32_t passesAfter = -1;
};

const std::vector<std::string> kNothing;
const std::vector<std::string> kResetCalls = {
    "timer off", "closecom", "DrawBoard", "status Game Waiting to Start", "Moves Turn",
    "BlackPosition X,Y=", "WhitePosition X,Y=", "BlackHama Hama=0", "WhiteHama Hama=0",
    "BlackTime 0ms", "WhiteTime 0ms"};

const TurnCase kTurnCases[] = {
    // Start.
    {"StartInitcomFails", Black, {}, Idle, Event::Start, {}, 0, 1, 1, {}, Idle,
     {"initcom 1", "message initcom error!!", "closecom"}},
    {"StartNewgameFailsDuringGame", Black, {{4, 4}}, OpponentTurn, Event::Start, {}, 1, 0, 1, {}, OpponentTurn,
     {"initcom 1", "sleep 100", "newgame 1", "message newgame error!!", "closecom"}},
    {"StartAsBlack", Black, {}, Idle, Event::Start, {}, 1, 1, 1, {}, MyTurn,
     {"initcom 1", "sleep 100", "newgame 1", "beep", "Moves Moves=1", "timer on",
      "status GAME STARTED!!   My Turn"}},
    {"StartAsWhite", White, {}, Idle, Event::Start, {}, 1, 1, 1, {}, OpponentTurn,
     {"initcom 1", "sleep 100", "newgame 2", "beep", "Moves Moves=1", "timer on",
      "status GAME STARTED!!   Waiting..."}},
    {"RestartAsWhiteWithWhiteToMove", White, {{4, 4}}, OpponentTurn, Event::Start, {}, 1, 1, 1, {}, MyTurn,
     {"initcom 1", "sleep 100", "newgame 2", "beep", "Moves Moves=2", "timer on",
      "status GAME STARTED!!   My Turn"}},
    {"RestartAsBlackWithWhiteToMove", Black, {{4, 4}}, MyTurn, Event::Start, {}, 1, 1, 1, {}, OpponentTurn,
     {"initcom 1", "sleep 100", "newgame 1", "beep", "Moves Moves=2", "timer on",
      "status GAME STARTED!!   Waiting..."}},
    {"StartWithoutColour", 0, {}, Idle, Event::Start, {}, 1, 1, 1, {}, Idle,
     {"message Choose COM1 or COM2 and your colour before starting"}},
    // Local stone.
    {"PressSent", Black, {}, MyTurn, Event::Press, {4, 4}, 1, 1, 1, {}, OpponentTurn,
     {"sendxy 4,4", "BlackPosition X,Y=4,4", "BlackHama Hama=0", "Moves Turn 2", "status Waiting..."}, 1, 0},
    {"PressAsWhiteAfterPassSent", White, {{0, 0}}, MyTurn, Event::Press, {19, 1}, 1, 1, 1, {}, OpponentTurn,
     {"sendxy 19,1", "WhitePosition X,Y=19,1", "WhiteHama Hama=0", "Moves Turn 3", "status Waiting..."}, 2, 0},
    {"PressCapturing", Black, {{2, 1}, {1, 1}}, MyTurn, Event::Press, {1, 2}, 1, 1, 1, {}, OpponentTurn,
     {"sendxy 1,2", "BlackPosition X,Y=1,2", "BlackHama Hama=1", "Moves Turn 4", "status Waiting..."}, 3, 0},
    {"PressOccupied", Black, {{4, 4}, {5, 5}}, MyTurn, Event::Press, {5, 5}, 1, 1, 1, {}, MyTurn, kNothing},
    {"PressLeftOfBoard", Black, {}, MyTurn, Event::Press, {0, 5}, 1, 1, 1, {}, MyTurn, kNothing},
    {"PressAboveBoard", Black, {}, MyTurn, Event::Press, {5, 0}, 1, 1, 1, {}, MyTurn, kNothing},
    {"PressRightOfBoard", Black, {}, MyTurn, Event::Press, {20, 19}, 1, 1, 1, {}, MyTurn, kNothing},
    {"PressBelowBoard", Black, {}, MyTurn, Event::Press, {19, 20}, 1, 1, 1, {}, MyTurn, kNothing},
    {"PressNegative", Black, {}, MyTurn, Event::Press, {-1, -1}, 1, 1, 1, {}, MyTurn, kNothing},
    {"PressSendFails", Black, {}, MyTurn, Event::Press, {4, 4}, 1, 1, 0, {}, MyTurn,
     {"sendxy 4,4", "message sendxy error!!"}, 0, 0},
    {"PressIdle", Black, {}, Idle, Event::Press, {4, 4}, 1, 1, 1, {}, Idle, kNothing},
    {"PressOpponentTurn", White, {}, OpponentTurn, Event::Press, {4, 4}, 1, 1, 1, {}, OpponentTurn, kNothing},
    // Local pass.
    {"PassSent", Black, {}, MyTurn, Event::Pass, {}, 1, 1, 1, {}, OpponentTurn,
     {"sendxy 0,0", "BlackPosition PASS", "Moves Turn 2", "status Waiting"}, 1, 1},
    {"SecondPassEndsGame", White, {{4, 4}, {5, 5}, {0, 0}}, MyTurn, Event::Pass, {}, 1, 1, 1, {}, OpponentTurn,
     {"sendxy 0,0", "WhitePosition PASS", "Moves Turn 5", "timer off", "beep", "message 2 Passes!! Game Over!!",
      "save"}, 4, 2},
    {"PassAfterStoneDoesNotEnd", White, {{0, 0}, {0, 0}, {4, 4}}, MyTurn, Event::Pass, {}, 1, 1, 1, {},
     OpponentTurn, {"sendxy 0,0", "WhitePosition PASS", "Moves Turn 5", "status Waiting"}, 4, 1},
    {"PassSendFails", Black, {{4, 4}, {0, 0}}, MyTurn, Event::Pass, {}, 1, 1, 0, {}, MyTurn,
     {"sendxy 0,0", "message sendxy error!!"}, 2, 1},
    {"PassIdle", Black, {}, Idle, Event::Pass, {}, 1, 1, 1, {}, Idle, kNothing},
    {"PassOpponentTurn", White, {}, OpponentTurn, Event::Pass, {}, 1, 1, 1, {}, OpponentTurn, kNothing},
    // Timer tick.
    {"TickMyTurnShowsClock", Black, {{4, 4}, {5, 5}}, MyTurn, Event::Tick, {}, 1, 1, 1, {}, MyTurn,
     {"BlackTime 0ms"}},
    {"TickIdleShowsClock", Black, {{4, 4}}, Idle, Event::Tick, {}, 1, 1, 1, {}, Idle, {"WhiteTime 0ms"}},
    {"TickNothingReceived", White, {}, OpponentTurn, Event::Tick, {}, 1, 1, 1, {}, OpponentTurn,
     {"receivexy", "BlackTime 0ms"}},
    {"TickStoneReceived", Black, {{4, 4}}, OpponentTurn, Event::Tick, {}, 1, 1, 1, Point{16, 4}, MyTurn,
     {"receivexy", "WhitePosition X,Y=16,4", "WhiteHama Hama=0", "Moves Turn 3", "status My Turn",
      "BlackTime 0ms"}, 2, 0},
    {"TickCaptureReceived", White, {{10, 10}, {1, 1}, {2, 1}, {15, 15}}, OpponentTurn, Event::Tick, {}, 1, 1, 1,
     Point{1, 2}, MyTurn, {"receivexy", "BlackPosition X,Y=1,2", "BlackHama Hama=1", "Moves Turn 6",
                           "status My Turn", "WhiteTime 0ms"}, 5, 0},
    {"TickPassReceived", Black, {{4, 4}}, OpponentTurn, Event::Tick, {}, 1, 1, 1, Point{0, 0}, MyTurn,
     {"receivexy", "WhitePosition PASS", "Moves Turn 3", "status My Turn", "BlackTime 0ms"}, 2, 1},
    {"TickSecondPassReceivedEndsGame", White, {{4, 4}, {0, 0}}, OpponentTurn, Event::Tick, {}, 1, 1, 1, Point{0, 0},
     OpponentTurn, {"receivexy", "BlackPosition PASS", "Moves Turn 4", "timer off", "beep",
                    "message 2 Passes!! Game Over!!", "save"}, 3, 2},
    {"TickOccupiedReceived", Black, {{4, 4}, {16, 16}, {0, 0}}, OpponentTurn, Event::Tick, {}, 1, 1, 1,
     Point{4, 4}, OpponentTurn,
     {"receivexy", "timer off", "message Irregal Move (X,Y)=4,4 recieved!!  Game Over!!", "save"}, 3, 1},
    // Reset.
    {"ResetIdle", Black, {}, Idle, Event::Reset, {}, 1, 1, 1, {}, Idle, kResetCalls, 0, 0},
    {"ResetMyTurn", Black, {{4, 4}, {0, 0}}, MyTurn, Event::Reset, {}, 1, 1, 1, {}, Idle, kResetCalls, 0, 0},
    {"ResetAfterEnd", White, {{4, 4}, {0, 0}, {0, 0}}, OpponentTurn, Event::Reset, {}, 1, 1, 1, {}, Idle,
     kResetCalls, 0, 0},
};

class TurnCycle : public testing::TestWithParam<TurnCase> {};

TEST_P(TurnCycle, NextStateAndCalls) {
    const TurnCase& c = GetParam();
    Rig rig(c.myColor);
    rig.Replay(c.before);
    rig.game.GameState = c.state;
    rig.match.StartClocks();
    Script::Get().initcom = c.initcom;
    Script::Get().newgame = c.newgame;
    Script::Get().sends = {c.send};
    Script::Get().received = {c.received};
    const GameData before = rig.game;

    switch (c.event) {
        case Event::Start: rig.match.Start1Click(); break;
        case Event::Press: rig.match.LocalStone(c.press.first, c.press.second); break;
        case Event::Pass: rig.match.PassBtnClick(); break;
        case Event::Tick: rig.match.Timer1Timer(); break;
        case Event::Reset: rig.match.Reset1Click(); break;
    }

    EXPECT_EQ(rig.game.GameState, c.nextState);
    EXPECT_EQ(rig.log, c.calls);
    EXPECT_EQ(rig.game.MovesPlayed, c.movesAfter < 0 ? before.MovesPlayed : c.movesAfter);
    EXPECT_EQ(rig.game.PassCount, c.passesAfter < 0 ? before.PassCount : c.passesAfter);
    if (rig.game.MovesPlayed == before.MovesPlayed && c.event != Event::Reset) {
        // No move made: the position, the record and the prisoners are as they were.
        EXPECT_EQ(rig.game.Board, before.Board);
        EXPECT_EQ(rig.game.RecordLength, before.RecordLength);
        EXPECT_EQ(rig.game.Hama, before.Hama);
    }
}

INSTANTIATE_TEST_SUITE_P(Match, TurnCycle, testing::ValuesIn(kTurnCases),
                         [](const testing::TestParamInfo<TurnCase>& info) { return info.param.name; });

// Any received point that is neither the pass nor on the board ends the game with its numbers.
TEST(ReceivedOffBoard, EndsGameAsRefusedMove) {
    const Point kPoints[] = {{0, 7}, {7, 0}, {20, 1}, {1, 20}, {-1, 5}, {5, -2}, {0, -1}, {1000, 1000}};
    for (const auto& [x, y] : kPoints) {
        SCOPED_TRACE(std::to_string(x) + "," + std::to_string(y));
        Rig rig(White);
        rig.Replay({{4, 4}, {16, 16}});
        rig.game.GameState = OpponentTurn;
        Script::Get().received = {Point{x, y}};
        const GameData before = rig.game;

        rig.match.Timer1Timer();

        const std::string message = "message Irregal Move (X,Y)=" + std::to_string(x) + "," + std::to_string(y) +
                                    " recieved!!  Game Over!!";
        EXPECT_EQ(rig.log, (std::vector<std::string>{"receivexy", "timer off", message, "save"}));
        EXPECT_EQ(rig.game.Board, before.Board);
        EXPECT_EQ(rig.game.RecordLength, before.RecordLength);
        EXPECT_EQ(rig.game.MovesPlayed, 2);
        EXPECT_EQ(rig.game.GameState, OpponentTurn);
        EXPECT_TRUE(rig.view.calls.empty());
    }
}

// Settings left at zero by a failed start-up never reach the library.
TEST(StartWithoutSettings, RefusesAndCallsNothing) {
    const Point kSettings[] = {{0, 1}, {3, 1}, {1, 0}, {2, 3}, {-1, 2}};  // port, colour
    for (const auto& [port, colour] : kSettings) {
        SCOPED_TRACE(std::to_string(port) + "," + std::to_string(colour));
        Rig rig;
        rig.game.ComPort = port;
        rig.game.MyColor = colour;
        rig.match.Start1Click();
        EXPECT_EQ(rig.log, (std::vector<std::string>{std::string("message ") + NoSettingsMessage}));
        EXPECT_EQ(rig.game.GameState, Idle);
    }
}

// After either end nothing takes a move: presses, Pass and ticks with the timer off do nothing.
TEST(GameOver, NothingTakesAMove) {
    Rig rig(Black);
    rig.Replay({{4, 4}});
    rig.game.GameState = OpponentTurn;
    Script::Get().received = {Point{0, 0}, Point{0, 0}};
    rig.match.Timer1Timer();
    rig.match.PassBtnClick();
    ASSERT_EQ(rig.game.GameState, OpponentTurn);
    ASSERT_EQ(rig.game.PassCount, 2);
    rig.log.clear();
    rig.match.LocalStone(10, 10);
    rig.match.PassBtnClick();
    EXPECT_TRUE(rig.log.empty());
    EXPECT_EQ(rig.game.MovesPlayed, 3);
}

// Start mid-game: the whole cycle goes on from the recorded moves with the colours alternating.
TEST(Restart, ContinuesTheGameWhereItWas) {
    Rig rig(White);
    rig.Replay({{4, 4}, {16, 4}});
    rig.game.UsedTime = {0.0, 0.01, 0.02};
    rig.match.Start1Click();
    ASSERT_EQ(rig.game.GameState, OpponentTurn);
    Script::Get().received = {Point{10, 10}};
    rig.match.Timer1Timer();
    EXPECT_EQ(rig.game.GameState, MyTurn);
    EXPECT_EQ(rig.game.Board[10][10], Black);
    rig.match.LocalStone(16, 16);
    EXPECT_EQ(rig.game.Board[16][16], White);
    EXPECT_EQ(rig.game.MovesPlayed, 4);
    EXPECT_NEAR(rig.game.UsedTime[Black], 0.01, 1e-12);  // kept; no time passed on the fake clock
    EXPECT_NEAR(rig.game.UsedTime[White], 0.02, 1e-12);
}

// A missing entry point answers as a failed call would and is never called through.
TEST(LinkGone, AMissingEntryPointIsNeverCalled) {
    Rig rig(White);
    rig.link = LinkTable{};
    rig.match.Start1Click();
    EXPECT_EQ(rig.log, (std::vector<std::string>{"message initcom error!!"}));
    rig.game.GameState = OpponentTurn;
    rig.match.StartClocks();
    rig.log.clear();
    rig.match.Timer1Timer();
    EXPECT_EQ(rig.log, (std::vector<std::string>{"BlackTime 0ms"}));
    rig.game.GameState = MyTurn;
    rig.log.clear();
    rig.match.LocalStone(4, 4);
    EXPECT_EQ(rig.log, (std::vector<std::string>{"message sendxy error!!"}));
    EXPECT_EQ(rig.game.Board[4][4], Empty);
    rig.log.clear();
    rig.match.Reset1Click();
    std::vector<std::string> reset = kResetCalls;
    std::erase(reset, "closecom");
    EXPECT_EQ(rig.log, reset);
}

// Once closed, in any state, no event reaches the link or the window.
TEST(LinkGone, AClosedTurnCycleIgnoresEveryEvent) {
    for (int32_t state : {Idle, MyTurn, OpponentTurn}) {
        SCOPED_TRACE(state);
        Rig rig(Black);
        rig.Replay({{4, 4}});
        rig.game.GameState = state;
        Script::Get().received = {Point{16, 16}};
        const GameData before = rig.game;
        rig.match.Close();
        rig.match.Timer1Timer();
        rig.match.LocalStone(10, 10);
        rig.match.PassBtnClick();
        rig.match.Start1Click();
        rig.match.Reset1Click();
        EXPECT_TRUE(rig.log.empty()) << rig.log.front();
        EXPECT_EQ(rig.game.Board, before.Board);
        EXPECT_EQ(rig.game.GameState, state);
    }
}

}  // namespace
