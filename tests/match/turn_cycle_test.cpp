// The turn cycle as one table: a state, an event, what the link answers; then the next state and
// every call to the link and the window, in order.
#include <gtest/gtest.h>

#include "match_rig.h"

using namespace qxj;
using namespace qxj::test;

namespace {

using Received = std::optional<Point>;

// The rows use designated initializers, which must follow the order of declaration, so moving a
// field here breaks every row that names it. A field with a default may be left out; a row then
// states just what differs from a quiet link and an unchanged game.
struct TurnCase {
    // Becomes the last part of the test's name, so it must be unique in the table and made of
    // letters and digits.
    const char* name;
    // Before: the local colour, moves already played (alternating from Black), the state.
    int32_t myColor;
    // A {0, 0} is a pass. In PressCapturing, Black has 2,1 and White 1,1; Black's press on 1,2
    // takes the last liberty of the corner stone, hence Hama=1.
    std::vector<Point> before = {};
    int32_t state;
    // The event and the link's answers.
    Event event;
    // Handed to the rig with every event, but it matters for Press alone.
    Point press = {0, 0};
    // Each defaults to success, so a row names the one call that is to fail.
    int32_t initcom = QXJCOM_DONE, newgame = QXJCOM_DONE, send = QXJCOM_DONE;
    // Empty means that the poll finds nothing, which differs from Point{0, 0}, a received pass.
    Received received = std::nullopt;
    // After.
    int32_t nextState;
    // Compared whole with the log, so an extra, missing or reordered call fails the row.
    std::vector<std::string> calls;
    // Zero could not stand for "unchanged", since it is a result rows ask for: PressSent expects
    // the pass count to be 0 after a stone.
    int32_t movesAfter = -1;  // -1: unchanged
    int32_t passesAfter = -1;
};

// This and kResetCalls must stay above kTurnCases: the table copies them while it is built at
// start-up, and objects in one source file are built in the order they are defined.
const std::vector<std::string> kNothing;
// One list serves the idle, running and finished game alike, as Reset shows the same cleared
// window whatever came before. The LinkGone test takes "closecom" out of a copy when the link has
// no such entry.
const std::vector<std::string> kResetCalls = {
    "timer off", "closecom", "DrawBoard", "status Game Waiting to Start", "Moves Turn",
    "BlackPosition X,Y=", "WhitePosition X,Y=", "BlackHama Hama=0", "WhiteHama Hama=0",
    "BlackTime 0ms", "WhiteTime 0ms"};

// The number in "Moves" is that of the move to come: PressCapturing has two moves before and one
// made, so it shows Turn 4. The side to move follows from the count too, whatever the state says,
// so TickIdleShowsClock, with one move played, shows White's clock. A finished game keeps the
// state OpponentTurn. In SecondPassEndsGame both sides have 0+0 and White gets 5.5 more, hence
// W+5.5.
const TurnCase kTurnCases[] = {
    // Start.
    {.name = "StartInitcomFails", .myColor = Black, .state = Idle, .event = Event::Start, .initcom = QXJCOM_FAILED,
     .nextState = Idle, .calls = {"initcom 1", "message initcom error!!", "closecom"}},
    {.name = "StartNewgameFailsDuringGame", .myColor = Black, .before = {{4, 4}}, .state = OpponentTurn,
     .event = Event::Start, .newgame = QXJCOM_FAILED, .nextState = OpponentTurn,
     .calls = {"initcom 1", "sleep 100", "newgame 1", "message newgame error!!", "closecom"}},
    {.name = "StartAsBlack", .myColor = Black, .state = Idle, .event = Event::Start, .nextState = MyTurn,
     .calls = {"initcom 1", "sleep 100", "newgame 1", "beep", "Moves Moves=1", "timer on",
               "status GAME STARTED!!   My Turn"}},
    {.name = "StartAsWhite", .myColor = White, .state = Idle, .event = Event::Start, .nextState = OpponentTurn,
     .calls = {"initcom 1", "sleep 100", "newgame 2", "beep", "Moves Moves=1", "timer on",
               "status GAME STARTED!!   Waiting..."}},
    {.name = "RestartAsWhiteWithWhiteToMove", .myColor = White, .before = {{4, 4}}, .state = OpponentTurn,
     .event = Event::Start, .nextState = MyTurn,
     .calls = {"initcom 1", "sleep 100", "newgame 2", "beep", "Moves Moves=2", "timer on",
               "status GAME STARTED!!   My Turn"}},
    {.name = "RestartAsBlackWithWhiteToMove", .myColor = Black, .before = {{4, 4}}, .state = MyTurn,
     .event = Event::Start, .nextState = OpponentTurn,
     .calls = {"initcom 1", "sleep 100", "newgame 1", "beep", "Moves Moves=2", "timer on",
               "status GAME STARTED!!   Waiting..."}},
    {.name = "StartWithoutColour", .myColor = 0, .state = Idle, .event = Event::Start, .nextState = Idle,
     .calls = {"message Choose COM1 or COM2 and your colour before starting"}},
    // Local stone.
    {.name = "PressSent", .myColor = Black, .state = MyTurn, .event = Event::Press, .press = {4, 4},
     .nextState = OpponentTurn,
     .calls = {"sendxy 4,4", "BlackPosition X,Y=4,4", "BlackHama Hama=0", "Moves Turn 2", "status Waiting..."},
     .movesAfter = 1, .passesAfter = 0},
    {.name = "PressAsWhiteAfterPassSent", .myColor = White, .before = {{0, 0}}, .state = MyTurn,
     .event = Event::Press, .press = {19, 1}, .nextState = OpponentTurn,
     .calls = {"sendxy 19,1", "WhitePosition X,Y=19,1", "WhiteHama Hama=0", "Moves Turn 3", "status Waiting..."},
     .movesAfter = 2, .passesAfter = 0},
    {.name = "PressCapturing", .myColor = Black, .before = {{2, 1}, {1, 1}}, .state = MyTurn, .event = Event::Press,
     .press = {1, 2}, .nextState = OpponentTurn,
     .calls = {"sendxy 1,2", "BlackPosition X,Y=1,2", "BlackHama Hama=1", "Moves Turn 4", "status Waiting..."},
     .movesAfter = 3, .passesAfter = 0},
    {.name = "PressOccupied", .myColor = Black, .before = {{4, 4}, {5, 5}}, .state = MyTurn, .event = Event::Press,
     .press = {5, 5}, .nextState = MyTurn, .calls = kNothing},
    {.name = "PressLeftOfBoard", .myColor = Black, .state = MyTurn, .event = Event::Press, .press = {0, 5},
     .nextState = MyTurn, .calls = kNothing},
    {.name = "PressAboveBoard", .myColor = Black, .state = MyTurn, .event = Event::Press, .press = {5, 0},
     .nextState = MyTurn, .calls = kNothing},
    {.name = "PressRightOfBoard", .myColor = Black, .state = MyTurn, .event = Event::Press, .press = {20, 19},
     .nextState = MyTurn, .calls = kNothing},
    {.name = "PressBelowBoard", .myColor = Black, .state = MyTurn, .event = Event::Press, .press = {19, 20},
     .nextState = MyTurn, .calls = kNothing},
    {.name = "PressNegative", .myColor = Black, .state = MyTurn, .event = Event::Press, .press = {-1, -1},
     .nextState = MyTurn, .calls = kNothing},
    {.name = "PressSendFails", .myColor = Black, .state = MyTurn, .event = Event::Press, .press = {4, 4}, .send = QXJCOM_FAILED,
     .nextState = MyTurn, .calls = {"sendxy 4,4", "message sendxy error!!"}, .movesAfter = 0, .passesAfter = 0},
    {.name = "PressIdle", .myColor = Black, .state = Idle, .event = Event::Press, .press = {4, 4}, .nextState = Idle,
     .calls = kNothing},
    {.name = "PressOpponentTurn", .myColor = White, .state = OpponentTurn, .event = Event::Press, .press = {4, 4},
     .nextState = OpponentTurn, .calls = kNothing},
    // Local pass.
    {.name = "PassSent", .myColor = Black, .state = MyTurn, .event = Event::Pass, .nextState = OpponentTurn,
     .calls = {"sendxy 0,0", "BlackPosition PASS", "Moves Turn 2", "status Waiting"}, .movesAfter = 1,
     .passesAfter = 1},
    // The board stays empty, so that the count after the save leaves no doubt.
    {.name = "SecondPassEndsGame", .myColor = White, .before = {{0, 0}}, .state = MyTurn,
     .event = Event::Pass, .nextState = OpponentTurn,
     .calls = {"sendxy 0,0", "WhitePosition PASS", "Moves Turn 3", "timer off", "beep",
               "message 2 Passes!! Game Over!!", "save", "status B 0+0  W 0+0+5.5  W+5.5", "count"},
     .movesAfter = 2, .passesAfter = 2},
    {.name = "PassAfterStoneDoesNotEnd", .myColor = White, .before = {{0, 0}, {0, 0}, {4, 4}}, .state = MyTurn,
     .event = Event::Pass, .nextState = OpponentTurn,
     .calls = {"sendxy 0,0", "WhitePosition PASS", "Moves Turn 5", "status Waiting"}, .movesAfter = 4,
     .passesAfter = 1},
    {.name = "PassSendFails", .myColor = Black, .before = {{4, 4}, {0, 0}}, .state = MyTurn, .event = Event::Pass,
     .send = QXJCOM_FAILED, .nextState = MyTurn, .calls = {"sendxy 0,0", "message sendxy error!!"}, .movesAfter = 2,
     .passesAfter = 1},
    {.name = "PassIdle", .myColor = Black, .state = Idle, .event = Event::Pass, .nextState = Idle, .calls = kNothing},
    {.name = "PassOpponentTurn", .myColor = White, .state = OpponentTurn, .event = Event::Pass,
     .nextState = OpponentTurn, .calls = kNothing},
    // Timer tick.
    {.name = "TickMyTurnShowsClock", .myColor = Black, .before = {{4, 4}, {5, 5}}, .state = MyTurn,
     .event = Event::Tick, .nextState = MyTurn, .calls = {"BlackTime 0ms"}},
    {.name = "TickIdleShowsClock", .myColor = Black, .before = {{4, 4}}, .state = Idle, .event = Event::Tick,
     .nextState = Idle, .calls = {"WhiteTime 0ms"}},
    {.name = "TickNothingReceived", .myColor = White, .state = OpponentTurn, .event = Event::Tick,
     .nextState = OpponentTurn, .calls = {"receivexy", "BlackTime 0ms"}},
    {.name = "TickStoneReceived", .myColor = Black, .before = {{4, 4}}, .state = OpponentTurn, .event = Event::Tick,
     .received = Point{16, 4}, .nextState = MyTurn,
     .calls = {"receivexy", "WhitePosition X,Y=16,4", "WhiteHama Hama=0", "Moves Turn 3", "status My Turn",
               "BlackTime 0ms"},
     .movesAfter = 2, .passesAfter = 0},
    {.name = "TickCaptureReceived", .myColor = White, .before = {{10, 10}, {1, 1}, {2, 1}, {15, 15}},
     .state = OpponentTurn, .event = Event::Tick, .received = Point{1, 2}, .nextState = MyTurn,
     .calls = {"receivexy", "BlackPosition X,Y=1,2", "BlackHama Hama=1", "Moves Turn 6", "status My Turn",
               "WhiteTime 0ms"},
     .movesAfter = 5, .passesAfter = 0},
    {.name = "TickPassReceived", .myColor = Black, .before = {{4, 4}}, .state = OpponentTurn, .event = Event::Tick,
     .received = Point{0, 0}, .nextState = MyTurn,
     .calls = {"receivexy", "WhitePosition PASS", "Moves Turn 3", "status My Turn", "BlackTime 0ms"}, .movesAfter = 2,
     .passesAfter = 1},
    {.name = "TickSecondPassReceivedEndsGame", .myColor = Black, .before = {{0, 0}}, .state = OpponentTurn,
     .event = Event::Tick, .received = Point{0, 0}, .nextState = OpponentTurn,
     .calls = {"receivexy", "WhitePosition PASS", "Moves Turn 3", "timer off", "beep",
               "message 2 Passes!! Game Over!!", "save", "status B 0+0  W 0+0+5.5  W+5.5", "count"},
     .movesAfter = 2, .passesAfter = 2},
    {.name = "TickOccupiedReceived", .myColor = Black, .before = {{4, 4}, {16, 16}, {0, 0}}, .state = OpponentTurn,
     .event = Event::Tick, .received = Point{4, 4}, .nextState = OpponentTurn,
     .calls = {"receivexy", "timer off", "message Irregal Move (X,Y)=4,4 recieved!!  Game Over!!", "save"},
     .movesAfter = 3, .passesAfter = 1},
    // Reset.
    {.name = "ResetIdle", .myColor = Black, .state = Idle, .event = Event::Reset, .nextState = Idle,
     .calls = kResetCalls, .movesAfter = 0, .passesAfter = 0},
    {.name = "ResetMyTurn", .myColor = Black, .before = {{4, 4}, {0, 0}}, .state = MyTurn, .event = Event::Reset,
     .nextState = Idle, .calls = kResetCalls, .movesAfter = 0, .passesAfter = 0},
    {.name = "ResetAfterEnd", .myColor = White, .before = {{4, 4}, {0, 0}, {0, 0}}, .state = OpponentTurn,
     .event = Event::Reset, .nextState = Idle, .calls = kResetCalls, .movesAfter = 0, .passesAfter = 0},
};

// Holds nothing, as each test builds its own Rig from the row.
class TurnCycle : public testing::TestWithParam<TurnCase> {};

// Puts the game straight into the row's position and state, scripts the link, fires one event and
// compares the outcome. Replay and StartClocks must leave the log empty, since the whole log is
// compared with the row's calls.
TEST_P(TurnCycle, NextStateAndCalls) {
    const TurnCase& c = GetParam();
    Rig rig(c.myColor);
    rig.Replay(c.before);
    // Set by hand, so a row can pair any history with any state. RestartAsWhiteWithWhiteToMove
    // starts in OpponentTurn although White, the local side, is to move; ending in MyTurn shows
    // that Start works the turn out from the moves and not from the old state.
    rig.game.GameState = c.state;
    rig.match.StartClocks();
    // The script is one shared object, so the row's answers are all written, those left at their
    // defaults included.
    Script::Get().initcom = c.initcom;
    Script::Get().newgame = c.newgame;
    Script::Get().sends = {c.send};
    // A list of one answer, which may itself be the empty one.
    Script::Get().received = {c.received};
    // A copy taken after the set-up and before the event, so that "unchanged" is measured from the
    // replayed position and not from an empty board.
    const GameData before = rig.game;

    rig.Do(c.event, c.press);

    EXPECT_EQ(rig.game.GameState, c.nextState);
    EXPECT_EQ(rig.log, c.calls);
    // PressOccupied leaves the field at -1 and so expects the 2 replayed moves; PressSent asks for
    // 1.
    EXPECT_EQ(rig.game.MovesPlayed, c.movesAfter < 0 ? before.MovesPlayed : c.movesAfter);
    EXPECT_EQ(rig.game.PassCount, c.passesAfter < 0 ? before.PassCount : c.passesAfter);
    // Reset is excluded by name because the count cannot tell it apart: ResetIdle has 0 moves
    // before and after, just like an event that did nothing.
    if (rig.game.MovesPlayed == before.MovesPlayed && c.event != Event::Reset) {
        // No move made: the position, the record and the prisoners are as they were.
        EXPECT_EQ(rig.game.Board, before.Board);
        EXPECT_EQ(rig.game.RecordLength, before.RecordLength);
        EXPECT_EQ(rig.game.Hama, before.Hama);
    }
}

INSTANTIATE_TEST_SUITE_P(Match, TurnCycle, testing::ValuesIn(kTurnCases),
                         [](const testing::TestParamInfo<TurnCase>& info) { return info.param.name; });

// A failed Start with a library that tells why (comerror): the box keeps the board's text and
// carries the cause; a library that tells nothing shows the text alone, and a good Start never asks.
struct FailedStartCase {
    const char* name;
    // With both left at success, the last row of the table is a good Start.
    int32_t initcom = QXJCOM_DONE, newgame = QXJCOM_DONE;
    std::string failure = {};  // what comerror tells
    std::vector<std::string> calls;
};

// "comerror" comes before "closecom" in each failing row: the cause is fetched and shown before
// the link is closed. The bar appears only with a cause to follow it. The last row leaves a cause
// in the script although both calls succeed, so a Start that asked needlessly would show up as
// "comerror" in its log.
const FailedStartCase kFailedStarts[] = {
    {.name = "InitcomFails", .initcom = QXJCOM_FAILED, .failure = "could not open /dev/ttyS0: permission denied",
     .calls = {"initcom 1", "comerror", "message initcom error!! | could not open /dev/ttyS0: permission denied",
               "closecom"}},
    {.name = "NewgameFails", .newgame = QXJCOM_FAILED, .failure = "nothing answered on /dev/ttyS0 within 3 s",
     .calls = {"initcom 1", "sleep 100", "newgame 1", "comerror",
               "message newgame error!! | nothing answered on /dev/ttyS0 within 3 s", "closecom"}},
    {.name = "NewgameFailsAndTheLibrarySaysNothing", .newgame = QXJCOM_FAILED,
     .calls = {"initcom 1", "sleep 100", "newgame 1", "comerror", "message newgame error!!", "closecom"}},
    {.name = "StartsWithAnOldCauseLeft", .failure = "the far end refused the game",
     .calls = {"initcom 1", "sleep 100", "newgame 1", "beep", "Moves Moves=1", "timer on",
               "status GAME STARTED!!   My Turn"}},
};

class FailedStart : public testing::TestWithParam<FailedStartCase> {};

// No moves are replayed and the local side is Black, so a Start that succeeds must end in MyTurn,
// and one that fails stays in Idle.
TEST_P(FailedStart, TheBoxCarriesTheLibrarysCause) {
    const FailedStartCase& c = GetParam();
    Rig rig(Black);
    // Added after the rig is built and still used, so the match must read the table when it calls
    // and not keep a copy of its own. The TurnCycle rows do without this entry, and their failures
    // show the plain text.
    rig.link.comerror = ScriptComerror;
    Script::Get().initcom = c.initcom;
    Script::Get().newgame = c.newgame;
    Script::Get().failure = c.failure;
    rig.Do(Event::Start);
    EXPECT_EQ(rig.log, c.calls);
    // Relies on QXJCOM_FAILED being zero and QXJCOM_DONE not.
    EXPECT_EQ(rig.game.GameState, c.initcom && c.newgame ? MyTurn : Idle);
}

INSTANTIATE_TEST_SUITE_P(Match, FailedStart, testing::ValuesIn(kFailedStarts),
                         [](const testing::TestParamInfo<FailedStartCase>& info) { return info.param.name; });

// Any received point that is neither the pass nor on the board ends the game with its numbers.
TEST(ReceivedOffBoard, EndsGameAsRefusedMove) {
    // A single zero is no pass: 0,7 and 7,0 are refused like 20,1, one step past the last line.
    // Negative and large values check that nothing indexes the board before the range is tested.
    const Point kPoints[] = {{0, 7}, {7, 0}, {20, 1}, {1, 20}, {-1, 5}, {5, -2}, {0, -1}, {1000, 1000}};
    for (const auto& [x, y] : kPoints) {
        SCOPED_TRACE(std::to_string(x) + "," + std::to_string(y));
        Rig rig(White);
        // Two moves leave Black to play, so with White as the local side the opponent's move is
        // due.
        rig.Replay({{4, 4}, {16, 16}});
        rig.game.GameState = OpponentTurn;
        Script::Get().received = {Point{x, y}};
        const GameData before = rig.game;

        rig.match.Timer1Timer();

        // The numbers appear just as received, so -1,5 is reported as -1,5.
        const std::string message = "message Irregal Move (X,Y)=" + std::to_string(x) + "," + std::to_string(y) +
                                    " recieved!!  Game Over!!";
        // No clock line follows, unlike after an accepted move: the refusal ends the tick at once.
        EXPECT_EQ(rig.log, (std::vector<std::string>{"receivexy", "timer off", message, "save"}));
        EXPECT_EQ(rig.game.Board, before.Board);
        EXPECT_EQ(rig.game.RecordLength, before.RecordLength);
        EXPECT_EQ(rig.game.MovesPlayed, 2);
        // The end has no state of its own; with the state left here, switching the timer off is
        // what stops further polling.
        EXPECT_EQ(rig.game.GameState, OpponentTurn);
        // The refused move is not announced as played.
        EXPECT_TRUE(rig.view.calls.empty());
    }
}

// Settings left at zero by a failed start-up never reach the library.
TEST(StartWithoutSettings, RefusesAndCallsNothing) {
    // Each pair spoils one setting and keeps the other valid, so both checks are tested alone,
    // below and above their range of 1 to 2.
    const Point kSettings[] = {{0, 1}, {3, 1}, {1, 0}, {2, 3}, {-1, 2}};  // port, colour
    for (const auto& [port, colour] : kSettings) {
        SCOPED_TRACE(std::to_string(port) + "," + std::to_string(colour));
        Rig rig;
        rig.game.ComPort = port;
        rig.game.MyColor = colour;
        rig.match.Start1Click();
        // The row StartWithoutColour spells this text out, so a change to the constant must be
        // made there as well.
        EXPECT_EQ(rig.log, (std::vector<std::string>{std::string("message ") + NoSettingsMessage}));
        EXPECT_EQ(rig.game.GameState, Idle);
    }
}

// After either end nothing takes a move: presses, Pass and ticks with the timer off do nothing.
TEST(GameOver, NothingTakesAMove) {
    // Black's stone, White's received pass and Black's own pass make the 3 moves expected at the
    // end, and the two passes in a row finish the game.
    Rig rig(Black);
    rig.Replay({{4, 4}});
    rig.game.GameState = OpponentTurn;
    Script::Get().received = {Point{0, 0}, Point{0, 0}};
    rig.match.Timer1Timer();
    rig.match.PassBtnClick();
    // Asserted, because the checks below would prove nothing if the game had not ended.
    ASSERT_EQ(rig.game.GameState, OpponentTurn);
    ASSERT_EQ(rig.game.PassCount, 2);
    // Drops the calls of the ending itself, so that anything logged from here on comes from the
    // ignored events.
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
    // Indexed by colour: Black is 1 and White 2, so the first entry belongs to neither.
    rig.game.UsedTime = {0.0, 0.01, 0.02};
    rig.match.Start1Click();
    // Two moves are on record, so Black is to play and White has to wait.
    ASSERT_EQ(rig.game.GameState, OpponentTurn);
    Script::Get().received = {Point{10, 10}};
    rig.match.Timer1Timer();
    EXPECT_EQ(rig.game.GameState, MyTurn);
    EXPECT_EQ(rig.game.Board[10][10], Black);
    rig.match.LocalStone(16, 16);
    EXPECT_EQ(rig.game.Board[16][16], White);
    // Two replayed, one received and one local.
    EXPECT_EQ(rig.game.MovesPlayed, 4);
    EXPECT_NEAR(rig.game.UsedTime[Black], 0.01, 1e-12);  // kept; no time passed on the fake clock
    EXPECT_NEAR(rig.game.UsedTime[White], 0.02, 1e-12);
}

// A missing entry point answers as a failed call would and is never called through.
TEST(LinkGone, AMissingEntryPointIsNeverCalled) {
    Rig rig(White);
    // Every entry is now empty, so the script functions, which log their own calls, cannot run.
    rig.link = LinkTable{};
    rig.match.Start1Click();
    // Neither "initcom 1" nor "closecom" appears, unlike in StartInitcomFails, where the entries
    // exist.
    EXPECT_EQ(rig.log, (std::vector<std::string>{"message initcom error!!"}));
    rig.game.GameState = OpponentTurn;
    rig.match.StartClocks();
    rig.log.clear();
    rig.match.Timer1Timer();
    // The tick takes the missing poll as nothing received and still shows the clock, Black's, as
    // no move has been played.
    EXPECT_EQ(rig.log, (std::vector<std::string>{"BlackTime 0ms"}));
    // Put in by hand: a press goes by the state, so it gets as far as sending although Black would
    // be first to move.
    rig.game.GameState = MyTurn;
    rig.log.clear();
    rig.match.LocalStone(4, 4);
    EXPECT_EQ(rig.log, (std::vector<std::string>{"message sendxy error!!"}));
    // The stone is placed only once the send has succeeded.
    EXPECT_EQ(rig.game.Board[4][4], Empty);
    rig.log.clear();
    rig.match.Reset1Click();
    // A copy, as the shared list is const and the ResetIdle row and its like need "closecom" in
    // it.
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
        // A legal stone is waiting, so a tick that still polled would log it and change the board.
        Script::Get().received = {Point{16, 16}};
        const GameData before = rig.game;
        rig.match.Close();
        rig.match.Timer1Timer();
        rig.match.LocalStone(10, 10);
        rig.match.PassBtnClick();
        rig.match.Start1Click();
        rig.match.Reset1Click();
        // The message is evaluated only when the check fails, and then the log has a first entry
        // to show.
        EXPECT_TRUE(rig.log.empty()) << rig.log.front();
        EXPECT_EQ(rig.game.Board, before.Board);
        EXPECT_EQ(rig.game.GameState, state);
    }
}

}  // namespace
