// The keeper of the game's record alone: the turn cycle's events in, the files the board writes out
// (the kept copy, the hand-over file, Save's file), on the real file system in the case's own
// folder, and a failing disk reported in words.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <mutex>
#include <set>
#include <string>

#include "forked.h"
#include "game.h"
#include "game_keeper.h"
#include "process.h"
#include "sgf.h"

namespace {

using namespace qxj;
namespace fs = std::filesystem;

constexpr std::chrono::seconds Within{20};

std::set<std::string> Names(const fs::path& folder) {
    std::set<std::string> names;
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(folder, error)) names.insert(entry.path().filename().string());
    return names;
}

class Keeper : public ::testing::Test {
protected:
    Keeper() { ResetGame(game); }
    // A move as the turn cycle plays it, and its event.
    void Move(int32_t x, int32_t y, int32_t colour) {
        ASSERT_TRUE(AcceptMove(game, view, Point{x, y}, colour));
        keeper.Changed();
    }
    std::string Kept() {
        EXPECT_TRUE(keeper.Kept().Finish(Within));
        return test::ReadFile(keeper.Kept().File());
    }

    test::TempDir dir;
    const fs::path root = dir.path;
    const fs::path folder = root / "state" / "qxjboard";  // not there yet
    GameData game;
    NullObserver view;
    GameKeeper keeper{game, folder};
};

// The kept copy is what Save would write at each moment (with the names as they stand), from the
// first move on; a Start during a game keeps its file, a Reset begins the next one's.
TEST_F(Keeper, ItsEventsKeepEachGameInAFileOfItsOwnAsSaveWritesIt) {
    keeper.SetNames("Kaori ]\\ 黒", "WName");
    keeper.Started();
    EXPECT_TRUE(keeper.Kept().Finish(Within));
    EXPECT_FALSE(fs::exists(folder)) << "nothing is written before the first move";

    Move(4, 4, Black);
    const std::string one = Kept();
    EXPECT_EQ(one, SgfText(game, "Kaori ]\\ 黒", "WName"));
    EXPECT_EQ(one, keeper.SaveText());
    const fs::path first = keeper.Kept().File();
    EXPECT_EQ(first.parent_path(), folder);

    keeper.SetNames("Kaori", "Shusai");
    EXPECT_EQ(Kept(), one) << "a new name waits for the game's next change";
    keeper.Started();  // Start with the game under way
    Move(16, 4, White);
    Move(0, 0, Black);
    Move(0, 0, White);
    keeper.Ended();
    const std::string ended = Kept();
    EXPECT_EQ(keeper.Kept().File(), first);
    EXPECT_EQ(ended, "(\r\n;GM[1]SZ[19]TM[60]KM[5.5]\r\nPB[Kaori]PW[Shusai]\r\n;B[dd]\r\n;W[pd]\r\n;B[tt]\r\n;W[tt]\r\n)\r\n");

    keeper.Cleared();
    ResetGame(game);
    keeper.Started();
    Move(10, 10, Black);
    EXPECT_EQ(Kept(), SgfText(game, "Kaori", "Shusai"));
    EXPECT_NE(keeper.Kept().File(), first);
    EXPECT_EQ(test::ReadFile(first), ended) << "the finished game keeps its file as it was";
    EXPECT_EQ(Names(folder).size(), 2u) << "no temporary file left";
}

