// What the turn cycle tells the window about the record, for the copy kept on disk: a game's start,
// every move or pass once it is on the board and in the record, the end before its message, and
// Reset; never a move that was taken back.
#include <gtest/gtest.h>

#include "match_rig.h"

using namespace qxj;
using namespace qxj::test;

namespace {


std::string Name(RecordEvent e) {
    switch (e) {
        case RecordEvent::Started: return "Started";
        case RecordEvent::Changed: return "Changed";
        case RecordEvent::Ended: return "Ended";
        case RecordEvent::Cleared: return "Cleared";
    }
    return "?";
}

TEST(RecordEvents, StartEveryMoveOnTheBoardTheEndAndReset) {
    struct Step {
        const char* what;
        std::function<void(Rig&)> act;
        std::vector<std::string> told;  // event, moves played and whether the last move is in the record
    };
    const Step steps[] = {
        {"Start", [](Rig& r) { r.match.Start1Click(); }, {"Started 0"}},
        {"a stone", [](Rig& r) { r.match.LocalStone(4, 4); }, {"Changed 1 4,4"}},
        {"the opponent's stone", [](Rig& r) { Script::Get().received = {Point{16, 4}}; r.match.Timer1Timer(); }, {"Changed 2 16,4"}},
        {"a stone whose send fails", [](Rig& r) { Script::Get().sends = {QXJCOM_FAILED}; r.match.LocalStone(5, 5); }, {}},
        {"a pass", [](Rig& r) { r.match.PassBtnClick(); }, {"Changed 3 0,0"}},
        {"a refused stone ends the game", [](Rig& r) { Script::Get().received = {Point{4, 4}}; r.match.Timer1Timer(); }, {"Ended 3 0,0"}},
        {"Start after the end begins the next game", [](Rig& r) { r.match.Start1Click(); }, {"Cleared 0", "Started 0"}},
        {"Reset", [](Rig& r) { r.match.Reset1Click(); }, {"Cleared 0"}},
        {"Start, the opponent's pass and ours end the game",
         [](Rig& r) {
             r.match.Start1Click();
             r.match.LocalStone(3, 3);
             Script::Get().received = {Point{0, 0}};
             r.match.Timer1Timer();
             r.match.PassBtnClick();
         },
         {"Started 0", "Changed 1 3,3", "Changed 2 0,0", "Changed 3 0,0", "Ended 3 0,0"}},
    };
    Rig rig;
    std::vector<std::string> told;
    rig.window.onRecord = [&](RecordEvent e) {
        std::string line = Name(e) + " " + std::to_string(rig.game.MovesPlayed);
        if (const auto last = LastMove(rig.game); last && (e == RecordEvent::Changed || e == RecordEvent::Ended))
            line += " " + std::to_string(last->x) + "," + std::to_string(last->y);
        told.push_back(line);
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        told.clear();
        step.act(rig);
        EXPECT_EQ(told, step.told);
    }
}

}  // namespace
