// The move record: its layout, its parity invariant over long games, growth past its first
// capacity, and ResetGame.
#include <gtest/gtest.h>

#include "board_diagram.h"
#include "game.h"
#include "random_game.h"

using namespace qxj;
using namespace qxj::test;

// Entry 0 is the -1 that ResetGame writes; moves start at entry 1, and a pass is stored as 0, 0,
// -1 like any other move.
TEST(MoveRecord, FirstMoveAndPassThenATwoGroupCaptureByWhite) {
    GameData game;
    ResetGame(game);
    NullObserver view;
    ASSERT_TRUE(Play(game, view, 4, 4, Black));
    ASSERT_TRUE(Play(game, view, 0, 0, White));
    EXPECT_EQ(RecordEntries(game, 0, 6), (std::vector<int32_t>{-1, 4, 4, -1, 0, 0, -1}));

    // White, to move second, captures two black groups: 7 entries, its -1 on an even index.
    GameData cap;
    SetPosition(cap, {".XO..",
                      "XO...",
                      "O...."});
    ASSERT_TRUE(Play(cap, view, 10, 10, Black));
    ASSERT_TRUE(Play(cap, view, 1, 1, White));
    // Black's first move fills entries 1 to 3. White's adds one point for each captured group,
    // (1,2) and (2,1), then its own 1, 1 and the -1, so it runs from 4 to 10.
    EXPECT_EQ(RecordEntries(cap, 4, cap.RecordLength), (std::vector<int32_t>{1, 2, 2, 1, 1, 1, -1}));  // below first, then right
    EXPECT_EQ(cap.RecordLength, 10);
    EXPECT_EQ(cap.Hama[Black], 2);
}

TEST(MoveRecord, InvariantsHoldThroughLongRandomGames) {
    for (uint32_t seed = 1; seed <= 40; ++seed) {
        SCOPED_TRACE(seed);
        GameData game;
        NullObserver view;
        const RandomGame g = PlayRandomGame(game, view, seed, 700);
        ASSERT_EQ(game.MovesPlayed, static_cast<int32_t>(g.played.size()));

        int32_t moveNumber = 0, groups = 0, ends = 0;
        // The walk starts at 1 because the -1 in entry 0 ends no move. Coordinates are never -1,
        // so each later -1 marks exactly one move.
        for (int32_t k = 1; k <= game.RecordLength; ++k) {
            const int32_t v = game.MoveRecord[k];
            ASSERT_GE(v, -1);
            ASSERT_LE(v, BoardSize);
            if (v != -1) continue;
            ++moveNumber;
            ++ends;
            // Captures add entries in pairs and the move itself adds three, so the parity of the
            // end follows the move number however many groups were taken.
            ASSERT_EQ(k % 2, moveNumber % 2) << "the -1 of move " << moveNumber << " stands at " << k;
            const Move& m = g.played[moveNumber - 1];
            ASSERT_EQ(m.colour, k % 2 == 1 ? Black : White);
            ASSERT_EQ(game.MoveRecord[k - 2], m.point.x);
            ASSERT_EQ(game.MoveRecord[k - 1], m.point.y);
        }
        // Entries that are neither a move's x, y nor its -1 are capture points, two per group.
        groups = (game.RecordLength - 3 * ends) / 2;
        // The division above drops a remainder, so this fails if an odd entry is left over: 10
        // entries with 2 ends give 2 groups and 6 + 4 = 10, while 11 entries would still give 2
        // groups and miss by one.
        EXPECT_EQ(game.RecordLength, 3 * game.MovesPlayed + 2 * groups);
        EXPECT_EQ(ends, game.MovesPlayed);
        EXPECT_GT(groups, 50) << "a random game should capture often";
        for (int32_t x = 1; x <= BoardSize; ++x)
            for (int32_t y = 1; y <= BoardSize; ++y) ASSERT_TRUE(game.Board[x][y] >= 0 && game.Board[x][y] <= 2);
    }
}