// A game taken up from a kept copy names it in its own copy, never in Save's file or the hand-over
// file; a game taken up from a file elsewhere names nothing, and Reset forgets the mark.
TEST_F(Keeper, AContinuedGameNamesTheKeptCopyItCameFromInItsOwnCopyOnly) {
    const struct {
        const char* what;
        fs::path file;
        std::string mark;  // what ends the kept copy's root line; "" for nothing
    } cases[] = {
        {"a kept copy", folder / "2026-12-15_13-52-30.sgf", "QXJCONTINUES[2026-12-15_13-52-30.sgf]"},
        {"a file saved elsewhere", root / "2026-12-15_13-52-30.sgf", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        keeper.Cleared();
        ResetGame(game);
        ASSERT_TRUE(AcceptMove(game, view, Point{4, 4}, Black));
        keeper.SetNames("黒", "W]");
        keeper.Continued(c.file);
        keeper.Started();
        Move(16, 4, White);
        EXPECT_EQ(Kept(), SgfText(game, "黒", "W]", c.mark.empty() ? "" : c.file.filename().string()));
        EXPECT_EQ(Kept().find("QXJCONTINUES") != std::string::npos, !c.mark.empty());
        EXPECT_EQ(keeper.SaveText(), SgfText(game, "黒", "W]"));
        const fs::path handover = root / "handover.sgf";
        ASSERT_TRUE(keeper.HandOver(handover).ok());
        EXPECT_EQ(test::ReadFile(handover), SgfText(game, "黒", "W]"));
    }
    keeper.Cleared();
    ResetGame(game);
    keeper.Started();
    Move(4, 4, Black);
    EXPECT_EQ(Kept(), SgfText(game, "黒", "W]")) << "the next game continues nothing";
}

// The hand-over file holds the game only when a fresh opponent could not start it from an empty
// board on the default terms; it replaces what was there, private to the user.
TEST_F(Keeper, HandsOverAGameThatANewGameIsNotAndNothingElse) {
    const struct {
        const char* what;
        int32_t handicap;
        double komi;
        bool moves;
        bool written;
    } cases[] = {
        {"a new even game", 0, DefaultKomi, false, false},
        {"a game under way", 0, DefaultKomi, true, true},
        {"handicap 2", 2, HandicapKomi, false, true},
        {"komi 6.5", 0, 6.5, false, true},
    };
    keeper.SetNames("B", "W");
    const fs::path file = root / "handover.sgf";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(test::WriteFile(file, "a stale game"));
        PlaceHandicap(game, c.handicap);
        game.Tree.info.komi = c.komi;
        if (c.moves) {
            ASSERT_TRUE(AcceptMove(game, view, Point{4, 4}, SideToMove(game)));
        }
        ASSERT_TRUE(keeper.HandOver(file).ok());
        EXPECT_EQ(test::ReadFile(file), c.written ? SgfText(game, "B", "W") : "");
        EXPECT_EQ(fs::status(file).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
    }
    EXPECT_EQ(Names(root), (std::set<std::string>{"handover.sgf"})) << "no temporary file left";
}

// Save writes the game as it stands while it is still the answered game; once a Reset or a new
// game has taken its place, the game as it was answered.
TEST_F(Keeper, SaveWritesTheAnsweredGameWithItsLaterMovesButNeverTheNextGame) {
    keeper.SetNames("B", "W");
    const fs::path file = root / "game.sgf";
    ASSERT_TRUE(AcceptMove(game, view, Point{4, 4}, Black));
    ASSERT_TRUE(keeper.Save(file).ok());
    EXPECT_EQ(test::ReadFile(file), SgfText(game, "B", "W"));

    const GameKeeper::Answer answered = keeper.Answered();
    ASSERT_TRUE(AcceptMove(game, view, Point{16, 4}, White));
    keeper.SetNames("B", "renamed");
    ASSERT_TRUE(keeper.Save(file, answered).ok());
    EXPECT_EQ(test::ReadFile(file), SgfText(game, "B", "renamed")) << "moves after the answer belong in the file";

    const GameKeeper::Answer again = keeper.Answered();
    ResetGame(game);
    ASSERT_TRUE(AcceptMove(game, view, Point{10, 10}, Black));
    ASSERT_TRUE(keeper.Save(file, again).ok());
    EXPECT_EQ(test::ReadFile(file), again.text) << "the next game never takes the answered one's place";
    EXPECT_EQ(Names(root), (std::set<std::string>{"game.sgf"}));
}

// A disk that fails: every write says what failed in words, the earlier file stays, the game is
// untouched, and the kept copy tells its first failure in a game once.
TEST_F(Keeper, AFailingDiskIsAFailureInWords) {
    keeper.SetNames("B", "W");
    const fs::path good = root / "good.sgf";
    ASSERT_TRUE(keeper.Save(good).ok());
    const std::string goodText = test::ReadFile(good);
    for (int i = 0; i < 60; ++i) ASSERT_TRUE(AcceptMove(game, view, Point{1 + i % 19, 1 + i / 19}, i % 2 ? White : Black));
    const GameData before = game;

    const Status missing = keeper.Save(root / "no such folder" / "game.sgf");
    EXPECT_EQ(missing.ok() ? "" : missing.error(), "Cannot create the file: No such file or directory");
    const Status handedMissing = keeper.HandOver(root / "no such folder" / "handover.sgf");
    EXPECT_EQ(handedMissing.ok() ? "" : handedMissing.error(),
              (root / "no such folder" / "handover.sgf").string() + ": Cannot create the file: No such file or directory");

    // A file-size limit below the record, in a child so that the limit stays there.
    const std::string limited = test::InChild([&]() -> std::string {
        std::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{goodText.size() + 10, goodText.size() + 10};
        setrlimit(RLIMIT_FSIZE, &limit);
        const Status saved = keeper.Save(good);
        const Status handed = keeper.HandOver(root / "handover.sgf");
        return (saved.ok() ? "saved" : saved.error()) + "|" + (handed.ok() ? "handed" : handed.error());
    });
    EXPECT_EQ(limited,
              "Cannot write the file: File too large|" + (root / "handover.sgf").string() + ": Cannot write the file: File too large");
    EXPECT_EQ(test::ReadFile(good), goodText);
    EXPECT_EQ(Names(root), (std::set<std::string>{"good.sgf"})) << "no temporary file left";
    EXPECT_EQ(game.MoveRecord, before.MoveRecord);
    EXPECT_EQ(RecordedMoves(game).size(), RecordedMoves(before).size());

    // The kept copy's folder is a file: one word per game, play goes on.
    ASSERT_TRUE(test::WriteFile(root / "state", "not a folder"));
    std::string told;
    std::mutex toldMutex;
    {
        GameKeeper blocked(game, folder, [&](const std::string& why) {
            std::lock_guard lock(toldMutex);
            told += why + "|";
        });
        for (int round = 0; round < 2; ++round) {
            blocked.Cleared();
            blocked.Started();
            for (int i = 0; i < 3; ++i) blocked.Changed();
            blocked.Ended();
            ASSERT_TRUE(blocked.Kept().Finish(Within));
        }
    }
    std::lock_guard lock(toldMutex);
    const std::string why = "\n\nCannot make the folder: Not a directory|";
    ASSERT_EQ(std::count(told.begin(), told.end(), '|'), 2) << told;
    EXPECT_NE(told.find(folder.string() + "/"), std::string::npos) << told;
    EXPECT_EQ(told.substr(told.size() - why.size()), why);
}

}  // namespace
