// The copy of the game that the board keeps on disk: after every move it is exactly what Save
// writes; a board killed at any moment, in the middle of a write too, leaves a whole file that
// holds every move that was on the board but the one being written and one queued behind it; Reset starts a new file; a folder
// that cannot be written is reported once and the game goes on.
#include <sys/inotify.h>

#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <set>

#include "answerer.h"
#include "far_end.h"
#include "files.h"
#include "moves.h"
#include "process.h"
#include "sabaki_sgf.h"
#include "sgf.h"
#include "sgf_moves.h"
#include "state_folder.h"
#include "window.h"

namespace {

using namespace qxj;
using namespace qxj::test;
namespace fs = std::filesystem;

// The game files in `folder`, oldest name first.

// The record that playing `moves` gives, as our writer writes it with the names untouched.
std::string RecordText(const std::vector<Move>& moves) {
    GameData game;
    ResetGame(game);
    NullObserver none;
    for (const Move& m : moves)
        PlayMove(game, none, m.point.x, m.point.y, m.colour);
    return SgfText(game, "BName", "WName");
}

TEST(Autosave, EveryMoveIsInTheFileAsSaveWritesItAndResetStartsANewOne) {
    StateFolder state;
    Ports ports;
    FarEnd end({.seed = 3, .passFrom = 12});
    ports.Plug(end);
    Window w;
    FollowingLink link(w->Link().table, &end);
    QTemporaryDir saves;
    AnswererOptions options;
    options.saveDir = saves.path();
    Answerer hand(options);
    Watchdog watchdog(std::chrono::seconds(40));
    LocalPlayer player(w, 3, 12);
    // Whenever the board is to move, the far end's move has reached it: the file holds the game.
    int checked = 0;
    player.beforeMove = [&](int32_t played) {
        // The copy is written on a thread of its own, soon after the move.
        ASSERT_TRUE(w->KeptRecord().Finish(std::chrono::seconds(5)));
        const fs::path file = w->KeptRecord().File();
        if (played == 0) {
            EXPECT_TRUE(file.empty()) << "a file before any move";
            return;
        }
        EXPECT_EQ(ReadFile(file.string()),
                  SgfText(w->Game(), w->BName->text().toStdString(), w->WName->text().toStdString()));
        ++checked;
    };

    w->BName->setText(QStringLiteral("Kaori ]\\ 黒"));
    w.Click(w.Centre(w->StartBtn));
    player.Move();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !hand.saved.empty() && !QApplication::activeModalWidget(); }, 60000));
    EXPECT_GT(checked, 5);
    ASSERT_TRUE(w->KeptRecord().Finish(std::chrono::seconds(5)));
    const std::vector<fs::path> first = GameFiles(state.folder);
    ASSERT_EQ(first.size(), 1u);
    EXPECT_EQ(ReadFile(first[0].string()), ReadFile(hand.saved[0].path.toStdString()))
        << "the kept copy is what Save wrote";
    EXPECT_EQ(SgfMoves(first[0].string()), RecordMoves(w->Game()));

    // A new game after Reset goes to a file of its own; the finished one stays as it was.
    const std::string finished = ReadFile(first[0].string());
    w.Click(w.Centre(w->ResetBtn));
    QTest::qWait(1100);  // a new second, so the new name is the new game's time
    player.pauseAt = 4;
    w.Click(w.Centre(w->StartBtn));
    player.Move();
    ASSERT_TRUE(QTest::qWaitFor([&] { return w->Game().MovesPlayed >= 4; }, 20000));
    ASSERT_TRUE(w->KeptRecord().Finish(std::chrono::seconds(5)));
    const std::vector<fs::path> both = GameFiles(state.folder);
    ASSERT_EQ(both.size(), 2u);
    EXPECT_EQ(both[0], first[0]);
    EXPECT_EQ(ReadFile(both[0].string()), finished);
    EXPECT_EQ(SgfMoves(both[1].string()), RecordMoves(w->Game()));
    EXPECT_EQ(hand.Texts(), QStringList{QStringLiteral("2 Passes!! Game Over!!")}) << "no other box";
}

