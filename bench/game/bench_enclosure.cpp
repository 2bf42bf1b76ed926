// The count of positions with large enclosures: the worst the reading of groups shut in adds to a
// position (budgets spent on areas it cannot settle), and areas it settles.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "board_diagram.h"
#include "score.h"

namespace {

using namespace qxj;

// Over the split board: Black's side rows 1..9 above a black wall on row 10, White's below.
Cells SplitBoard(const std::vector<std::string>& rows) {
    GameData game;
    ResetGame(game);
    test::SetScoredPosition(game, {std::string(BoardSize, 'X'), std::string(BoardSize, 'O')}, 1, 10);
    test::SetScoredPosition(game, rows);
    return game.Board;
}

void CountPosition(benchmark::State& state, const Cells& board) {
    for (auto _ : state) {
        DeadMarks unsettled;
        const DeadMarks dead = FindDeadStones(board, Black, &unsettled);
        benchmark::DoNotOptimize(dead);
    }
}

// Two white groups with twenty points of eye space each, two black stones inside: the reading
// spends its whole budget and leaves them to the playouts.
void BM_CountUnsettledTwentyPointAreas(benchmark::State& state) {
    static const Cells board = SplitBoard({".X...OX.....XO...X.",
                                           "...X.OX.....XO.X...",
                                           ".....OX.....XO.....",
                                           ".....OX.....XOOOOOO",
                                           "OOOOOOX.....XXXXXXX",
                                           "XXXXXXX............"});
    CountPosition(state, board);
}
BENCHMARK(BM_CountUnsettledTwentyPointAreas)->Unit(benchmark::kMillisecond);

// Nine and eleven points holding two black stones each, settled: dead, and unsettled.
void BM_CountSettledNineAndElevenPointAreas(benchmark::State& state) {
    static const Cells board = SplitBoard({"XX..X........X..X..",
                                           "..O.X........X.OOO.",
                                           ".OO.X........X.X.O.",
                                           "XXXXX........XXXXXX"});
    CountPosition(state, board);
}
BENCHMARK(BM_CountSettledNineAndElevenPointAreas)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
