// A far end that goes during a game, as the library's optional farend reports it: the game stops
// with one box giving the reason, then rests as after an end until Start or Reset.
#include <gtest/gtest.h>

#include "match_rig.h"

using namespace qxj;
using namespace qxj::test;

namespace {

constexpr const char* kHungUp = "the line hung up";
constexpr const char* kSilent = "the far end fell silent";

struct Step {
    Event event;
    Point press = {0, 0};
    std::optional<Point> received = std::nullopt;  // what this tick's receivexy reports
    const char* goneCause = nullptr;               // the far end goes before this event
    const char* lastWords = "";
};

struct GoneCase {
    const char* name;
    int32_t myColor;
    std::vector<Step> steps;
    // After the last step.
    std::vector<std::string> messages;  // every box, in order
    int32_t state;
    bool timerOn;
    int32_t moves;
    bool withFarend = true;  // false: a library with only the five
    // The board counts only a game ended by two passes; a game cut short by the far end or by a
    // refused move gets no count.
    bool counted = false;
};

const std::string kHungUpBox = "The opponent is gone: the line hung up.";

const GoneCase kGoneCases[] = {
    {.name = "GoneOnOpponentTurn", .myColor = White,
     .steps = {{Event::Start}, {Event::Tick}, {.event = Event::Tick, .goneCause = kHungUp}},
     .messages = {kHungUpBox}, .state = OpponentTurn, .timerOn = false, .moves = 0},
    {.name = "GoneOnMyTurnWithLastWords", .myColor = Black,
     .steps = {{Event::Start}, {.event = Event::Tick, .goneCause = kSilent, .lastWords = "gtp2gmp: the engine crashed"}},
     .messages = {"The opponent is gone: the far end fell silent.\ngtp2gmp: the engine crashed"},
     .state = OpponentTurn, .timerOn = false, .moves = 0},
    // The move that arrived before the line went is played first.
    {.name = "LastMoveTakenThenGone", .myColor = Black,
     .steps = {{Event::Start}, {Event::Press, {4, 4}}, {.event = Event::Tick, .received = Point{16, 4}, .goneCause = kHungUp}},
     .messages = {kHungUpBox}, .state = OpponentTurn, .timerOn = false, .moves = 2},
    {.name = "OneBoxPerGame", .myColor = White,
     .steps = {{Event::Start}, {.event = Event::Tick, .goneCause = kHungUp}, {Event::Tick}, {Event::Press, {4, 4}},
               {Event::Pass}, {Event::Tick}},
     .messages = {kHungUpBox}, .state = OpponentTurn, .timerOn = false, .moves = 0},
    {.name = "NothingAfterTwoPasses", .myColor = Black,
     .steps = {{Event::Start}, {Event::Pass}, {.event = Event::Tick, .received = Point{0, 0}},
               {.event = Event::Tick, .goneCause = kHungUp}},
     .messages = {"2 Passes!! Game Over!!"}, .state = OpponentTurn, .timerOn = false, .moves = 2, .counted = true},
    {.name = "NothingAfterARefusedMove", .myColor = Black,
     .steps = {{Event::Start}, {Event::Press, {4, 4}}, {.event = Event::Tick, .received = Point{4, 4}},
               {.event = Event::Tick, .goneCause = kHungUp}},
     .messages = {"Irregal Move (X,Y)=4,4 recieved!!  Game Over!!"}, .state = OpponentTurn, .timerOn = false,
     .moves = 1},
    {.name = "NothingBeforeStart", .myColor = Black, .steps = {{.event = Event::Tick, .goneCause = kHungUp}},
     .messages = {}, .state = Idle, .timerOn = false, .moves = 0},
    {.name = "FiveEntryPointsOnlyAsToday", .myColor = White,
     .steps = {{Event::Start}, {.event = Event::Tick, .goneCause = kHungUp}, {Event::Tick}},
     .messages = {}, .state = OpponentTurn, .timerOn = true, .moves = 0, .withFarend = false},
    // Start opens the line again and the same game goes on, the side to move from the record.
    {.name = "StartGoesOnWithTheGame", .myColor = Black,
     .steps = {{Event::Start}, {Event::Press, {4, 4}}, {.event = Event::Tick, .goneCause = kHungUp}, {Event::Start},
               {.event = Event::Tick, .received = Point{16, 4}}},
     .messages = {kHungUpBox}, .state = MyTurn, .timerOn = true, .moves = 2},
    // A game started again is watched again.
    {.name = "GoneAgainAfterStart", .myColor = White,
     .steps = {{Event::Start}, {.event = Event::Tick, .goneCause = kHungUp}, {Event::Start},
               {.event = Event::Tick, .goneCause = kSilent}},
     .messages = {kHungUpBox, "The opponent is gone: the far end fell silent."}, .state = OpponentTurn,
     .timerOn = false, .moves = 0},
    {.name = "ResetStartsAfresh", .myColor = Black,
     .steps = {{Event::Start}, {Event::Press, {4, 4}}, {.event = Event::Tick, .goneCause = kHungUp}, {Event::Reset},
               {Event::Start}},
     .messages = {kHungUpBox}, .state = MyTurn, .timerOn = true, .moves = 0},
};

class FarEndGone : public testing::TestWithParam<GoneCase> {};

TEST_P(FarEndGone, OneBoxThenRestsAsAfterAnEnd) {
    const GoneCase& c = GetParam();
    Rig rig(c.myColor);
    if (c.withFarend) rig.link.farend = ScriptFarend;
    for (const Step& step : c.steps) {
        Script::Get().received = {step.received};
        if (step.goneCause) Script::Get().gone = Script::Gone{step.goneCause, step.lastWords};
        rig.Do(step.event, step.press);
    }

    EXPECT_EQ(rig.Messages(), c.messages);
    EXPECT_EQ(rig.game.GameState, c.state);
    EXPECT_EQ(rig.TimerLeftOn(), c.timerOn);
    EXPECT_EQ(rig.game.MovesPlayed, c.moves);
    EXPECT_EQ(rig.match.CurrentCount() != nullptr, c.counted);
}

INSTANTIATE_TEST_SUITE_P(Match, FarEndGone, testing::ValuesIn(kGoneCases),
                         [](const testing::TestParamInfo<GoneCase>& info) { return info.param.name; });

// The tick that finds the far end gone: the move polled for first, then the timer off before
// anything is shown, the status, the kept copy told of the end, and the box last; no clock is
// shown, so both read-outs keep their values. The record and the totals stay.
TEST(FarEndGoneTick, StopsTheClocksBeforeItsBox) {
    Rig rig(Black);
    rig.link.farend = ScriptFarend;
    rig.match.Start1Click();
    rig.clock.Advance(3);
    rig.match.LocalStone(4, 4);
    rig.clock.Advance(2);
    rig.window.onRecord = [](RecordEvent e) { Log(e == RecordEvent::Ended ? "record ended" : "record other"); };
    rig.log.clear();
    const GameData before = rig.game;

    Script::Get().gone = Script::Gone{kHungUp, "bye"};
    rig.match.Timer1Timer();

    EXPECT_EQ(rig.log, (std::vector<std::string>{"receivexy", "farend", "timer off", "status Opponent gone",
                                                 "record ended", "message " + kHungUpBox + "\nbye"}));
    EXPECT_EQ(rig.game.Board, before.Board);
    EXPECT_EQ(rig.game.RecordLength, before.RecordLength);
    EXPECT_EQ(rig.game.UsedTime, before.UsedTime);
    EXPECT_EQ(rig.game.MovesPlayed, 1);
}

// The library's texts are cut to the room the board gives them, whatever their length.
TEST(FarEndGoneTick, TextsPastTheirRoomAreCutNotOverrun) {
    Rig rig(White);
    rig.link.farend = ScriptFarend;
    rig.match.Start1Click();
    Script::Get().gone = Script::Gone{std::string(1000, 'c'), std::string(1000, 'w')};
    rig.match.Timer1Timer();
    ASSERT_FALSE(rig.log.empty());
    const std::string& box = rig.log.back();
    ASSERT_EQ(box.rfind("message The opponent is gone: c", 0), 0u) << box;
    EXPECT_LT(box.size(), 8 + 22 + 128 + 1 + 1 + 256u);
    EXPECT_NE(box.find(".\nwww"), std::string::npos);
}

}  // namespace
