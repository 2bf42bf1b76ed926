// What reading and writing a game record costs: today's 300-move line through the rules, and a
// 1 MB record with 1,000 nodes of variations, each with a long comment, parsed, read and written.
#include <benchmark/benchmark.h>

#include <random>
#include <string>

#include "random_game.h"
#include "sgf.h"
#include "sgf_reader.h"
#include "sgf_tree.h"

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

// Its tree alone.
void BM_ParsePlainRecord(benchmark::State& state) {
    const std::string text = PlainRecord(static_cast<int>(state.range(0)));
    for (auto _ : state) benchmark::DoNotOptimize(qxj::ParseSgf(text));
}
BENCHMARK(BM_ParsePlainRecord)->Arg(300)->Unit(benchmark::kMicrosecond);

// A record of about 1 MB: a 300-move main line and 100 variations of 7 moves off it, 1,000 nodes in
// all, each with a comment of about 1 KB (brackets and backslashes escaped in it).
std::string LargeRecord() {
    qxj::SgfGame game = qxj::ParseSgf(PlainRecord(300)).value().games.front();
    std::mt19937 rng(11);
    const std::string letters = "abcdefghijklmnopqrs";
    const auto comment = [&] {
        std::string text;
        for (int i = 0; i < 1000; ++i) text += "abc de]f\\gh ij(k);l\n"[rng() % 22];
        return qxj::SgfEscape(text);
    };
    const auto line = game.MainLine();
    for (const qxj::SgfNodeId id : line) game.nodes[static_cast<size_t>(id)].properties.push_back({"C", {comment()}});
    for (int v = 0; v < 100; ++v) {
        qxj::SgfNodeId at = line[1 + rng() % (line.size() - 1)];
        for (int n = 0; n < 7; ++n) {
            at = game.Add(at);
            auto& properties = game.nodes[static_cast<size_t>(at)].properties;
            properties.push_back({n % 2 ? "W" : "B", {std::string{letters[rng() % 19], letters[rng() % 19]}}});
            properties.push_back({"C", {comment()}});
        }
    }
    return qxj::WriteSgfGame(game);
}

void BM_ParseLargeTree(benchmark::State& state) {
    const std::string text = LargeRecord();
    for (auto _ : state) {
        auto read = qxj::ParseSgf(text);
        if (!read) state.SkipWithError(read.error().c_str());
        benchmark::DoNotOptimize(read);
    }
    state.counters["bytes"] = static_cast<double>(text.size());
}
BENCHMARK(BM_ParseLargeTree)->Unit(benchmark::kMillisecond);

// The reader: the tree, and its main line through the rules.
void BM_ReadLargeTree(benchmark::State& state) {
    const std::string text = LargeRecord();
    for (auto _ : state) {
        auto read = qxj::ReadSgfGame(text);
        if (!read) state.SkipWithError(read.error().c_str());
        benchmark::DoNotOptimize(read);
    }
    state.counters["bytes"] = static_cast<double>(text.size());
}
BENCHMARK(BM_ReadLargeTree)->Unit(benchmark::kMillisecond);

void BM_WriteLargeTree(benchmark::State& state) {
    const qxj::SgfGame game = qxj::ParseSgf(LargeRecord()).value().games.front();
    for (auto _ : state) benchmark::DoNotOptimize(qxj::WriteSgfGame(game));
}
BENCHMARK(BM_WriteLargeTree)->Unit(benchmark::kMillisecond);

// Saving a game read from it and played on by two moves: the tree with the line, checked by
// reading it back, and written.
void BM_SaveLargeTreeWithTheLine(benchmark::State& state) {
    auto read = qxj::ReadSgfGame(LargeRecord()).value();
    qxj::NullObserver none;
    qxj::AcceptMove(read.game, none, qxj::PassPoint, qxj::SideToMove(read.game));
    qxj::AcceptMove(read.game, none, qxj::PassPoint, qxj::SideToMove(read.game));
    for (auto _ : state) benchmark::DoNotOptimize(qxj::SgfTreeText(read.game.Tree, read.game, "BName", "WName"));
}
BENCHMARK(BM_SaveLargeTreeWithTheLine)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
