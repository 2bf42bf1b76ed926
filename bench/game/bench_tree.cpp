// The game tree's replays: the position and the history at the end of a 300-move line in a tree
// with 100 variations, and taking back one move of a 300-move game (cut and replay).
#include <benchmark/benchmark.h>

#include <random>

#include "game.h"
#include "random_game.h"

namespace {

constexpr int LineLength = 300;
constexpr int Variations = 100;

// A 300-move game whose line was left 100 times for a few moves and played on again.
qxj::GameData TreeGame() {
    qxj::GameData game;
    qxj::NullObserver none;
    const std::vector<qxj::test::Move> line = qxj::test::PlayRandomGame(game, none, 11, LineLength, 0.0).played;
    std::mt19937 rng(5);
    for (int v = 0; v < Variations; ++v) {
        const int32_t from = static_cast<int32_t>(rng() % line.size());
        qxj::TakeBack(game, none, static_cast<int32_t>(line.size()) - from);
        for (int k = 0; k < 1 + static_cast<int>(rng() % 8); ++k)
            qxj::test::PlayRandomMove(game, rng, qxj::SideToMove(game));
        qxj::TakeBackTo(game, none, qxj::PathTo(game.Tree, game.Current)[static_cast<size_t>(from)]);
        for (size_t i = static_cast<size_t>(from); i < line.size(); ++i)
            qxj::PlayMove(game, none, line[i].point, line[i].colour);
    }
    return game;
}

void Report(benchmark::State& state) {
    state.counters["moves"] = LineLength;
    state.counters["per_move"] = benchmark::Counter(static_cast<double>(state.iterations()) * LineLength,
                                                    benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_PositionAt(benchmark::State& state) {
    static const qxj::GameData game = TreeGame();
    for (auto _ : state) benchmark::DoNotOptimize(qxj::PositionAt(game.Tree, game.Current));
    state.counters["nodes"] = game.Tree.size();
    Report(state);
}
BENCHMARK(BM_PositionAt)->Unit(benchmark::kMicrosecond);

void BM_HistoryAt(benchmark::State& state) {
    static const qxj::GameData game = TreeGame();
    for (auto _ : state) benchmark::DoNotOptimize(qxj::HistoryAt(game.Tree, game.Current));
    Report(state);
}
BENCHMARK(BM_HistoryAt)->Unit(benchmark::kMicrosecond);

// The move is played again each time: it follows its old node, so the tree does not grow.
void BM_TakeBackOne(benchmark::State& state) {
    qxj::GameData game;
    qxj::NullObserver none;
    const std::vector<qxj::test::Move> line = qxj::test::PlayRandomGame(game, none, 7, LineLength, 0.0).played;
    qxj::TakeBack(game, none);
    const qxj::test::Move last = line.back();
    for (auto _ : state) {
        qxj::PlayMove(game, none, last.point, last.colour);
        qxj::TakeBack(game, none);
    }
    state.counters["moves"] = static_cast<double>(line.size());
}
BENCHMARK(BM_TakeBackOne)->Unit(benchmark::kMicrosecond);

// The same take-back on a copy of the game each time: what a caller that keeps the game pays.
void BM_CopyGame(benchmark::State& state) {
    static const qxj::GameData game = TreeGame();
    for (auto _ : state) {
        qxj::GameData copy = game;
        benchmark::DoNotOptimize(copy);
    }
    state.counters["nodes"] = game.Tree.size();
}
BENCHMARK(BM_CopyGame)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
