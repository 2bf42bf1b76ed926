// Every way a person can come to press Start, and what Start then does: after an end it begins the
// next game as Reset then Start would, during a game (or once the far end went) it goes on with
// the game, and no path leaves the clocks running on a line that nothing can come from.
#include <gtest/gtest.h>

#include <algorithm>

#include "match_rig.h"

using namespace qxj;
using namespace qxj::test;

namespace start_paths {

// One thing done before the Start under test, with what the link answers to it.
struct Step {
    Event event;
    Point press = {0, 0};
    std::optional<Point> received = std::nullopt;  // this tick's receivexy
    const char* gone = nullptr;                    // the far end goes before this event, for this cause
    int32_t initcom = QXJCOM_DONE, newgame = QXJCOM_DONE;  // for a Start
};

struct StartCase {
    const char* name;
    int32_t myColor;
    NextTerms terms = {};           // chosen before the first Start
    bool resumedFinished = false;   // the board opens on a game that ended by two passes
    bool farEndForgets = false;     // GNU Go's GMP mode
    std::vector<Step> before = {};  // the way to the Start under test
    // The Start under test.
    int32_t initcom = QXJCOM_DONE, newgame = QXJCOM_DONE;
    std::string lineGone = {};  // what the window knows of a line that did not open
    std::string noFreshLine = {};  // why the fresh line the window waited for did not come
    // After it.
    bool nextGame;  // the board was cleared for the next game (closecom, the terms' stones)
    int32_t state;
    bool timerOn;
    int32_t moves;
    std::vector<std::string> messages = {};  // boxes shown by the Start under test
    int awaits;                         // waits for a fresh line at the Start under test
};

const Step kStart{Event::Start};
const std::vector<Step> kTwoPasses = {kStart, {Event::Pass}, {.event = Event::Tick, .received = Point{0, 0}}};
const std::vector<Step> kRefusedMove = {kStart, {Event::Press, {4, 4}}, {.event = Event::Tick, .received = Point{4, 4}}};
const std::vector<Step> kGone = {kStart, {Event::Press, {4, 4}}, {.event = Event::Tick, .gone = FarEndHungUpCause}};

const StartCase kCases[] = {
    {.name = "AfterTwoPasses", .myColor = Black, .before = kTwoPasses, .nextGame = true, .state = MyTurn,
     .timerOn = true, .moves = 0, .awaits = 1},
    {.name = "AfterTwoPassesAsWhite", .myColor = White, .before = {kStart, {.event = Event::Tick, .received = Point{0, 0}},
                                                                   {Event::Pass}},
     .nextGame = true, .state = OpponentTurn, .timerOn = true, .moves = 0, .awaits = 1},
    {.name = "AfterTwoPassesKeepsTheTerms", .myColor = Black, .terms = {3, 0.0},
     .before = {kStart, {.event = Event::Tick, .received = Point{0, 0}}, {Event::Pass}},
     .nextGame = true, .state = OpponentTurn, .timerOn = true, .moves = 0, .awaits = 1},
    {.name = "AfterTwoPassesAgainstGnuGoGmp", .myColor = Black, .farEndForgets = true, .before = kTwoPasses,
     .nextGame = true, .state = MyTurn, .timerOn = true, .moves = 0, .awaits = 1},
    {.name = "AfterTwoPassesTheFarEndCannotBegin", .myColor = Black, .before = kTwoPasses, .newgame = QXJCOM_FAILED,
     .nextGame = true, .state = Idle, .timerOn = false, .moves = 0, .messages = {"newgame error!!"}, .awaits = 1},
    // The launcher laid no fresh line: the old far end, done with its game, is never opened.
    {.name = "AfterTwoPassesNoFreshOpponentCame", .myColor = White,
     .before = {kStart, {.event = Event::Tick, .received = Point{0, 0}}, {Event::Pass}},
     .noFreshLine = "none came", .nextGame = true, .state = Idle, .timerOn = false, .moves = 0,
     .messages = {"initcom error!! | none came"}, .awaits = 1},
    {.name = "AfterARefusedMove", .myColor = Black, .before = kRefusedMove, .nextGame = true, .state = MyTurn,
     .timerOn = true, .moves = 0, .awaits = 1},
    {.name = "AfterOpponentGoneGoesOn", .myColor = Black, .before = kGone, .nextGame = false, .state = OpponentTurn,
     .timerOn = true, .moves = 1, .awaits = 1},
    // A far end that fell silent may still hold the line: no fresh one is waited for.
    {.name = "AfterTheFarEndFellSilentGoesOn", .myColor = Black,
     .before = {kStart, {Event::Press, {4, 4}}, {.event = Event::Tick, .gone = "the far end fell silent"}},
     .nextGame = false, .state = OpponentTurn, .timerOn = true, .moves = 1, .awaits = 0},
    {.name = "AfterOpponentGoneThePairsCableIsCut", .myColor = Black, .before = kGone, .initcom = QXJCOM_FAILED,
     .lineGone = "the other board has gone", .nextGame = false, .state = OpponentTurn, .timerOn = false, .moves = 1,
     .messages = {"initcom error!! | the other board has gone"}, .awaits = 1},
    {.name = "AfterOpponentGoneAgainstGnuGoGmpAsksForReset", .myColor = Black, .farEndForgets = true,
     .before = kGone, .nextGame = false, .state = OpponentTurn, .timerOn = false, .moves = 1,
     .messages = {}, .awaits = 0},
    {.name = "AfterARefusedNewgame", .myColor = Black, .before = {{.event = Event::Start, .newgame = QXJCOM_FAILED}},
     .nextGame = false, .state = MyTurn, .timerOn = true, .moves = 0, .awaits = 1},
    {.name = "AfterAnInitcomThatFailed", .myColor = White, .before = {{.event = Event::Start, .initcom = QXJCOM_FAILED}},
     .nextGame = false, .state = OpponentTurn, .timerOn = true, .moves = 0, .awaits = 0},
    {.name = "MidGameGoesOn", .myColor = Black, .before = {kStart, {Event::Press, {4, 4}}}, .nextGame = false,
     .state = OpponentTurn, .timerOn = true, .moves = 1, .awaits = 0},
    // The port closes: nothing can come, so the clocks stop and the game waits for Start.
    {.name = "MidGameNewgameFails", .myColor = Black, .before = {kStart, {Event::Press, {4, 4}}}, .newgame = QXJCOM_FAILED,
     .nextGame = false, .state = OpponentTurn, .timerOn = false, .moves = 1, .messages = {"newgame error!!"},
     .awaits = 0},
    {.name = "MidGameInitcomFails", .myColor = White, .before = {kStart}, .initcom = QXJCOM_FAILED, .nextGame = false,
     .state = OpponentTurn, .timerOn = false, .moves = 0, .messages = {"initcom error!!"}, .awaits = 0},
    {.name = "ResumedFinishedGame", .myColor = White, .resumedFinished = true, .nextGame = true,
     .state = OpponentTurn, .timerOn = true, .moves = 0, .awaits = 0},
    {.name = "ResumedFinishedGameAgainstGnuGoGmp", .myColor = Black, .resumedFinished = true, .farEndForgets = true,
     .nextGame = true, .state = MyTurn, .timerOn = true, .moves = 0, .awaits = 0},
};

class StartPaths : public testing::TestWithParam<StartCase> {};

TEST_P(StartPaths, NextGameOrGoOnAndNeverAClockWithNothingToCome) {
    const StartCase& c = GetParam();
    Rig rig(c.myColor);
    rig.link.farend = ScriptFarend;
    rig.match.SetFarEndForgets(c.farEndForgets);
    ASSERT_TRUE(rig.match.SetNextTerms(c.terms));
    std::vector<RecordEvent> records;
    rig.window.onRecord = [&](RecordEvent e) { records.push_back(e); };
    if (c.resumedFinished) {
        NullObserver none;
        for (const auto& [p, colour] : std::vector<std::pair<Point, int32_t>>{
                 {{4, 4}, Black}, {{16, 16}, White}, {{0, 0}, Black}, {{0, 0}, White}})
            ASSERT_TRUE(AcceptMove(rig.game, none, p, colour));
        rig.view.Repaint();
        rig.match.Resumed();
        ASSERT_NE(rig.match.CurrentCount(), nullptr);
    }
    for (const Step& step : c.before) {
        Script::Get().received = {step.received};
        Script::Get().initcom = step.initcom;
        Script::Get().newgame = step.newgame;
        if (step.gone) Script::Get().gone = Script::Gone{step.gone, ""};
        rig.Do(step.event, step.press);
    }
    const int32_t movesBefore = rig.game.MovesPlayed;
    rig.log.clear();
    records.clear();
    rig.window.awaits = 0;
    rig.window.lineGone = c.lineGone;
    rig.window.noFreshLine = c.noFreshLine;
    rig.window.answer = false;
    Script::Get().initcom = c.initcom;
    Script::Get().newgame = c.newgame;
    Script::Get().received = {};

    rig.Do(Event::Start);

    EXPECT_EQ(rig.Messages(), c.messages);
    EXPECT_EQ(rig.game.GameState, c.state);
    EXPECT_EQ(rig.TimerLeftOn(), c.timerOn);
    EXPECT_EQ(rig.game.MovesPlayed, c.moves);
    EXPECT_EQ(rig.window.awaits, c.awaits);
    if (!c.noFreshLine.empty()) {
        EXPECT_FALSE(rig.Logged("initcom 1")) << "the old far end's line was opened";
    }
    // A running clock only on a line that opened and took the game, after the port's last closing.
    const auto last = [&](const std::string& prefix) {
        const auto at = std::find_if(rig.log.rbegin(), rig.log.rend(),
                                     [&](const std::string& l) { return l.rfind(prefix, 0) == 0; });
        return at == rig.log.rend() ? -1 : static_cast<int>(rig.log.rend() - at);
    };
    if (rig.TimerLeftOn()) {
        EXPECT_GT(last("newgame"), last("closecom"));
    }
    if (c.nextGame) {
        // As Reset then Start: the line let go of first, the board as the terms make it, the finished
        // game's copy left as it is and a new one begun.
        ASSERT_FALSE(rig.log.empty());
        const auto first = [&](const std::string& line) { return std::find(rig.log.begin(), rig.log.end(), line) - rig.log.begin(); };
        EXPECT_LT(first("closecom"), first("initcom 1"));
        EXPECT_TRUE(rig.Logged("count off") || !c.resumedFinished);
        EXPECT_EQ(rig.match.CurrentCount(), nullptr);
        EXPECT_EQ(HistoryOf(rig.game).handicap, c.terms.handicap);
        EXPECT_EQ(HistoryOf(rig.game).setup.size(), FixedHandicap(c.terms.handicap).size());
        EXPECT_EQ(HistoryOf(rig.game).komi, KomiOf(c.terms));
        EXPECT_TRUE(HistoryOf(rig.game).moves.empty());
        const std::vector<RecordEvent> cleared{RecordEvent::Cleared}, begun{RecordEvent::Cleared, RecordEvent::Started};
        EXPECT_EQ(records, c.timerOn ? begun : cleared);
    } else {
        EXPECT_EQ(rig.game.MovesPlayed, movesBefore);
        EXPECT_FALSE(rig.Logged("closecom") && last("closecom") < last("initcom"));
    }
    // A person at the board can always get on: after a failed Start, the next one plays.
    if (!rig.TimerLeftOn() && c.messages.size() == 1) {
        Script::Get().initcom = QXJCOM_DONE;
        Script::Get().newgame = QXJCOM_DONE;
        rig.window.lineGone.clear();
        rig.window.noFreshLine.clear();
        rig.Do(Event::Start);
        EXPECT_NE(rig.game.GameState, Idle);
        EXPECT_TRUE(rig.Logged("timer on"));
    }
}

INSTANTIATE_TEST_SUITE_P(Match, StartPaths, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<StartCase>& info) { return info.param.name; });

}  // namespace start_paths
