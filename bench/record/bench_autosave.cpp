// What keeping the game on disk costs per move: the SGF text of the game so far (the window's
// thread), and the synced write of it (temporary file, fsync, rename, fsync of the folder; the
// kept copy's own thread). The write goes to a scratch folder beside the real one
// (~/.local/state), on the same file system.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <random>

#include "autosave.h"
#include "random_game.h"
#include "sgf.h"

namespace {

qxj::GameData Game(int moves) {
    qxj::GameData game;
    qxj::ResetGame(game);
    std::mt19937 rng(7);
    for (int i = 0; i < moves; ++i) {
        qxj::test::PlayRandomMove(game, rng, i % 2 == 0 ? qxj::Black : qxj::White);
    }
    return game;
}

void BM_SgfText(benchmark::State& state) {
    const qxj::GameData game = Game(static_cast<int>(state.range(0)));
    for (auto _ : state) benchmark::DoNotOptimize(qxj::SgfText(game, "BName", "WName"));
}
BENCHMARK(BM_SgfText)->Arg(50)->Arg(200)->Arg(600)->Unit(benchmark::kMicrosecond);

void BM_AutosaveWrite(benchmark::State& state) {
    const qxj::GameData game = Game(static_cast<int>(state.range(0)));
    const std::string text = qxj::SgfText(game, "BName", "WName");
    std::filesystem::path parent = qxj::AutosaveFolder().parent_path();
    std::filesystem::create_directories(parent);
    std::string scratch = (parent / "qxjboard-bench-XXXXXX").string();
    if (!mkdtemp(scratch.data())) {
        state.SkipWithError("no scratch folder");
        return;
    }
    qxj::Autosave keeper(scratch);
    keeper.Begin(0);
    bool odd = false;
    for (auto _ : state) {
        // Text that differs from the last write, as after every move.
        const qxj::Status kept = keeper.Write((odd = !odd) ? text : text + " ");
        if (!kept) state.SkipWithError(kept.error().c_str());
    }
    std::filesystem::remove_all(scratch);
}
BENCHMARK(BM_AutosaveWrite)->Arg(50)->Arg(200)->Arg(600)->Unit(benchmark::kMillisecond)->Iterations(200);

}  // namespace

BENCHMARK_MAIN();
