#include "game.h"

#include <algorithm>

#include "groups.h"
#include "terms.h"

namespace qxj {
namespace {

// A stone move appends its x, y, -1 and two entries for each of at most four captured groups.
constexpr size_t MaxEntriesPerMove = 3 + 2 * 4;

void Append(GameData& game, int32_t value) {
    ++game.RecordLength;
    if (game.RecordLength >= static_cast<int32_t>(game.MoveRecord.size()))
        game.MoveRecord.resize(game.MoveRecord.size() * 2);
    game.MoveRecord[game.RecordLength] = value;
}

// The history's side of an accepted move. The first move says who moved first.
void Remember(GameData& game, Point p, int32_t colour) {
    GameHistory& history = game.History;
    if (history.moves.empty()) history.firstToMove = colour == DefaultFirstToMove(history.handicap) ? 0 : colour;
    history.moves.push_back({p, colour});
}

// Number of neighbours of (x, y) that lie off the board or hold `value`.
int32_t BlockedNeighbours(const GameData& game, int32_t x, int32_t y, int32_t value) {
    int32_t count = 0;
    for (const auto& d : Directions) {
        const int32_t nx = x + d[0], ny = y + d[1];
        if (!OnBoard({nx, ny}) || game.Board[nx][ny] == value) ++count;
    }
    return count;
}

// Puts marked stones back without telling the view: used where nothing on screen changed.
void UnmarkSilently(GameData& game, int32_t x, int32_t y, int32_t colour) {
    if (!OnBoard({x, y}) || game.Board[x][y] != -colour) return;
    game.Board[x][y] = colour;
    for (const auto& d : Directions) UnmarkSilently(game, x + d[0], y + d[1], colour);
}

// Index of the last entry that may be read: RecordLength, kept within the vector.
int32_t LastEntry(const GameData& game) {
    return std::min<int32_t>(game.RecordLength, static_cast<int32_t>(game.MoveRecord.size()) - 1);
}

}  // namespace

std::optional<RecordedMove> LastMove(const GameData& game) {
    // The first move's end marker stands at entry 3 at the earliest.
    const int32_t end = LastEntry(game);
    if (end < 3 || game.MoveRecord[end] != -1) return std::nullopt;
    // The record's last move is the history's last, when the two are kept together.
    const int32_t colour = !game.History.moves.empty() ? game.History.moves.back().colour : end % 2 == 1 ? Black : White;
    RecordedMove move{game.MoveRecord[end - 2], game.MoveRecord[end - 1], colour, {}};
    for (int32_t k = end - 3; k >= 2 && game.MoveRecord[k] != -1; k -= 2)
        move.captures.insert(move.captures.begin(), {game.MoveRecord[k - 1], game.MoveRecord[k]});
    return move;
}

std::vector<RecordedMove> RecordedMoves(const GameData& game) {
    std::vector<RecordedMove> moves;
    const int32_t last = LastEntry(game);
    int32_t start = 1;  // the first entry after the previous end marker
    for (int32_t k = 3; k <= last; ++k) {
        if (game.MoveRecord[k] != -1) continue;
        const size_t n = moves.size();
        const int32_t colour = n < game.History.moves.size() ? game.History.moves[n].colour : k % 2 == 1 ? Black : White;
        RecordedMove move{game.MoveRecord[k - 2], game.MoveRecord[k - 1], colour, {}};
        for (int32_t c = start; c + 1 < k - 2; c += 2) move.captures.push_back({game.MoveRecord[c], game.MoveRecord[c + 1]});
        moves.push_back(std::move(move));
        start = k + 1;
    }
    return moves;
}

std::optional<Point> LatestCapturePoint(const GameData& game) {
    const int32_t len = LastEntry(game);
    if (len < 5 || game.MoveRecord[len - 3] == -1) return std::nullopt;
    return Point{game.MoveRecord[len - 4], game.MoveRecord[len - 3]};
}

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
    game.History = {};
    game.GameState = Idle;
}