TEST(Autosave, AFolderThatCannotBeWrittenIsReportedOnceAndPlayGoesOn) {
    StateFolder state;
    // A file stands where the folder should be.
    {
        QFile blocker(QString::fromStdString(state.folder.string()));
        ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    }
    Ports ports;
    FarEnd end({.seed = 4, .passFrom = 10});
    ports.Plug(end);
    Window w;
    FollowingLink link(w->Link().table, &end);
    QTemporaryDir saves;
    AnswererOptions options;
    options.maxWaitMs = 300;
    options.saveDir = saves.path();
    Answerer hand(options);
    Watchdog watchdog(std::chrono::seconds(40));
    LocalPlayer player(w, 4, 10);

    for (int game = 1; game <= 2; ++game) {
        SCOPED_TRACE(game);
        const size_t savedBefore = hand.saved.size();
        w.Click(w.Centre(w->ResetBtn));
        // The box opens as the first move is played; the far end answers once it is answered.
        end.Hold(true);
        player.enabled = false;
        const auto boxes = hand.seen.size();
        w.Click(w.Centre(w->StartBtn));
        w.ClickPoint(4, 4);
        ASSERT_TRUE(QTest::qWaitFor([&] { return hand.seen.size() > boxes && !QApplication::activeModalWidget(); }, 10000));
        end.Hold(false);
        player.enabled = true;
        ASSERT_TRUE(QTest::qWaitFor([&] { return hand.saved.size() > savedBefore && !QApplication::activeModalWidget(); },
                                    60000));
        EXPECT_EQ(w->Game().MovesPlayed, 12) << "the game went on to its end";
        EXPECT_EQ(SgfMoves(hand.saved.back().path.toStdString()), RecordMoves(w->Game())) << "Save still saves";
    }
    // One box for each game's first failure, with the path and the cause.
    const QStringList texts = hand.Texts();
    ASSERT_EQ(texts.size(), 4);
    for (int i : {0, 2}) {
        EXPECT_EQ(hand.seen[i].title, QStringLiteral("QXJBOARD"));
        EXPECT_TRUE(texts[i].startsWith(QStringLiteral("The game so far could not be kept in\n") +
                                             QString::fromStdString(state.folder.string()) + QStringLiteral("/")))
            << texts[i].toStdString();
        EXPECT_TRUE(texts[i].contains(QStringLiteral("Cannot make the folder: Not a directory")));
        EXPECT_EQ(texts[i + 1], QStringLiteral("2 Passes!! Game Over!!"));
    }
}

