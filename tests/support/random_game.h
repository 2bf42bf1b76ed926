// Seeded random games under our rules, rich in captures and ko fights: the source of long games
// for parity checks, the GNU Go oracle and the benchmarks.
#pragma once

#include <algorithm>
#include <functional>
#include <random>
#include <vector>

#include "game.h"

namespace qxj::test {

// A random legal stone for `colour` under our rules, played on `game`; a pass when none is left.
inline std::pair<int32_t, int32_t> PlayRandomMove(GameData& game, std::mt19937& rng, int32_t colour) {
    std::vector<std::pair<int32_t, int32_t>> empty;
    for (int32_t x = 1; x <= BoardSize; ++x)
        for (int32_t y = 1; y <= BoardSize; ++y)
            if (game.Board[x][y] == Empty) empty.emplace_back(x, y);
    std::shuffle(empty.begin(), empty.end(), rng);
    NullObserver view;
    for (auto [x, y] : empty)
        if (PlayMove(game, view, x, y, colour)) return {x, y};
    PlayMove(game, view, 0, 0, colour);
    return {0, 0};
}

struct Move {
    int32_t x, y, colour;
    bool atLatestCapture = false;  // a refused retake on the point the latest move emptied
};

struct RandomGame {
    std::vector<Move> played;   // accepted moves and passes, in order; colours alternate from Black
    std::vector<Move> refused;  // moves PlayMove refused, each tried in the position before played[i]
    std::vector<size_t> refusedAt;  // index into played of the move that followed each refusal
};

// Plays `length` moves and passes, alternating colours from Black, on a freshly reset game.
// After a single-stone capture the opponent tries the retake at once most of the time (refused as
// ko when it is one), and comes back to old capture points later.
inline RandomGame PlayRandomGame(GameData& game, BoardObserver& view, uint32_t seed, int length,
                                 double passRate = 0.02) {
    std::mt19937 rng(seed);
    std::uniform_int_distribution<int32_t> coord(1, BoardSize);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    RandomGame result;
    ResetGame(game);
    std::vector<std::pair<int32_t, int32_t>> capturePoints;

    auto attempt = [&](int32_t x, int32_t y, int32_t colour) {
        if (PlayMove(game, view, x, y, colour)) {
            result.played.push_back({x, y, colour});
            ++game.MovesPlayed;
            return true;
        }
        const int32_t n = game.RecordLength;
        const bool retake = game.Board[x][y] == Empty && n >= 5 && game.MoveRecord[n - 3] != -1 &&
                            game.MoveRecord[n - 4] == x && game.MoveRecord[n - 3] == y;
        result.refused.push_back({x, y, colour, retake});
        result.refusedAt.push_back(result.played.size());
        return false;
    };

    for (int n = 0; n < length; ++n) {
        const int32_t colour = (game.MovesPlayed % 2 == 0) ? Black : White;
        const int32_t len = game.RecordLength;
        bool done = false;
        if (unit(rng) < passRate) {
            done = attempt(0, 0, colour);
        }
        // The latest move captured: its last capture point is the first place to try.
        if (!done && len >= 5 && game.MoveRecord[len - 3] != -1 && unit(rng) < 0.7) {
            const int32_t cx = game.MoveRecord[len - 4], cy = game.MoveRecord[len - 3];
            capturePoints.emplace_back(cx, cy);
            done = attempt(cx, cy, colour);
        }
        if (!done && !capturePoints.empty() && unit(rng) < 0.2) {
            const auto [cx, cy] = capturePoints[rng() % capturePoints.size()];
            done = game.Board[cx][cy] == Empty && attempt(cx, cy, colour);
        }
        for (int tries = 0; !done && tries < 60; ++tries) {
            const int32_t x = coord(rng), y = coord(rng);
            if (game.Board[x][y] != Empty) {
                if (tries == 0) attempt(x, y, colour);  // an occupied point now and then
                continue;
            }
            done = attempt(x, y, colour);
        }
        if (!done) attempt(0, 0, colour);
    }
    return result;
}

}  // namespace qxj::test
