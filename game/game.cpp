#include "game.h"

namespace qxj {
namespace {

constexpr bool OnBoard(int32_t x, int32_t y) {
    return x >= 1 && x <= BoardSize && y >= 1 && y <= BoardSize;
}

void Append(GameData& game, int32_t value) {
    ++game.RecordLength;
    if (game.RecordLength >= static_cast<int32_t>(game.MoveRecord.size()))
        game.MoveRecord.resize(game.MoveRecord.size() * 2);
    game.MoveRecord[game.RecordLength] = value;
}

// Number of neighbours of (x, y) that lie off the board or hold `value`.
int32_t BlockedNeighbours(const GameData& game, int32_t x, int32_t y, int32_t value) {
    int32_t count = 0;
    for (const auto& d : Directions) {
        const int32_t nx = x + d[0], ny = y + d[1];
        if (!OnBoard(nx, ny) || game.Board[nx][ny] == value) ++count;
    }
    return count;
}

// Puts marked stones back without telling the view: used where nothing on screen changed.
void UnmarkSilently(GameData& game, int32_t x, int32_t y, int32_t colour) {
    if (!OnBoard(x, y) || game.Board[x][y] != -colour) return;
    game.Board[x][y] = colour;
    for (const auto& d : Directions) UnmarkSilently(game, x + d[0], y + d[1], colour);
}

}  // namespace

void ResetGame(GameData& game) {
    for (int32_t x = 1; x <= BoardSize; ++x)
        for (int32_t y = 1; y <= BoardSize; ++y) game.Board[x][y] = Empty;
    game.RecordLength = 0;
    game.MoveRecord[0] = -1;
    game.Hama[Black] = 0;
    game.Hama[White] = 0;
    game.UsedTime[Black] = 0.0;
    game.UsedTime[White] = 0.0;
    game.MovesPlayed = 0;
    game.PassCount = 0;
    game.GameState = Idle;
}

bool GroupIsDead(GameData& game, int32_t x, int32_t y, int32_t colour) {
    if (!OnBoard(x, y)) return true;
    const int32_t v = game.Board[x][y];
    if (v == 3 - colour) return true;
    if (v < 0) return true;
    if (v != colour) return false;
    game.Board[x][y] = -colour;
    for (const auto& d : Directions)
        if (!GroupIsDead(game, x + d[0], y + d[1], colour)) return false;
    return true;
}

void ReplaceGroup(GameData& game, BoardObserver& view, int32_t x, int32_t y, int32_t from, int32_t to) {
    if (!OnBoard(x, y)) return;
    if (game.Board[x][y] != from) return;
    game.Board[x][y] = to;
    view.DrawPoint(x, y);
    if (to == Empty) ++game.Hama[-from];
    for (const auto& d : Directions) ReplaceGroup(game, view, x + d[0], y + d[1], from, to);
}

bool PlayMove(GameData& game, BoardObserver& view, int32_t x, int32_t y, int32_t colour) {
    if (!IsMovePoint(x, y) || (colour != Black && colour != White)) return false;
    const int32_t opp = 3 - colour;
    // The record holds at least one move exactly when it reaches index 3; checking the length too
    // keeps a record that was never reset (entry 0 not yet -1) from being read before its start.
    const bool hasPrevious = game.MovesPlayed > 0 && game.RecordLength >= 3;
    int32_t px = 0, py = 0;
    if (hasPrevious) {
        px = game.MoveRecord[game.RecordLength - 2];
        py = game.MoveRecord[game.RecordLength - 1];
    }

    if (x == 0 && y == 0) {
        if (hasPrevious) view.DrawPoint(px, py);
        Append(game, 0);
        Append(game, 0);
        Append(game, -1);
        return true;
    }

    if (game.Board[x][y] != Empty) return false;
    game.Board[x][y] = colour;

    // Ko: the latest move captured (a capture point, not a -1, precedes its x and y) and its last
    // capture point is here. A count of 8 means a single stone retaking a single stone at once.
    const int32_t len = game.RecordLength;
    if (hasPrevious && len >= 5 && game.MoveRecord[len - 3] != -1 && game.MoveRecord[len - 4] == x &&
        game.MoveRecord[len - 3] == y) {
        const int32_t count = BlockedNeighbours(game, x, y, opp) + BlockedNeighbours(game, px, py, colour);
        if (count == 8) {
            game.Board[x][y] = Empty;
            return false;
        }
    }

    int32_t captured = 0;
    for (const auto& d : Directions) {
        const int32_t nx = x + d[0], ny = y + d[1];
        if (!OnBoard(nx, ny) || game.Board[nx][ny] != opp) continue;
        if (GroupIsDead(game, nx, ny, opp)) {
            Append(game, nx);
            Append(game, ny);
            ++captured;
            ReplaceGroup(game, view, nx, ny, -opp, Empty);
        } else {
            ReplaceGroup(game, view, nx, ny, -opp, opp);
        }
    }

    if (captured == 0) {
        if (GroupIsDead(game, x, y, colour)) {
            UnmarkSilently(game, x, y, colour);
            game.Board[x][y] = Empty;
            return false;
        }
        ReplaceGroup(game, view, x, y, -colour, colour);
    }

    if (hasPrevious) view.DrawPoint(px, py);
    Append(game, x);
    Append(game, y);
    Append(game, -1);
    view.DrawLastMove(x, y);
    return true;
}

}  // namespace qxj
