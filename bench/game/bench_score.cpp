// The count against the references on the stored set, all in one run: GNU Go's dead stones and
// score, and @sabaki/deadstones on the same positions. Prints the figures side by side.
//   bench_score [DATA_DIR]    (default bench/game/data)
#include <cstdio>

#include "score_set.h"

using namespace qxj;
using namespace qxj::test;

int main(int argc, char** argv) {
    const auto set = LoadScoreSet(argc > 1 ? argv[1] : ScoreSetDir);
    if (set.empty()) {
        std::fprintf(stderr, "no positions in %s\n", argc > 1 ? argv[1] : ScoreSetDir.c_str());
        return 1;
    }
    const Agreement ours = Compare(set, OurGuesses(set));
    const Guesses sabakiGuesses = SabakiGuesses(set);
    if (sabakiGuesses.dead.empty()) std::fprintf(stderr, "@sabaki/deadstones did not run (node, npm install?)\n");
    const Agreement sabaki = Compare(set, sabakiGuesses);

    std::printf("%zu positions: %d finished games, %d cut 30 moves before the end\n\n", set.size(), ours.finals,
                ours.cuts);
    std::printf("%-44s %12s %12s\n", "", "qxjboard", "sabaki");
    const auto row = [](const char* what, double a, double b, const char* format) {
        char left[32], right[32];
        std::snprintf(left, sizeof left, format, a);
        std::snprintf(right, sizeof right, format, b);
        std::printf("%-44s %12s %12s\n", what, left, right);
    };
    row("finished: stones disagreeing with GNU Go", ours.finalStonesOff, sabaki.finalStonesOff, "%.0f");
    row("finished: games with any disagreement", ours.finalGamesOff, sabaki.finalGamesOff, "%.0f");
    row("finished: results equal to final_score (%)", 100.0 * ours.resultsMatched / ours.finals,
        sabaki.finals ? 100.0 * sabaki.resultsMatched / sabaki.finals : 0, "%.1f");
    row("cut: stones disagreeing with GNU Go", ours.cutStonesOff, sabaki.cutStonesOff, "%.0f");
    row("estimate + count, processor p50 (ms)", ours.cpu.p50, sabaki.cpu.p50, "%.2f");
    row("estimate + count, processor p99 (ms)", ours.cpu.p99, sabaki.cpu.p99, "%.2f");
    row("estimate + count, processor max (ms)", ours.cpu.max, sabaki.cpu.max, "%.2f");
    row("estimate + count, clock p50 (ms)", ours.wall.p50, sabaki.wall.p50, "%.2f");
    row("estimate + count, clock p99 (ms)", ours.wall.p99, sabaki.wall.p99, "%.2f");
    std::printf("%-44s %12.2f\n", "processor time, sabaki p50 / ours p50", sabaki.cpu.p50 / ours.cpu.p50);
    std::printf("\nqxjboard differs from GNU Go on:");
    for (const auto& name : ours.offNames) std::printf(" %s;", name.c_str());
    std::printf("\nsabaki differs from GNU Go on:");
    for (const auto& name : sabaki.offNames) std::printf(" %s;", name.c_str());
    std::printf("\n");
    return 0;
}
