// Any bytes as a game record, for libFuzzer: the SGF reader, the replay through the rules, the dead
// stones, a toggle and both counts, as qxjscore runs them on a file it is given (and, for a game
// that did not end, the estimate); and our own text of the game read, as a resumed game re-saves it.
//
// What must hold: no crash, no undefined behaviour, no leak, no hang; a game read holds only empty
// points and stones; the counts add up (territory and living stones within the board, totals as
// their parts, no living stone counted as anyone's point); our text of the game reads back as the
// same history and position and writes again byte for byte; the generic tree of any text read,
// written, reads back as the same tree and writes again byte for byte; a game read, written back
// as its tree with its own line, reads back as the same game and writes again the same bytes.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "estimate.h"
#include "score.h"
#include "sgf.h"
#include "sgf_reader.h"
#include "sgf_tree.h"

namespace {

using namespace qxj;

void Check(bool holds, const char* what) {
    if (holds) return;
    std::fprintf(stderr, "broken: %s\n", what);
    std::abort();
}

void CheckCount(const Cells& board, const DeadMarks& dead, const Count& count) {
    Check(count.territory[Black] >= 0 && count.territory[White] >= 0, "territory below zero");
    Check(count.territory[Black] + count.territory[White] + count.stones[Black] + count.stones[White] <=
              BoardSize * BoardSize,
          "more points counted than the board has");
    for (const int32_t c : {Black, White}) {
        const double parts = count.territory[c] +
                             (count.counting == Counting::Territory ? count.prisoners[c] : count.stones[c]) +
                             (c == White ? count.komi : 0.0);
        Check(count.total[c] == parts, "a total is not the sum of its parts");
    }
    for (int32_t x = 1; x <= BoardSize; ++x)
        for (int32_t y = 1; y <= BoardSize; ++y) {
            Check(board[x][y] == Empty || dead[x][y] || count.owner[x][y] == Empty, "a living stone owned");
        }
    Check(!count.Result().empty(), "no result");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    if (const auto tree = ParseSgf(text)) {
        const std::string written = WriteSgf(*tree);
        const auto again = ParseSgf(written);
        Check(again.ok(), "the tree written is refused");
        Check(*again == *tree, "the tree written reads back as another tree");
        Check(WriteSgf(*again) == written, "the tree written again differs");
    } else {
        Check(!tree.error().empty(), "a refusal without words");
    }
    const auto read = ReadSgfGame(text);
    if (!read) {
        Check(!read.error().empty(), "a refusal without words");
        return 0;
    }
    const Cells& board = read->game.Board;
    for (int32_t x = 0; x <= BoardSize; ++x)
        for (int32_t y = 0; y <= BoardSize; ++y)
            Check(board[x][y] == Empty || ((board[x][y] == Black || board[x][y] == White) && OnBoard({x, y})),
                  "a cell that is no stone");
    // The game tree written: read back, the same game and the same tree; written again, the same bytes.
    const std::string whole = WriteSgfGame(SgfGameOf(read->game.Tree));
    const auto wholeBack = ReadSgfGame(whole);
    Check(wholeBack.ok(), "the game tree written is refused");
    Check(HistoryOf(wholeBack->game) == HistoryOf(read->game) && wholeBack->game.Board == board,
          "the game tree written reads back as another game");
    Check(WriteSgfGame(SgfGameOf(wholeBack->game.Tree)) == whole, "the game tree written again differs");
    // The resumed game's own text: read back, the same game; written again, the same bytes.
    if (!read->setupAfterMoves) {
        const std::string ours = SgfText(read->game, read->blackName, read->whiteName);
        const auto again = ReadSgfGame(ours);
        Check(again.ok(), "our text of a game read is refused");
        Check(HistoryOf(again->game) == HistoryOf(read->game), "our text reads back as another history");
        Check(again->game.Board == board && again->game.Hama == read->game.Hama, "our text reads back as another position");
        Check(again->game.PassCount == read->game.PassCount && again->game.MovesPlayed == read->game.MovesPlayed,
              "our text reads back with other counters");
        Check(SgfText(again->game, again->blackName, again->whiteName) == ours, "our text written again differs");

        const auto kept = TreeWithLine(read->game.Tree, read->game, read->blackName, read->whiteName);
        Check(kept.ok(), "the game read has no place in its own tree");
        const std::string tree = WriteSgfGame(*kept);
        const auto back = ReadSgfGame(tree);
        Check(back.ok() && HistoryOf(back->game) == HistoryOf(read->game) && back->game.Board == board,
              "the tree with its line reads back as another game");
        Check(SgfTreeText(back->game.Tree, back->game, back->blackName, back->whiteName) == tree,
              "the tree with its line written again differs");
    }
    DeadMarks dead = FindDeadStones(board, SideToMove(read->game));
    CheckCount(board, dead, CountPosition(board, read->game.Hama, dead, Counting::Territory, HistoryOf(read->game).komi));
    // A press on a point the last bytes name, as on the window after the end.
    if (size >= 2) {
        const Point p{1 + data[size - 2] % BoardSize, 1 + data[size - 1] % BoardSize};
        ToggleDeadGroup(board, dead, p);
    }
    CheckCount(board, dead, CountPosition(board, read->game.Hama, dead, Counting::Area, HistoryOf(read->game).komi));
    // The estimate, once an input (it plays hundreds of games out): by territory or by area as the
    // last byte has it.
    if (!EndedByPasses(HistoryOf(read->game))) {
        const Estimate estimate = EstimateGame(read->game, data[size - 1] % 2 ? Counting::Area : Counting::Territory);
        CheckCount(board, estimate.dead, estimate.count);
        for (int32_t x = 1; x <= BoardSize; ++x)
            for (int32_t y = 1; y <= BoardSize; ++y)
                Check(!estimate.unsettled[x][y] || (estimate.dead[x][y] && board[x][y] != Empty), "unsettled but not dead");
    }
    return 0;
}