TEST(MoveRecord, GrowsPastItsFirstCapacityKeepingEveryMove) {
    GameData game;
    NullObserver view;
    const RandomGame g = PlayRandomGame(game, view, 7, 1200);
    // Without this the test could pass on a game that never made the record grow.
    ASSERT_GT(game.RecordLength, MoveRecordCapacity);
    // Replaying the record's moves in a fresh game gives the same position.
    GameData replay;
    ResetGame(replay);
    for (int32_t k = 1; k <= game.RecordLength; ++k) {
        if (game.MoveRecord[k] != -1) continue;
        // Capture points are skipped, as only the two entries before a -1 are read; the replay has
        // to find the captures again by itself.
        ASSERT_TRUE(Play(replay, view, game.MoveRecord[k - 2], game.MoveRecord[k - 1], k % 2 ? Black : White));
    }
    EXPECT_EQ(replay.Board, game.Board);
    EXPECT_EQ(replay.MovesPlayed, static_cast<int32_t>(g.played.size()));
}

TEST(ResetGame, ClearsTheGameAndKeepsSettingsStampsAndOldEntries) {
    GameData game;
    NullObserver view;
    PlayRandomGame(game, view, 3, 300);
    game.ComPort = 2;
    game.MyColor = 2;
    // This and the stamps below are binary fractions, held exactly, so they can be compared with
    // EXPECT_EQ.
    game.UsedTime = {0.0, 0.25, 0.5};
    game.LastStamp = 0.125;
    game.NowStamp = 0.375;
    game.ShownTime = 0.0625;
    // Makes sure PassCount is not already 0 before the reset.
    ASSERT_TRUE(PlayMove(game, view, PassPoint, SideToMove(game)));  // a pass in a row at least
    game.GameState = OpponentTurn;
    const std::vector<int32_t> oldEntries = game.MoveRecord;

    ResetGame(game);
    for (int32_t x = 1; x <= BoardSize; ++x)
        for (int32_t y = 1; y <= BoardSize; ++y) ASSERT_EQ(game.Board[x][y], Empty);
    EXPECT_EQ(game.RecordLength, 0);
    EXPECT_EQ(game.MoveRecord[0], -1);
    // Entry 0 is left out because the reset writes it. The old entries stay in place, so
    // RecordLength alone tells which ones belong to the game. The comparison also needs the record
    // to be no shorter than before.
    EXPECT_TRUE(std::equal(oldEntries.begin() + 1, oldEntries.end(), game.MoveRecord.begin() + 1));
    EXPECT_EQ(game.Hama[Black], 0);
    EXPECT_EQ(game.Hama[White], 0);
    EXPECT_EQ(game.UsedTime[Black], 0.0);
    EXPECT_EQ(game.UsedTime[White], 0.0);
    EXPECT_EQ(game.MovesPlayed, 0);
    EXPECT_EQ(game.PassCount, 0);
    EXPECT_EQ(game.GameState, Idle);
    EXPECT_EQ(game.ComPort, 2);
    EXPECT_EQ(game.MyColor, 2);
    EXPECT_EQ(game.LastStamp, 0.125);
    EXPECT_EQ(game.NowStamp, 0.375);
    EXPECT_EQ(game.ShownTime, 0.0625);
}

TEST(ResetGame, AGameNeverResetStillPlaysSafely) {
    // As after an image error at start-up: entry 0 is 0, not -1.
    GameData game;
    NullObserver view;
    ASSERT_TRUE(Play(game, view, 1, 1, Black));
    ASSERT_TRUE(Play(game, view, 2, 1, White));
    ASSERT_TRUE(Play(game, view, 0, 0, Black));
    // The captured point 1, 1 goes into the record ahead of White's own 1, 2, which makes this
    // move five entries long and ends it at 14, an even index as White's should be.
    ASSERT_TRUE(Play(game, view, 1, 2, White));  // takes (1,1)
    EXPECT_EQ(game.Hama[Black], 1);
    EXPECT_EQ(RecordEntries(game, 1, game.RecordLength),
              (std::vector<int32_t>{1, 1, -1, 2, 1, -1, 0, 0, -1, 1, 1, 1, 2, -1}));
}
