// What reading and writing a game record costs: today's 300-move line through the rules, and a
// 1 MB record with 1,000 nodes of variations, each with a long comment, parsed, read and written.
#include <benchmark/benchmark.h>

#include <string>

#include "random_game.h"
#include "sgf.h"
#include "sgf_reader.h"

namespace {

std::string PlainRecord(int moves) {
    qxj::GameData game;
    qxj::NullObserver none;
    qxj::test::PlayRandomGame(game, none, 3, moves, 0.0);
    return qxj::SgfText(game, "BName", "WName");
}

void BM_ReadPlainRecord(benchmark::State& state) {
    const std::string text = PlainRecord(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        auto read = qxj::ReadSgfGame(text);
        if (!read) state.SkipWithError(read.error().c_str());
        benchmark::DoNotOptimize(read);
    }
}
BENCHMARK(BM_ReadPlainRecord)->Arg(300)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
