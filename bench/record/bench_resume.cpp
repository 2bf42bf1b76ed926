// What continuing a game costs before the board shows it: finding the file (for "last", among a
// full folder of kept copies), reading it, replaying its moves through the rules, and setting up the
// window's game from it. Games of 300 moves, rich in captures; the drawing of the board that
// follows is a Reset's full redraw (bench/app/bench_redraw).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "autosave.h"
#include "random_game.h"
#include "resume.h"
#include "sgf.h"

namespace {

namespace fs = std::filesystem;

// A scratch folder beside the real kept copies, on the same file system, with `games` kept copies
// of `moves` moves, the newest one unfinished and the others ended by two passes.
class Folder {
public:
    Folder(int games, int moves) {
        const fs::path parent = qxj::AutosaveFolder().parent_path();
        fs::create_directories(parent);
        std::string scratch = (parent / "qxjboard-bench-XXXXXX").string();
        if (!mkdtemp(scratch.data())) std::abort();
        path = scratch;
        for (int i = 0; i < games; ++i) {
            qxj::GameData game;
            qxj::NullObserver none;
            qxj::test::PlayRandomGame(game, none, static_cast<uint32_t>(i + 1), moves, 0.0);
            const bool newest = i == games - 1;
            if (!newest) {
                qxj::AcceptMove(game, none, qxj::PassPoint, qxj::SideToMove(game));
                qxj::AcceptMove(game, none, qxj::PassPoint, qxj::SideToMove(game));
            }
            char name[64];
            std::snprintf(name, sizeof name, "2026-12-%02d_10-00-00.sgf", i + 1);
            newestFile = path / name;
            std::ofstream(newestFile, std::ios::binary) << qxj::SgfText(game, "BName", "WName");
            fs::last_write_time(newestFile, fs::file_time_type::clock::now() - std::chrono::minutes(games - i));
        }
    }
    ~Folder() {
        std::error_code ignored;
        fs::remove_all(path, ignored);
    }
    fs::path path, newestFile;
};

// As the window takes the game read: the board, the record, the counters and the tree.
void SetUp(qxj::GameData& board, const qxj::RecordedGame& read) { qxj::TakeGameFrom(board, read.game); }

// range(0): the moves of the game; range(1): 0 for a named file, 1 for "last" among 20 kept copies
// (the newest unfinished), 2 for "last" where only the oldest of 20 is unfinished.
void BM_Resume(benchmark::State& state) {
    const int moves = static_cast<int>(state.range(0));
    const int mode = static_cast<int>(state.range(1));
    Folder folder(mode == 0 ? 1 : qxj::AutosaveKeep, moves);
    if (mode == 2) {
        // The unfinished game is the oldest: every other copy is read first.
        fs::last_write_time(folder.newestFile, fs::file_time_type::clock::now() - std::chrono::hours(1));
    }
    const std::string what = mode == 0 ? folder.newestFile.string() : std::string(qxj::ResumeLast);
    qxj::GameData board;
    qxj::ResetGame(board);
    for (auto _ : state) {
        const qxj::GameToContinue found = qxj::FindGameToContinue(what, folder.path);
        if (!found.game) {
            state.SkipWithError(found.game.error().c_str());
            return;
        }
        SetUp(board, *found.game);
        benchmark::DoNotOptimize(board);
    }
    state.counters["moves"] = static_cast<double>(board.MovesPlayed);
}
BENCHMARK(BM_Resume)
    ->Args({300, 0})
    ->Args({300, 1})
    ->Args({300, 2})
    ->Args({600, 0})
    ->ArgNames({"moves", "last"})
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
