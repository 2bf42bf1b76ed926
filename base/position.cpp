#include "position.h"

#include "coords.h"

namespace qxj {

std::vector<Point> FixedHandicap(int32_t stones) {
    if (stones < 2 || stones > 9) return {};
    // In the order GTP gives them: the corners, the sides' middles, then the centre for an odd count.
    const char* const order[] = {"D4", "Q16", "D16", "Q4", "D10", "Q10", "K4", "K16"};
    const bool centre = stones >= 5 && stones % 2 == 1;
    std::vector<Point> points;
    for (int32_t i = 0; i < stones - (centre ? 1 : 0); ++i) points.push_back(*PointOfGtpVertex(order[i]));
    if (centre) points.push_back(*PointOfGtpVertex("K10"));
    return points;
}

int32_t PositionCheck(const PositionCells& cells, int32_t toMove) {
    // FNV-1a over the cells and the side to move.
    uint64_t h = 14695981039346656037ull;
    auto mix = [&h](uint8_t byte) {
        h ^= byte;
        h *= 1099511628211ull;
    };
    for (const int32_t cell : cells) mix(cell == Black || cell == White ? static_cast<uint8_t>(cell) : 0);
    mix(toMove == White ? 2 : 1);
    const auto low = static_cast<int32_t>(1 + h % 1023);
    const auto high = static_cast<int32_t>(1 + (h / 1023) % 1023);
    return high << 10 | low;
}

int32_t NewGameCheck(int32_t handicap) {
    PositionCells cells{};
    const std::vector<Point> stones = FixedHandicap(handicap);
    for (const Point p : stones) cells[CellIndex(p.x, p.y)] = Black;
    return PositionCheck(cells, stones.empty() ? Black : White);
}

}  // namespace qxj
