// When the turn cycle counts: once a game has ended by two passes and its box and dialog are answered,
// never while that game is gone from the board; presses then toggle, Start and Reset clear.
#include <gtest/gtest.h>

#include <algorithm>

#include "match_rig.h"
#include "settled_game.h"

using namespace qxj;
using namespace qxj::test;

namespace {

TEST(MatchCount, NoCountForAGameGoneWhileItsMessageOrSaveDialogWasOpen) {
    const struct {
        const char* name;
        Event during;
        bool counted;
        bool inBox = false;  // during the message box, else during the save dialog
    } cases[] = {
        {"dialog answered", Event::Tick, true},
        {"Reset in the dialog", Event::Reset, false},
        {"Start in the dialog", Event::Start, false},
        {"Reset in the message box", Event::Reset, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Rig rig;
        rig.Do(Event::Start);
        rig.Do(Event::Pass);
        Script::Get().received = {Point{0, 0}};
        rig.window.onMessage = [&] { if (c.inBox) rig.Do(c.during); };
        rig.window.onSave = [&] { if (!c.inBox) rig.Do(c.during); };
        rig.Do(Event::Tick);
        EXPECT_EQ(rig.match.CurrentCount() != nullptr, c.counted);
        EXPECT_EQ(rig.Logged("count"), c.counted);
    }
}

TEST(MatchCount, PressesToggleGroupsUntilStartOrResetClearsTheCount) {
    for (const Event clear : {Event::Reset, Event::Start}) {
        Rig rig;
        std::vector<Point> moves = Points(SettledGame());
        moves.pop_back();  // Black's pass, the end, comes through the turn cycle
        rig.Replay(moves);
        rig.Do(Event::Start);
        ASSERT_EQ(rig.game.GameState, MyTurn);
        rig.Do(Event::Pass);
        ASSERT_NE(rig.match.CurrentCount(), nullptr);
        EXPECT_EQ(rig.match.CurrentCount()->count.Result(), SettledCount::result);
        const GameData before = rig.game;

        rig.Do(Event::Press, {11, 4});  // White's wall
        EXPECT_TRUE(rig.match.CurrentCount()->dead[11][19]);
        EXPECT_EQ(rig.match.CurrentCount()->count.prisoners[Black], SettledCount::blackPrisoners + 19);
        EXPECT_EQ(rig.log.back(), "count");
        rig.Do(Event::Pass);
        EXPECT_EQ(rig.game.Board, before.Board);
        EXPECT_EQ(rig.game.MovesPlayed, before.MovesPlayed);

        rig.Do(clear);
        EXPECT_EQ(rig.match.CurrentCount(), nullptr);
        EXPECT_TRUE(rig.Logged("count off"));
    }
}

}  // namespace
