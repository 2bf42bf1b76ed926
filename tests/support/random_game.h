// Players for tests: seeded random games under our rules, rich in captures and ko fights (the source
// of long games for parity checks, the GNU Go oracle and the benchmarks), a random legal stone, and
// a fighting player that looks for captures.
#pragma once

#include <algorithm>
#include <array>
#include <functional>
#include <optional>
#include <random>
#include <vector>

#include "game.h"
#include "moves.h"

namespace qxj::test {

// A random legal stone for `colour` under our rules, played on `game`; a pass when none is left.
inline Point PlayRandomMove(GameData& game, std::mt19937& rng, int32_t colour) {
    std::vector<Point> empty;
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

// A random legal stone for the side to move in `game` (its own colour), or nothing when none is left;
// `game` itself is left as it was.
inline std::optional<Point> RandomLegalPoint(const GameData& game, std::mt19937& rng) {
    GameData trial = game;
    const Point point = PlayRandomMove(trial, rng, game.MyColor);
    if (point == Point{0, 0}) return std::nullopt;
    return point;
}

// A move PlayMove refused.
struct Refusal {
    Move move;
    size_t before;                 // index into played of the move that followed it
    bool atLatestCapture = false;  // a retake on the point the latest move emptied
};

struct RandomGame {
    std::vector<Move> played;      // accepted moves and passes, in order; colours alternate from Black
    std::vector<Refusal> refused;  // each tried in the position before played[before]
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
    std::vector<Point> capturePoints;

    auto attempt = [&](int32_t x, int32_t y, int32_t colour) {
        if (PlayMove(game, view, x, y, colour)) {
            result.played.push_back({x, y, colour});
            return true;
        }
        const bool retake = game.Board[x][y] == Empty && LatestCapturePoint(game) == Point{x, y};
        result.refused.push_back({{x, y, colour}, result.played.size(), retake});
        return false;
    };

    for (int n = 0; n < length; ++n) {
        const int32_t colour = (game.MovesPlayed % 2 == 0) ? Black : White;
        bool done = false;
        if (unit(rng) < passRate) {
            done = attempt(0, 0, colour);
        }
        // The latest move captured: its last capture point is the first place to try.
        const std::optional<Point> latest = LatestCapturePoint(game);
        if (!done && latest && unit(rng) < 0.7) {
            capturePoints.emplace_back(latest->x, latest->y);
            done = attempt(latest->x, latest->y, colour);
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

// Liberties of the group at (x, y).
inline int Liberties(const GameData& g, int32_t x, int32_t y) {
    const int32_t colour = g.Board[x][y];
    std::array<std::array<bool, BoardSize + 2>, BoardSize + 2> seen{};
    std::vector<Point> todo{{x, y}};
    seen[x][y] = true;
    int liberties = 0;
    while (!todo.empty()) {
        const auto [px, py] = todo.back();
        todo.pop_back();
        for (const auto& d : Directions) {
            const int32_t nx = px + d[0], ny = py + d[1];
            if (!OnBoard({nx, ny}) || seen[nx][ny]) continue;
            if (g.Board[nx][ny] == Empty) {
                seen[nx][ny] = true;
                ++liberties;
            } else if (g.Board[nx][ny] == colour) {
                seen[nx][ny] = true;
                todo.emplace_back(nx, ny);
            }
        }
    }
    return liberties;
}

// A fighting player: it takes stones when it can, else puts stones in atari, else plays next to
// the other side's stones; it avoids putting its own stones in atari. Passes when nothing is legal.
inline Point ChooseMove(const GameData& game, int32_t colour, std::mt19937& rng) {
    NullObserver none;
    const int32_t other = Opponent(colour);
    Point best{0, 0};
    long bestScore = -1'000'000;
    for (int32_t x = 1; x <= BoardSize; ++x)
        for (int32_t y = 1; y <= BoardSize; ++y) {
            if (game.Board[x][y] != Empty) continue;
            GameData after = game;
            if (!PlayMove(after, none, x, y, colour)) continue;
            long score = 1000L * (after.Hama[other] - game.Hama[other]);
            if (score == 0 && Liberties(after, x, y) == 1) score -= 500;
            for (const auto& d : Directions) {
                const int32_t nx = x + d[0], ny = y + d[1];
                if (!OnBoard({nx, ny}) || after.Board[nx][ny] != other) continue;
                score += Liberties(after, nx, ny) == 1 ? 100 : 10;
            }
            score += static_cast<long>(rng() % 10);
            if (score > bestScore) bestScore = score, best = {x, y};
        }
    return best;
}

}  // namespace qxj::test
