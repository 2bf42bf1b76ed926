/*
 * Scores a finished board. ToggleDeadGroup flips the dead mark on one connected group;
 * CountPosition takes those marks, lifts the dead stones off a copy of the board, gives each empty
 * region to its one bordering colour and adds up the totals; Count::Result turns them into text.
 * The caller's board stays unchanged, and both searches are flood fills on a stack of points.
 */
#include "score.h"

#include <cstdio>
#include <vector>

namespace qxj {

DeadMarks FindDeadStones(const Cells&, int32_t) { return {}; }

void ToggleDeadGroup(const Cells& board, DeadMarks& dead, Point p) {
    if (!OnBoard(p) || board[p.x][p.y] == Empty) return;
    const int32_t colour = board[p.x][p.y];
    // The chosen stone's own mark decides for the whole group, so a partly marked group ends up
    // uniform.
    const bool mark = !dead[p.x][p.y];
    std::vector<Point> todo{p};
    std::array<std::array<bool, BoardSize + 1>, BoardSize + 1> seen{};
    // Marked when pushed, not when popped, so no point enters the stack twice.
    seen[p.x][p.y] = true;
    while (!todo.empty()) {
        const Point q = todo.back();
        todo.pop_back();
        dead[q.x][q.y] = mark;
        for (const auto& d : Directions) {
            const Point n{q.x + d[0], q.y + d[1]};
            if (OnBoard(n) && !seen[n.x][n.y] && board[n.x][n.y] == colour) {
                seen[n.x][n.y] = true;
                todo.push_back(n);
            }
        }
    }
}

Count CountPosition(const Cells& board, const std::array<int32_t, 3>& hama, const DeadMarks& dead,
                    Counting counting, double komi) {
    Count count;
    count.komi = komi;
    count.counting = counting;
    // Prisoners are credited to the side that gains them, so the counts in hama cross over: Black
    // gets hama[White].
    count.prisoners = {0, hama[White], hama[Black]};
    // The board as counted: dead stones off.
    Cells cells = board;
    for (int32_t x = 1; x <= BoardSize; ++x)
        for (int32_t y = 1; y <= BoardSize; ++y)
            if (cells[x][y] != Empty && dead[x][y]) {
                // Emptying the point lets it join the region around it: under territory counting,
                // a dead white stone inside Black's area gives Black one prisoner and one point of
                // territory.
                ++count.prisoners[Opponent(cells[x][y])];
                cells[x][y] = Empty;
            } else if (cells[x][y] != Empty) {
                ++count.stones[cells[x][y]];
            }
    // Each empty region belongs to the one colour that borders it, if only one does.
    std::array<std::array<bool, BoardSize + 1>, BoardSize + 1> seen{};
    for (int32_t x = 1; x <= BoardSize; ++x)
        for (int32_t y = 1; y <= BoardSize; ++y) {
            if (cells[x][y] != Empty || seen[x][y]) continue;
            std::vector<Point> region, todo{{x, y}};
            seen[x][y] = true;
            int32_t borders = 0;  // bit 1 Black, bit 2 White
            while (!todo.empty()) {
                const Point q = todo.back();
                todo.pop_back();
                region.push_back(q);
                for (const auto& d : Directions) {
                    const Point n{q.x + d[0], q.y + d[1]};
                    if (!OnBoard(n)) continue;
                    if (cells[n.x][n.y] != Empty) borders |= cells[n.x][n.y];
                    else if (!seen[n.x][n.y]) {
                        seen[n.x][n.y] = true;
                        todo.push_back(n);
                    }
                }
            }
            // A region touching both colours has borders 1 | 2 = 3, and one on a board without
            // stones has 0; neither is counted.
            if (borders != Black && borders != White) continue;
            for (const Point q : region) count.owner[q.x][q.y] = borders;
            count.territory[borders] += static_cast<int32_t>(region.size());
        }
    for (const int32_t c : {Black, White}) {
        count.total[c] = count.territory[c] +
                         (counting == Counting::Territory ? count.prisoners[c] : count.stones[c]);
    }
    count.total[White] += komi;
    return count;
}

std::string Count::Result() const {
    // Komi is already in White's total: 40 against 35 + 5.5 gives -0.5, written "W+0.5".
    const double margin = total[Black] - total[White];
    if (margin == 0) return "Draw";
    char text[32];
    std::snprintf(text, sizeof text, "%s+%g", margin > 0 ? "B" : "W", margin > 0 ? margin : -margin);
    return text;
}

}  // namespace qxj
