// Looking through a 300-move game: one step forward and one back at its end, the jump from the
// start to the end (Home, End), and every step from the start to the end one by one (Right held).
// Each step replays the line from the root; these say whether that stays cheap.
#include <benchmark/benchmark.h>

#include "game.h"
#include "random_game.h"
#include "review.h"

namespace {

constexpr int LineLength = 300;

const qxj::GameData& Game() {
    static const qxj::GameData game = [] {
        qxj::GameData g;
        qxj::NullObserver none;
        qxj::test::PlayRandomGame(g, none, 11, LineLength, 0.0);
        return g;
    }();
    return game;
}

void Counters(benchmark::State& state, const qxj::Review& review, double stepsPerIteration) {
    state.counters["moves"] = review.LineLength();
    state.counters["per_step"] = benchmark::Counter(static_cast<double>(state.iterations()) * stepsPerIteration,
                                                    benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_StepForwardAndBack(benchmark::State& state) {
    qxj::Review review(Game().Tree, Game().Current);
    review.Back();
    for (auto _ : state) {
        review.Forward();
        review.Back();
        benchmark::DoNotOptimize(review.Changed().data());
    }
    Counters(state, review, 2);
}
BENCHMARK(BM_StepForwardAndBack)->Unit(benchmark::kMicrosecond);

void BM_HomeThenEnd(benchmark::State& state) {
    qxj::Review review(Game().Tree, Game().Current);
    for (auto _ : state) {
        review.ToStart();
        review.ToEnd();
        benchmark::DoNotOptimize(review.Changed().data());
    }
    Counters(state, review, 2);
}
BENCHMARK(BM_HomeThenEnd)->Unit(benchmark::kMicrosecond);

void BM_StepFromHomeToEnd(benchmark::State& state) {
    qxj::Review review(Game().Tree);
    for (auto _ : state) {
        review.ToStart();
        while (review.Forward()) benchmark::DoNotOptimize(review.Changed().data());
    }
    Counters(state, review, review.LineLength() + 1);
}
BENCHMARK(BM_StepFromHomeToEnd)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
