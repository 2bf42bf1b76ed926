// Replays a fixed set of random games (captures, ko fights, passes) through PlayMove without a view.
#include <benchmark/benchmark.h>

#include "game.h"
#include "random_game.h"

namespace {

// The seeds are fixed at 1 to 64 and each game starts from a fresh GameData, so repeated runs
// replay the same moves.
std::vector<std::vector<qxj::test::Move>> MakeGames() {
    std::vector<std::vector<qxj::test::Move>> games;
    for (uint32_t seed = 1; seed <= 64; ++seed) {
        qxj::GameData game;
        qxj::NullObserver view;
        games.push_back(qxj::test::PlayRandomGame(game, view, seed, 500).played);
    }
    return games;
}

void BM_ReplayRandomGames(benchmark::State& state) {
    // Static, because the library may call this function several times while settling the
    // iteration count; the games are generated once, outside the timed loop.
    static const auto games = MakeGames();
    qxj::GameData game;
    qxj::NullObserver view;
    int64_t moves = 0;
    for (auto _ : state) {
        for (const auto& g : games) {
            qxj::ResetGame(game);
            for (const auto& m : g) {
                const bool ok = qxj::PlayMove(game, view, m.point.x, m.point.y, m.colour);
                benchmark::DoNotOptimize(ok);
            }
            moves += static_cast<int64_t>(g.size());
        }
    }
    state.SetItemsProcessed(moves);
    // Rate and invert together give seconds per move: 1,000,000 moves in 0.2 s come out as 200n.
    // The resets between games are included.
    state.counters["ns_per_move"] =
        benchmark::Counter(static_cast<double>(moves), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_ReplayRandomGames)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
