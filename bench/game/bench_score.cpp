// The count against the references on the stored set, all in one run: GNU Go's dead stones and
// score, and @sabaki/deadstones on the same positions. Prints the figures side by side.
//   bench_score [DATA_DIR]    (default bench/game/data)
//   bench_score --differences [DATA_DIR]
//       prints, in the form of DATA_DIR/differences.txt, each position where our dead stones differ
//       from GNU Go's, with a first word on why for a cut position: how the stones fared by the end
//       of the game. The file's words are the ones to keep; this is where new lines come from.
// @sabaki/deadstones plays random games with no seed, so it runs several times: its figures are
// those of the first run, with the spread of the cut positions' figure over all runs beside.
#include <algorithm>
#include <cstdio>
#include <set>
#include <string>
#include <utility>

#include "score_set.h"

using namespace qxj;
using namespace qxj::test;

namespace {

// The positions of games played at one level, with an estimator's guesses for them.
std::pair<std::vector<ScorePosition>, Guesses> OfLevel(const std::vector<ScorePosition>& set, const Guesses& guesses,
                                                       int32_t level) {
    std::pair<std::vector<ScorePosition>, Guesses> part;
    for (size_t i = 0; i < set.size() && i < guesses.dead.size(); ++i) {
        if (set[i].level != level) continue;
        part.first.push_back(set[i]);
        part.second.dead.push_back(guesses.dead[i]);
    }
    return part;
}

}  // namespace

// How stones of a cut position fared by the end of the same game: "dead" when captured or marked
// dead by GNU Go in the final position, "alive" else.
std::string Fared(const std::vector<ScorePosition>& set, const ScorePosition& cut, const std::vector<std::string>& stones) {
    const std::string game = cut.name.substr(0, cut.name.find(' '));
    for (const ScorePosition& final : set) {
        if (!final.final || final.name.rfind(game + " ", 0) != 0) continue;
        int32_t dead = 0;
        for (const std::string& letters : stones) {
            const Point p = *PointOfSgfLetters(letters);
            dead += final.game.Board[p.x][p.y] != cut.game.Board[p.x][p.y] || final.dead[p.x][p.y];
        }
        return dead == 0 ? "alive" : dead == static_cast<int32_t>(stones.size()) ? "dead" : "partly dead";
    }
    return "unknown";
}

int PrintDifferences(const std::vector<ScorePosition>& set) {
    const Guesses ours = OurGuesses(set);
    const auto known = LoadDifferences(ScoreSetDir);
    for (size_t i = 0; i < set.size(); ++i) {
        Difference d = DifferenceOf(set[i], ours.dead[i]);
        if (d.oursOnly.empty() && d.gnugoOnly.empty()) continue;
        if (const auto it = known.find(d.name); it != known.end() && it->second == d) d.why = it->second.why;
        else if (set[i].final) d.why = "(final: say why)";
        else {
            if (!d.oursOnly.empty()) d.why += "ours dead, " + Fared(set, set[i], d.oursOnly) + " at the end;";
            if (!d.gnugoOnly.empty()) d.why += std::string(d.why.empty() ? "" : " ") + "GNU Go's dead, " + Fared(set, set[i], d.gnugoOnly) + " at the end;";
        }
        std::printf("%s\n", DifferenceLine(d).c_str());
    }
    return 0;
}

int main(int argc, char** argv) {
    const bool differences = argc > 1 && std::string(argv[1]) == "--differences";
    const char* dir = argc > 1 + differences ? argv[1 + differences] : ScoreSetDir.c_str();
    const auto set = LoadScoreSet(dir);
    if (set.empty()) {
        std::fprintf(stderr, "no positions in %s\n", dir);
        return 1;
    }
    if (differences) return PrintDifferences(set);
    const Guesses ourGuesses = OurGuesses(set);
    const Agreement ours = Compare(set, ourGuesses);
    const Guesses sabakiGuesses = SabakiGuesses(set);
    if (sabakiGuesses.dead.empty()) std::fprintf(stderr, "@sabaki/deadstones did not run (node, npm install?)\n");
    const Agreement sabaki = Compare(set, sabakiGuesses);
    // The held-out games (made after the method was settled) apart.
    const auto heldOutCuts = [&](const Guesses& guesses) {
        int32_t off = 0;
        for (size_t i = 0; i < set.size() && i < guesses.dead.size(); ++i)
            if (!set[i].final && HeldOut(set[i].name)) off += Disagreements(set[i].game.Board, set[i].dead, guesses.dead[i]);
        return off;
    };
    constexpr int SabakiRuns = 5;
    std::vector<int32_t> sabakiCuts{sabaki.cutStonesOff};
    double sabakiHeldOutMean = heldOutCuts(sabakiGuesses);
    for (int run = 1; run < SabakiRuns && !sabakiGuesses.dead.empty(); ++run) {
        const Guesses again = SabakiGuesses(set);
        sabakiCuts.push_back(Compare(set, again).cutStonesOff);
        sabakiHeldOutMean += heldOutCuts(again);
    }
    sabakiHeldOutMean /= static_cast<double>(sabakiCuts.size());
    double sabakiCutMean = 0;
    for (const int32_t n : sabakiCuts) sabakiCutMean += n;
    sabakiCutMean /= static_cast<double>(sabakiCuts.size());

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
    std::printf("%-44s %12s %12.1f   (%zu runs, %d to %d)\n", "cut: the same, sabaki's mean over runs", "", sabakiCutMean,
                sabakiCuts.size(), *std::min_element(sabakiCuts.begin(), sabakiCuts.end()),
                *std::max_element(sabakiCuts.begin(), sabakiCuts.end()));
    std::printf("%-44s %12d %12.1f   (mean over runs)\n", "cut, held-out games (g200 on): stones off", heldOutCuts(ourGuesses),
                sabakiHeldOutMean);
    row("estimate + count, processor p50 (ms)", ours.cpu.p50, sabaki.cpu.p50, "%.2f");
    row("estimate + count, processor p99 (ms)", ours.cpu.p99, sabaki.cpu.p99, "%.2f");
    row("estimate + count, processor max (ms)", ours.cpu.max, sabaki.cpu.max, "%.2f");
    row("estimate + count, clock p50 (ms)", ours.wall.p50, sabaki.wall.p50, "%.2f");
    row("estimate + count, clock p99 (ms)", ours.wall.p99, sabaki.wall.p99, "%.2f");
    std::printf("%-44s %12.2f\n", "processor time, sabaki p50 / ours p50", sabaki.cpu.p50 / ours.cpu.p50);
    std::printf("\nby the level GNU Go played at: finished games with GNU Go's result; cut positions' stones off\n");
    std::set<int32_t> levels;
    for (const auto& position : set) levels.insert(position.level);
    for (const int32_t level : levels) {
        const auto [part, guesses] = OfLevel(set, ourGuesses, level);
        const Agreement a = Compare(part, guesses);
        const Agreement b = Compare(part, OfLevel(set, sabakiGuesses, level).second);
        std::printf("  level %2d: results %2d/%-2d (sabaki %2d)   cut %3d (sabaki %3d)\n", level, a.resultsMatched, a.finals,
                    b.resultsMatched, a.cutStonesOff, b.cutStonesOff);
    }
    std::printf("\nqxjboard differs from GNU Go on:");
    for (const auto& name : ours.offNames) std::printf(" %s;", name.c_str());
    std::printf("\nsabaki differs from GNU Go on:");
    for (const auto& name : sabaki.offNames) std::printf(" %s;", name.c_str());
    std::printf("\n");
    return 0;
}
