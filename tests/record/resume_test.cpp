// Finding and reading a game to continue: which files are refused and why, never blocking and never
// writing, and which kept copy "last" takes.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>

#include "board_diagram.h"
#include "process.h"
#include "random_game.h"
#include "resume.h"
#include "sgf.h"

using namespace qxj;
using namespace qxj::test;
namespace fs = std::filesystem;

namespace {

// The temporary stream closes at the end of the statement, so the whole text is on disk before a
// following call sets the file's time or reads it. Binary mode keeps CR LF as given. A file
// already there is overwritten.
void Write(const fs::path& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

// The same seed and move count give the same text on each call, which lets a test cut a second
// copy of a game it has already written. With `ended`, two passes in a row follow the random
// moves, which is what makes the game count as over.
std::string GameText(uint32_t seed, int moves, bool ended = false) {
    GameData game;
    NullObserver view;
    PlayRandomGame(game, view, seed, moves, 0.0);
    if (ended) {
        // The side to move is asked for again before each pass, because the first pass hands the
        // turn to the other colour.
        AcceptMove(game, view, PassPoint, SideToMove(game));
        AcceptMove(game, view, PassPoint, SideToMove(game));
    }
    return SgfText(game, "B", "W");
}

// Sets the file's last write to `ago` before now.
void Age(const fs::path& path, std::chrono::seconds ago) {
    // Takes "now" from the file system's own clock, as last_write_time expects. It has to come
    // after the file is written, since writing sets the time to the present again.
    fs::last_write_time(path, fs::file_time_type::clock::now() - ago);
}

// Each file below is wrong in one way, and the reason given must match that way. The cases go
// through the same call that a user's choice of file does, with a folder for kept copies that does
// not exist.
TEST(Resume, ReadsAGameAndRefusesWhatCannotBeContinuedSayingWhy) {
    TempDir dir;
    const fs::path folder = dir.path;
    Write(folder / "ours.sgf", GameText(3, 41));
    // The head of this text takes 42 bytes and each move 8, so 60 bytes hold two whole moves and
    // the ";B" of the third. What is left is valid up to the cut, and only the missing end can
    // give it away.
    Write(folder / "cut.sgf", GameText(3, 41).substr(0, 60));
    Write(folder / "small.sgf", "(;GM[1]SZ[9];B[aa])");
    Write(folder / "later-setup.sgf", "(;B[aa];AW[cc];W[bb])");
    fs::create_directory(folder / "folder.sgf");
    // Opening a pipe for reading normally waits for a writer, and none ever comes here. A reader
    // that opened it before looking at its kind could hang the test instead of failing it.
    ASSERT_EQ(mkfifo((folder / "pipe.sgf").c_str(), 0600), 0);
    // As large as a record may be, and one byte more: nothing of it is read.
    Write(folder / "huge.sgf", "");
    // resize_file fills the added length with zero bytes, so nothing large has to be written. The
    // size in the expected message, 4194305, is LargestRecord, 4194304, plus one.
    fs::resize_file(folder / "huge.sgf", LargestRecord + 1);
    Write(folder / "locked.sgf", GameText(4, 10));
    fs::permissions(folder / "locked.sgf", fs::perms::none);
    // Root may read a file whatever its mode says, so the locked file is a readable game for root
    // and a refusal for anyone else.
    const bool root = geteuid() == 0;

    const struct {
        const char* file;
        const char* why;  // "" for a game that is read
    } cases[] = {
        {"ours.sgf", ""},
        {"missing.sgf", "Cannot read the file: No such file or directory"},
        {"folder.sgf", "not a game record: it is a folder"},
        {"pipe.sgf", "not a game record: it is no regular file"},
        {"huge.sgf", "not a game record: 4194305 bytes is far more than any game"},
        {"cut.sgf", "truncated"},
        {"small.sgf", "board size \"9\", not 19"},
        {"later-setup.sgf", "setup stones after a move: this position cannot be continued"},
        {"locked.sgf", root ? "" : "Cannot read the file: Permission denied"},
        {"/dev/zero", "not a game record: it is no regular file"},
    };
    // /dev/zero never ends, so reading it whole before judging it would not finish. It has to be
    // refused by its kind, as the pipe is.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const fs::path path = c.file[0] == '/' ? fs::path(c.file) : folder / c.file;
        const GameToContinue found = FindGameToContinue(path.string(), folder / "kept");
        // The path comes back for refused files too, even for one that does not exist, so a caller
        // can name the file along with the reason.
        EXPECT_EQ(found.file, path);
        if (*c.why == '\0') {
            ASSERT_TRUE(found.game) << found.game.error();
            continue;
        }
        ASSERT_FALSE(found.game);
        // rfind from position 0 can match only at the very start, so `why` is a prefix:
        // "truncated" passes whatever detail follows it.
        EXPECT_EQ(found.game.error().rfind(c.why, 0), 0u) << found.game.error();
    }
    const auto ours = ReadGameToContinue(folder / "ours.sgf");
    ASSERT_TRUE(ours);
    // Black began, so after 41 moves, an odd number, White is next.
    EXPECT_EQ(ours->game.MovesPlayed, 41);
    EXPECT_EQ(SideToMove(ours->game), White);
    EXPECT_FALSE(fs::exists(folder / "kept")) << "reading made the kept copies' folder";
}

// Four files are newer than the right answer, at 50, 100, 200 and 300 seconds, and each is ruled
// out for a different reason; the one at 500 is valid but older. A choice by time alone, by name
// alone or without reading the text picks a wrong file.
TEST(Resume, LastIsTheNewestKeptCopyThatDidNotEnd) {
    TempDir dir;
    const fs::path folder = dir.path;
    const struct {
        const char* name;
        std::string text;
        int agoSeconds;
    } files[] = {
        {"2026-12-01_10-00-00.sgf", GameText(1, 20), 500},           // unfinished, old
        {"2026-12-02_10-00-00.sgf", GameText(2, 30), 400},           // unfinished: the one
        {"2026-12-03_10-00-00.sgf", GameText(3, 40, true), 300},     // ended by two passes
        {"2026-12-04_10-00-00-2.sgf", "(;GM[1]SZ[19];B[aa];W[aa])", 200},  // refused on reading
        {"notes.sgf", GameText(5, 10), 100},                         // no kept copy's name
        {".2026-12-05_10-00-00.sgf.abcdef", GameText(6, 10), 50},    // a write that never ended
    };
    for (const auto& f : files) {
        Write(folder / f.name, f.text);
        Age(folder / f.name, std::chrono::seconds(f.agoSeconds));
    }
    const Result<fs::path> last = NewestUnfinishedGame(folder);
    ASSERT_TRUE(last) << last.error();
    EXPECT_EQ(last->filename(), "2026-12-02_10-00-00.sgf");
    // Asking for the last game must arrive at the same file as the direct search above, and also
    // read it: 30 moves is the length of the second game only.
    const GameToContinue found = FindGameToContinue(ResumeLast, folder);
    EXPECT_EQ(found.file, *last);
    ASSERT_TRUE(found.game);
    EXPECT_EQ(found.game->game.MovesPlayed, 30);

    // Written later, the older game is the newest.
    Age(folder / files[0].name, std::chrono::seconds(10));
    // The name still bears the earliest date of all, so this shows that the time of the last write
    // decides and not the date in the name.
    EXPECT_EQ(NewestUnfinishedGame(folder).value().filename(), files[0].name);

    // Two places that cannot be searched: a folder that is not there, and a path that leads to a
    // regular file written above. Both give a refusal that carries the path searched, as there is
    // no game file to name.
    for (const fs::path& empty : {folder / "nothing-here", fs::path(dir.path) / "2026-12-03_10-00-00.sgf"}) {
        SCOPED_TRACE(empty);
        const GameToContinue none = FindGameToContinue(ResumeLast, empty);
        EXPECT_EQ(none.file, empty);
        ASSERT_FALSE(none.game);
    }
    // Here the folder can be listed and its one game read, yet no candidate is left, which has its
    // own message.
    fs::create_directory(folder / "only-ended");
    Write(folder / "only-ended" / files[2].name, files[2].text);
    const GameToContinue ended = FindGameToContinue(ResumeLast, folder / "only-ended");
    ASSERT_FALSE(ended.game);
    EXPECT_EQ(ended.game.error(), "no kept game that did not end");
}

// Kept copies as a board leaves them when a game is taken up with "last" and goes on in a new copy
// that names the old one; newest first, by their last write.
TEST(Resume, LastNeverOffersAGameThatWentOnInAnotherKeptCopy) {
    const std::string a = "2026-12-01_10-00-00.sgf", b = "2026-12-02_10-00-00.sgf", c = "2026-12-03_10-00-00.sgf",
                      d = "2026-12-04_10-00-00.sgf";
    // `continues` is the name of the older copy this one took over from, written into the text's
    // root; empty means the game began in this copy.
    struct Copy {
        std::string name;
        bool ended;
        std::string continues;
    };
    // Two rules decide each case: a copy that ended is out, and so is a copy named by another one,
    // whether or not that other ended. In the ended chain of three, d is over, d names c and c
    // names b, which leaves a. A name that matches no file rules nothing out.
    const struct {
        const char* what;
        std::vector<Copy> copies;  // the newest first
        std::string last;          // "" for none
    } cases[] = {
        {"taken up and going on", {{b, false, a}, {a, false, ""}}, b},
        {"taken up and ended there", {{b, true, a}, {a, false, ""}}, ""},
        {"an older game under one taken up and ended", {{c, true, b}, {b, false, ""}, {a, false, ""}}, a},
        {"a chain of three, ended", {{d, true, c}, {c, false, b}, {b, false, ""}, {a, false, ""}}, a},
        {"a chain of three, going on", {{c, false, b}, {b, false, a}, {a, false, ""}}, c},
        // Written again after it was taken up (a second board on it): still it went on elsewhere.
        {"the old copy written last", {{a, false, ""}, {b, true, a}}, ""},
        {"naming a copy that is gone", {{b, true, "2026-11-30_10-00-00.sgf"}, {a, false, ""}}, a},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        int ago = 0;
        for (const Copy& copy : c.copies) {
            GameData game;
            NullObserver view;
            // Character 9 of the name is the last digit of the day, so each copy gets its own seed
            // and its own game: '1' gives 49, '2' gives 50.
            PlayRandomGame(game, view, static_cast<uint32_t>(copy.name[9]), 20, 0.0);
            if (copy.ended) {
                AcceptMove(game, view, PassPoint, SideToMove(game));
                AcceptMove(game, view, PassPoint, SideToMove(game));
            }
            Write(fs::path(dir.path) / copy.name, SgfText(game, "B", "W", copy.continues));
            // The age grows by 100 seconds with each copy, so the order of the list is the order
            // from newest to oldest, without two equal times.
            Age(fs::path(dir.path) / copy.name, std::chrono::seconds(ago += 100));
        }
        const Result<fs::path> last = NewestUnfinishedGame(fs::path(dir.path));
        if (c.last.empty()) {
            EXPECT_FALSE(last) << last->filename();
            continue;
        }
        ASSERT_TRUE(last) << last.error();
        EXPECT_EQ(last->filename(), c.last);
    }
}

// The answer is the bare file name if the path lies directly in the kept folder and the name has
// the form of a kept copy, with or without a number such as "-2" at its end. Otherwise it is
// empty.
TEST(Resume, OnlyAKeptCopyIsNamedAsTheOneAGameContinues) {
    TempDir dir;
    const fs::path kept = fs::path(dir.path) / "kept";
    fs::create_directories(kept / "sub");
    const std::string name = "2026-12-15_13-52-30.sgf";
    EXPECT_EQ(ContinuedKeptCopy(kept / name, kept), name);
    // A path that goes down into "sub" and up again still names the kept folder, so the folders
    // cannot be compared as plain text. Neither file named so far exists; only the folders do.
    EXPECT_EQ(ContinuedKeptCopy(kept / "sub" / ".." / "2026-12-15_13-52-30-2.sgf", kept), "2026-12-15_13-52-30-2.sgf");
    EXPECT_EQ(ContinuedKeptCopy(kept / "sub" / name, kept), "");
    EXPECT_EQ(ContinuedKeptCopy(fs::path(dir.path) / name, kept), "");
    EXPECT_EQ(ContinuedKeptCopy(kept / "game.sgf", kept), "");

    // The name travels in the copy's root and is read back; the game's own bytes are as before.
    GameData game;
    NullObserver view;
    PlayRandomGame(game, view, 9, 12, 0.0);
    const std::string plain = SgfText(game, "B", "W");
    const std::string marked = SgfText(game, "B", "W", name);
    // The property goes at the end of the root's line, just before the line with the names, and is
    // the only difference from the unmarked text.
    EXPECT_EQ(marked, std::string(plain).insert(plain.find("\r\nPB["), "QXJCONTINUES[" + name + "]"));
    EXPECT_EQ(ReadSgfGame(marked).value().continues, name);
    EXPECT_EQ(ReadSgfGame(plain).value().continues, "");
    // The mark is handed back beside the game and not within it, so saving the game that was read
    // gives the unmarked bytes again.
    EXPECT_EQ(SgfText(ReadSgfGame(marked).value().game, "B", "W"), plain);
}

}  // namespace