void BeginGame(GameData& game, const GameHistory& history) {
    ResetGame(game);
    game.History = history;
    game.History.moves.clear();
    game.History.setup.clear();
    for (const SetupStone& s : history.setup)
        if (OnBoard(s.point) && (s.colour == Black || s.colour == White)) game.Board[s.point.x][s.point.y] = s.colour;
    // As the record reader finds them: column by column, a point once.
    for (int32_t x = 1; x <= BoardSize; ++x)
        for (int32_t y = 1; y <= BoardSize; ++y)
            if (game.Board[x][y] != Empty) game.History.setup.push_back({{x, y}, game.Board[x][y]});
}

void TakeGameFrom(GameData& game, const GameData& from) {
    game.Board = from.Board;
    game.MoveRecord = from.MoveRecord;
    game.RecordLength = from.RecordLength;
    game.MovesPlayed = from.MovesPlayed;
    game.PassCount = from.PassCount;
    game.History = from.History;
    game.Hama = from.Hama;
    game.UsedTime = {};
}

namespace {

// The stones of a new game with `handicap`, column by column as BeginGame keeps them.
std::vector<SetupStone> HandicapStones(int32_t handicap) {
    std::vector<SetupStone> stones;
    for (const Point p : FixedHandicap(handicap)) stones.push_back({p, Black});
    std::sort(stones.begin(), stones.end(), ColumnOrder{});
    return stones;
}

}  // namespace

void PlaceHandicap(GameData& game, int32_t stones) {
    const int32_t handicap = stones >= 2 && stones <= 9 ? stones : 0;
    GameHistory history;
    history.handicap = handicap;
    history.setup = HandicapStones(handicap);
    const double komi = game.History.komi;
    history.komi = komi == UsualKomi(game.History.handicap) ? UsualKomi(handicap) : komi;
    BeginGame(game, history);
}

bool IsContinued(const GameHistory& history) {
    if (!history.moves.empty()) return true;
    if (history.firstToMove != 0 && history.firstToMove != DefaultFirstToMove(history.handicap)) return true;
    std::vector<SetupStone> setup = history.setup;
    std::sort(setup.begin(), setup.end(), ColumnOrder{});
    return setup != HandicapStones(history.handicap);
}

PositionCells PositionOf(const GameData& game) {
    PositionCells cells{};
    for (int32_t x = 1; x <= BoardSize; ++x)
        for (int32_t y = 1; y <= BoardSize; ++y) cells[CellIndex(x, y)] = game.Board[x][y];
    return cells;
}

bool AcceptMove(GameData& game, BoardObserver& view, Point p, int32_t colour, MoveUndo* undo) {
    if (!PlayMove(game, view, p, colour, undo)) return false;
    ++game.MovesPlayed;
    game.PassCount = PassesInARow(game.History);
    return true;
}

bool GroupIsDead(GameData& game, int32_t x, int32_t y, int32_t colour) {
    if (!OnBoard({x, y})) return true;
    const int32_t v = game.Board[x][y];
    if (v == Opponent(colour)) return true;
    if (v < 0) return true;
    if (v != colour) return false;
    game.Board[x][y] = -colour;
    for (const auto& d : Directions)
        if (!GroupIsDead(game, x + d[0], y + d[1], colour)) return false;
    return true;
}

void ReplaceGroup(GameData& game, BoardObserver& view, int32_t x, int32_t y, int32_t from, int32_t to,
                  std::vector<Point>* emptied) {
    if (!OnBoard({x, y})) return;
    if (game.Board[x][y] != from) return;
    game.Board[x][y] = to;
    view.DrawPoint(x, y);
    if (to == Empty) {
        ++game.Hama[-from];
        if (emptied) emptied->push_back({x, y});
    }
    for (const auto& d : Directions) ReplaceGroup(game, view, x + d[0], y + d[1], from, to, emptied);
}

