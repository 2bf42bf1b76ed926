// The estimate of an unfinished game against GNU Go's estimate_score, in the same run: the stored
// set's games cut 30 moves before their end (bench/game/data), each estimated by both. Prints how
// often the two are within 10 points, the time of each per position, and, for comparison, the
// count made as if both had passed there (what qxjscore printed for an unfinished game before).
//   bench_estimate [--list] [DATA_DIR]    (default bench/game/data)
//       --list prints a line per position: ours, GNU Go's estimate, the old count, the final score.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "estimate.h"
#include "gnugo.h"
#include "score_set.h"

using namespace qxj;
using namespace qxj::test;

namespace {

// "W+33.3 (upper bound: ...)", "B+2", "0": Black's margin.
double Margin(const std::string& text) {
    // The length test comes first, so the indexing below stays inside the text; "0", an empty
    // reply or one with no colour and plus sign counts as an even game. atof stops at the first
    // character that is not part of the number, so "W+33.3 (upper bound: ...)" gives -33.3.
    if (text.size() < 3 || (text[0] != 'B' && text[0] != 'W') || text[1] != '+') return 0;
    const double v = std::atof(text.c_str() + 2);
    return text[0] == 'B' ? v : -v;
}

// Same sign as the text form, positive when Black leads, so margins from either source can be
// subtracted directly.
double Margin(const Count& count) { return count.total[Black] - count.total[White]; }

double WallMs(std::chrono::steady_clock::time_point since) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - since).count();
}

// One cut position with its margins in points and its times. The figures are all double so that
// the summaries in main can pick a column through a pointer to member.
struct Row {
    std::string name;
    bool heldOut = false;
    double ours = 0, gnugo = 0, old = 0, final = 0;
    double cpuMs = 0, wallMs = 0, gnugoMs = 0;
};

}  // namespace

int main(int argc, char** argv) {
    int arg = 1;
    // The increment runs only once the flag has matched; it makes arg 2, which is non-zero, so
    // list becomes true and the folder is then looked for after the flag.
    const bool list = argc > arg && std::string(argv[arg]) == "--list" && ++arg;
    const std::string dir = argc > arg ? argv[arg] : ScoreSetDir;
    const auto set = LoadScoreSet(dir);
    if (set.empty()) {
        std::fprintf(stderr, "no positions in %s\n", dir.c_str());
        return 1;
    }
    GtpClient gnugo;
    std::vector<Row> rows;
    for (const ScorePosition& position : set) {
        // Finished positions get no row of their own; they only supply the final score of their
        // game.
        if (position.final) continue;
        Row row;
        row.name = position.name;
        row.heldOut = HeldOut(position.name);
        // Entries of one game share the first four characters of their names, which ties the cut
        // position to its finished one.
        for (const ScorePosition& end : set)
            if (end.final && end.name.substr(0, 4) == position.name.substr(0, 4)) row.final = Margin(end.score);
        // The processor reading encloses the clock reading, and only EstimateGame lies between
        // them; the old count is made after both have stopped.
        const double cpu = ThreadCpuMs();
        auto start = std::chrono::steady_clock::now();
        const Estimate estimate = EstimateGame(position.game);
        row.wallMs = WallMs(start);
        row.cpuMs = ThreadCpuMs() - cpu;
        row.ours = Margin(estimate.count);
        const DeadMarks dead = FindDeadStones(position.game.Board, position.toMove);
        row.old = Margin(CountPosition(position.game.Board, position.game.Hama, dead, Counting::Territory,
                                       HistoryOf(position.game).komi));
        // loadsgf stops before the move it is given.
        gnugo.Ask("loadsgf " + position.file + " " + std::to_string(position.moves + 1));
        // The clock starts again after loadsgf has been answered, so loading the game is left out
        // of GNU Go's time.
        start = std::chrono::steady_clock::now();
        row.gnugo = Margin(gnugo.Ask("estimate_score"));
        row.gnugoMs = WallMs(start);
        rows.push_back(row);
        if (list)
            std::printf("%-10s ours %+7.1f  gnugo %+7.1f  old count %+7.1f  final %+7.1f%s\n", row.name.c_str(), row.ours,
                        row.gnugo, row.old, row.final, std::fabs(row.ours - row.gnugo) > 10 ? "   (off)" : "");
    }
    // Counts the rows whose two chosen columns lie at most 10 points apart: +12.5 against +3.0 is
    // 9.5 and counts, and so does exactly 10, in step with the "(off)" mark of the list.
    const auto within = [&](double Row::*a, double Row::*b, bool heldOutOnly) {
        int32_t near = 0, all = 0;
        for (const Row& r : rows) {
            if (heldOutOnly && !r.heldOut) continue;
            ++all;
            near += std::fabs(r.*a - r.*b) <= 10;
        }
        return std::to_string(near) + " of " + std::to_string(all);
    };
    // Distances are taken without sign, so that errors towards Black and towards White do not
    // cancel: +5 against -7 adds 12.
    const auto meanOff = [&](double Row::*a, double Row::*b) {
        double sum = 0;
        for (const Row& r : rows) sum += std::fabs(r.*a - r.*b);
        return sum / static_cast<double>(rows.size());
    };
    const auto times = [&](double Row::*t) {
        std::vector<double> ms;
        for (const Row& r : rows) ms.push_back(r.*t);
        return Percentiles(ms);
    };
    std::printf("%zu positions cut 30 moves before the end of a game\n\n", rows.size());
    std::printf("%-52s %12s %12s\n", "", "estimate", "old count");
    // The strings made by within live until the end of the whole printf statement, so their c_str
    // pointers are still valid while it prints.
    std::printf("%-52s %12s %12s\n", "within 10 points of GNU Go's estimate_score", within(&Row::ours, &Row::gnugo, false).c_str(),
                within(&Row::old, &Row::gnugo, false).c_str());
    std::printf("%-52s %12s %12s\n", "the same, held-out games (g200 on)", within(&Row::ours, &Row::gnugo, true).c_str(),
                within(&Row::old, &Row::gnugo, true).c_str());
    std::printf("%-52s %12.1f %12.1f\n", "mean distance from GNU Go's estimate (points)", meanOff(&Row::ours, &Row::gnugo),
                meanOff(&Row::old, &Row::gnugo));
    std::printf("%-52s %12s %12s\n", "within 10 points of the game's final score", within(&Row::ours, &Row::final, false).c_str(),
                within(&Row::old, &Row::final, false).c_str());
    std::printf("%-52s %12s\n", "GNU Go's estimate within 10 of its final score", within(&Row::gnugo, &Row::final, false).c_str());
    const auto cpu = times(&Row::cpuMs), wall = times(&Row::wallMs), theirs = times(&Row::gnugoMs);
    std::printf("\ntime per position (ms)            p50      p99      max\n");
    std::printf("  estimate, processor        %8.2f %8.2f %8.2f\n", cpu.p50, cpu.p99, cpu.max);
    std::printf("  estimate, clock            %8.2f %8.2f %8.2f\n", wall.p50, wall.p99, wall.max);
    std::printf("  GNU Go estimate_score,     %8.2f %8.2f %8.2f   (clock, over GTP)\n", theirs.p50, theirs.p99, theirs.max);
    return 0;
}