// Kills the board at seeded moments: at random times, and at once when a file in the state folder
// is made or written for the n-th time, which lands in the middle of a write.
TEST(Autosave, AKilledBoardLeavesAWholeFileMissingAtMostTheMoveBeingWrittenAndOneQueued) {
    const int kills = EnvInt("QXJ_AUTOSAVE_KILLS", 12);
    const int passFrom = 30;
    // On a disk, as a user's state folder is, not in TMPDIR: where that is memory (tmpfs), a write
    // and its sync are over before the kill can land in them. The test's folder is in the build.
    StateFolder state(QDir::currentPath());
    fs::create_directories(state.folder);
    // Older games, to be pushed out as new ones come.
    std::vector<fs::path> old;
    for (int i = 0; i < AutosaveKeep; ++i) {
        old.push_back(state.folder / ("2001-01-01_00-00-" + std::string(i < 10 ? "0" : "") + std::to_string(i) + ".sgf"));
        std::ofstream(old.back()) << RecordText({});
        fs::last_write_time(old.back(), fs::file_time_type::clock::now() - std::chrono::hours(24 * 365 + i));
    }
    QTemporaryDir copies;
    const int watch = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    ASSERT_GE(watch, 0);
    ASSERT_GE(inotify_add_watch(watch, state.folder.c_str(), IN_CREATE | IN_MODIFY), 0);
    std::mt19937 rng(EnvInt("QXJ_AUTOSAVE_SEED", 14));
    int midWrite = 0, withFile = 0, movesKept = 0;
    std::set<fs::path> leftovers;  // temporary files of writes that a kill cut short

    struct Kept {
        std::string copy;
        std::vector<Move> moves;
    };
    std::vector<Kept> kept;
    for (int run = 0; run < kills; ++run) {
        SCOPED_TRACE("run " + std::to_string(run));
        const std::vector<fs::path> before = GameFiles(state.folder);
        Ports ports;
        FarEnd end({.seed = static_cast<uint32_t>(run + 1), .passFrom = passFrom});
        ports.Plug(end);
        end.NewGame(White);
        char buffer[4096];
        while (read(watch, buffer, sizeof buffer) > 0) {
        }
        TempDir scratch;
        Child board({QXJ_AUTOSAVE_BOARD, std::to_string(run + 1), std::to_string(passFrom)}, -1,
                          scratch.path + "/board.err");
        const bool onChange = run % 2 == 1;
        if (onChange) {
            // The n-th start of a write, n drawn over the whole game's writes.
            int wanted = std::uniform_int_distribution<int>(1, passFrom * 2)(rng), seen = 0;
            const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(20);
            while (seen < wanted && board.Running() && std::chrono::steady_clock::now() < giveUp) {
                pollfd ready{watch, POLLIN, 0};
                poll(&ready, 1, 20);
                for (ssize_t n; (n = read(watch, buffer, sizeof buffer)) > 0;)
                    for (char* p = buffer; p < buffer + n; ++seen)
                        p += sizeof(inotify_event) + reinterpret_cast<inotify_event*>(p)->len;
            }
        } else {
            QTest::qWait(std::uniform_int_distribution<int>(200, 5000)(rng));
        }
        board.Signal(SIGKILL);
        ASSERT_TRUE(board.WaitExit(Ms(5000)));
        const std::vector<Move> far = end.Moves();

        std::vector<fs::path> now = GameFiles(state.folder), made;
        std::set_difference(now.begin(), now.end(), before.begin(), before.end(), std::back_inserter(made));
        for (const auto& entry : fs::directory_iterator(state.folder))
            if (entry.path().filename().string().front() == '.' && leftovers.insert(entry.path()).second) ++midWrite;

        // The board's own moves were on it before they went out; the last of them, and the far
        // end's move before it, may still wait for the writer.
        size_t onBoard = 0;
        for (size_t i = 0; i < far.size(); ++i)
            if (far[i].colour == Black) onBoard = i + 1;
        ASSERT_LE(made.size(), 1u);
        if (made.empty()) {
            EXPECT_LE(onBoard, 1u) << "no file, though the board had played" << Describe(far);
            continue;
        }
        ++withFile;
        const std::string file = made[0].string();
        const std::vector<Move> moves = SgfMoves(file);
        EXPECT_EQ(ReadFile(file), RecordText(moves)) << "not a whole record as Save writes it";
        EXPECT_GE(moves.size() + 2, onBoard) << "more than the move being written and one queued behind it are missing";
        EXPECT_LE(moves.size(), far.size() + 1) << "moves the far end never saw";
        const size_t common = std::min(moves.size(), far.size());
        EXPECT_TRUE(std::equal(moves.begin(), moves.begin() + common, far.begin())) << Describe(moves) << " /" << Describe(far);
        movesKept += static_cast<int>(moves.size());
        const std::string copy = copies.filePath(QStringLiteral("run-%1.sgf").arg(run)).toStdString();
        fs::copy_file(made[0], copy);
        kept.push_back({copy, moves});
    }
    close(watch);

    // The independent reader reads each file whole, with the same moves.
    std::vector<std::string> paths;
    for (const Kept& k : kept) paths.push_back(k.copy);
    bool ran = false;
    const std::string facts = ReadBySabaki(paths, &ran);
    EXPECT_TRUE(ran) << facts.substr(0, 2000);
    for (const Kept& k : kept) {
        SCOPED_TRACE(k.copy);
        // This file's facts: from its FILE line to its END.
        const auto from = facts.find("FILE " + k.copy + "\n");
        ASSERT_NE(from, std::string::npos) << facts.substr(0, 2000);
        const auto end = facts.find("\nEND\n", from);
        ASSERT_NE(end, std::string::npos) << "not read to its end";
        const std::string read = facts.substr(from, end - from);
        EXPECT_NE(read.find("\nTREES 1\n"), std::string::npos) << read;
        EXPECT_EQ(read.find("EXTRA"), std::string::npos) << read;
        EXPECT_EQ(SabakiMoves(read), k.moves);
    }

    // The newest games stay, no more than the folder keeps.
    const std::vector<fs::path> left = GameFiles(state.folder);
    EXPECT_EQ(left.size(), static_cast<size_t>(AutosaveKeep));
    for (size_t i = 0; i < old.size() && i < static_cast<size_t>(withFile); ++i)
        EXPECT_FALSE(fs::exists(old[old.size() - 1 - i])) << "an old game outlived a newer one";
    std::printf("Killed the board %d times: %d files, %d moves kept, %d kills in the middle of a write\n", kills,
                withFile, movesKept, midWrite);
    EXPECT_GT(withFile, kills / 3);
    if (kills >= 10) {
        EXPECT_GT(midWrite, 0) << "no kill landed in a write";
    }
}

}  // namespace