bool PlayMove(GameData& game, BoardObserver& view, Point p, int32_t colour, MoveUndo* undo) {
    if (!IsMovePoint(p) || (colour != Black && colour != White)) return false;
    const auto [x, y] = p;
    const int32_t opp = Opponent(colour);
    // The move counter as well as the record: a record that was never reset (entry 0 not yet -1)
    // is not read before its start.
    const std::optional<RecordedMove> previous = game.MovesPlayed > 0 ? LastMove(game) : std::nullopt;
    const bool hasPrevious = previous.has_value();
    const int32_t px = hasPrevious ? previous->x : 0, py = hasPrevious ? previous->y : 0;
    // What the record holds before the move: kept now, handed over only once the move is accepted,
    // so that a refused move leaves `undo` as it was.
    MoveUndo before;
    if (undo) {
        before = {p,  colour, {}, std::nullopt, game.RecordLength, {}, game.MoveRecord.size(), game.History.moves.size(),
                  game.MovesPlayed, game.PassCount, game.History.firstToMove};
        if (hasPrevious) before.previous = previous->point();
        const size_t from = static_cast<size_t>(game.RecordLength) + 1;
        const size_t to = std::min(game.MoveRecord.size(), from + MaxEntriesPerMove);
        if (from < to) before.overwritten.assign(game.MoveRecord.begin() + from, game.MoveRecord.begin() + to);
    }

    if (p.IsPass()) {
        if (hasPrevious) view.DrawPoint(px, py);
        if (undo) *undo = std::move(before);
        Append(game, 0);
        Append(game, 0);
        Append(game, -1);
        Remember(game, p, colour);
        return true;
    }

    if (game.Board[x][y] != Empty) return false;
    game.Board[x][y] = colour;

    // Ko: the latest move captured (a capture point, not a -1, precedes its x and y) and its last
    // capture point is here. A count of 8 means a single stone retaking a single stone at once.
    const std::optional<Point> retake = hasPrevious ? LatestCapturePoint(game) : std::nullopt;
    if (retake == p) {
        const int32_t count = BlockedNeighbours(game, x, y, opp) + BlockedNeighbours(game, px, py, colour);
        if (count == 8) {
            game.Board[x][y] = Empty;
            return false;
        }
    }

    int32_t captured = 0;
    for (const auto& d : Directions) {
        const int32_t nx = x + d[0], ny = y + d[1];
        if (!OnBoard({nx, ny}) || game.Board[nx][ny] != opp) continue;
        if (GroupIsDead(game, nx, ny, opp)) {
            Append(game, nx);
            Append(game, ny);
            ++captured;
            ReplaceGroup(game, view, nx, ny, -opp, Empty, undo ? &before.captured : nullptr);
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
    Remember(game, p, colour);
    view.DrawLastMove(x, y);
    if (undo) *undo = std::move(before);
    return true;
}

void TakeBack(GameData& game, BoardObserver& view, const MoveUndo& undo) {
    if (undo.colour != Black && undo.colour != White) return;
    std::vector<Point> changed = undo.captured;
    if (!undo.point.IsPass()) {
        game.Board[undo.point.x][undo.point.y] = Empty;
        changed.push_back(undo.point);
    }
    for (const Point q : undo.captured) game.Board[q.x][q.y] = Opponent(undo.colour);
    game.Hama[Opponent(undo.colour)] -= static_cast<int32_t>(undo.captured.size());
    game.RecordLength = undo.recordLength;
    game.MoveRecord.resize(undo.recordSize);
    std::copy(undo.overwritten.begin(), undo.overwritten.end(), game.MoveRecord.begin() + undo.recordLength + 1);
    if (game.History.moves.size() > undo.historySize) game.History.moves.resize(undo.historySize);
    game.History.firstToMove = undo.firstToMove;
    game.MovesPlayed = undo.movesPlayed;
    game.PassCount = undo.passCount;
    std::sort(changed.begin(), changed.end(), ColumnOrder{});
    for (const Point q : changed) view.DrawPoint(q.x, q.y);
    // The move took the marker off the stone before it; a pass had none.
    if (undo.previous && !undo.previous->IsPass()) view.DrawLastMove(undo.previous->x, undo.previous->y);
}

}  // namespace qxj
