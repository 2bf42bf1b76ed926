#include "game.h"

#include <algorithm>

#include "groups.h"
#include "terms.h"

namespace qxj {

// The one place that writes what is derived from the game's line: the record, its length, the two
// counters and the current node. Everything else reads them.
struct LineKeeper {
    // The line goes on to `child`, a child of the current node.
    static void Down(GameData& game, NodeId child) {
        const TreeNode& node = game.Tree[child];
        game.Current.value_ = child;
        if (!node.move) return;
        // [capture points...] x y -1, at most four groups.
        int32_t entries[11];
        size_t n = 0;
        const std::span<const Point> captured = game.Tree.Captured(child);
        for (int32_t g = 0; g < node.captureGroups && g < 4; ++g) {
            entries[n++] = captured[static_cast<size_t>(g)].x;
            entries[n++] = captured[static_cast<size_t>(g)].y;
        }
        entries[n++] = node.move->point.x;
        entries[n++] = node.move->point.y;
        entries[n++] = -1;
        Append(game, entries, n);
        ++game.MovesPlayed.value_;
        game.PassCount.value_ = node.move->point.IsPass() ? game.PassCount + 1 : 0;
    }

    // The line is cut back to `end`, which lies on it.
    static void Up(GameData& game, NodeId end) {
        const GameTree& tree = game.Tree;
        auto& under = game.Underneath;
        size_t length = under.held.size();
        for (NodeId n = game.Current; n != end; n = tree[n].parent) {
            if (!tree[n].move) continue;
            length -= static_cast<size_t>(3 + 2 * tree[n].captureGroups);
            --game.MovesPlayed.value_;
        }
        for (size_t k = under.held.size(); k > length; --k)
            if (k < game.MoveRecord.size()) game.MoveRecord[k] = under.held[k - 1];
        under.held.resize(length);
        size_t size = 0;
        while (!under.grown.empty() && under.grown.back().first > static_cast<int32_t>(length)) {
            size = under.grown.back().second;
            under.grown.pop_back();
        }
        if (size != 0) game.MoveRecord.resize(size);
        game.RecordLength = static_cast<int32_t>(length);
        game.Current.value_ = end;
        int32_t passes = 0;
        for (NodeId n = end; n != NoNode; n = tree[n].parent) {
            if (!tree[n].move) continue;
            if (!tree[n].move->point.IsPass()) break;
            ++passes;
        }
        game.PassCount.value_ = passes;
    }

    static void Clear(GameData& game) {
        game.Current.value_ = RootNode;
        game.MovesPlayed.value_ = 0;
        game.PassCount.value_ = 0;
        game.RecordLength = 0;
        game.Underneath.held.clear();
        game.Underneath.grown.clear();
    }

private:
    // Writes `count` entries after the line's end, keeping what each held; a full record grows.
    static void Append(GameData& game, const int32_t* values, size_t count) {
        auto& under = game.Underneath;
        size_t k = under.held.size();
        under.held.resize(k + count);
        for (size_t i = 0; i < count; ++i) {
            ++k;
            if (k >= game.MoveRecord.size()) {
                under.grown.emplace_back(static_cast<int32_t>(k), game.MoveRecord.size());
                game.MoveRecord.resize(std::max<size_t>(game.MoveRecord.size() * 2, k + 1));
            }
            under.held[k - 1] = game.MoveRecord[k];
            game.MoveRecord[k] = values[i];
        }
        game.RecordLength = static_cast<int32_t>(k);
    }
};

namespace {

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

// The nearest node from `id` up that holds a move, or none.
NodeId LatestMoveNode(const GameTree& tree, NodeId id) {
    while (id != NoNode && !tree[id].move) id = tree[id].parent;
    return id;
}

}  // namespace

std::optional<PlayedMove> LatestMove(const GameData& game) {
    const NodeId n = LatestMoveNode(game.Tree, game.Current);
    if (n == NoNode) return std::nullopt;
    return game.Tree[n].move;
}

int32_t SideToMove(const GameData& game) {
    if (const auto last = LatestMove(game)) return Opponent(last->colour);
    const GameInfo& info = game.Tree.info;
    return info.firstToMove != 0 ? info.firstToMove : DefaultFirstToMove(info.handicap);
}

std::optional<RecordedMove> LastMove(const GameData& game) {
    // The first move's end marker stands at entry 3 at the earliest.
    const int32_t end = LastEntry(game);
    if (end < 3 || game.MoveRecord[end] != -1) return std::nullopt;
    // The record's last move is the line's last, when the two are kept together.
    const std::optional<PlayedMove> latest = LatestMove(game);
    const int32_t colour = latest ? latest->colour : end % 2 == 1 ? Black : White;
    RecordedMove move{game.MoveRecord[end - 2], game.MoveRecord[end - 1], colour, {}};
    for (int32_t k = end - 3; k >= 2 && game.MoveRecord[k] != -1; k -= 2)
        move.captures.insert(move.captures.begin(), {game.MoveRecord[k - 1], game.MoveRecord[k]});
    return move;
}

std::vector<RecordedMove> RecordedMoves(const GameData& game) {
    std::vector<RecordedMove> moves;
    const std::vector<PlayedMove> line = HistoryOf(game).moves;
    const int32_t last = LastEntry(game);
    int32_t start = 1;  // the first entry after the previous end marker
    for (int32_t k = 3; k <= last; ++k) {
        if (game.MoveRecord[k] != -1) continue;
        const size_t n = moves.size();
        const int32_t colour = n < line.size() ? line[n].colour : k % 2 == 1 ? Black : White;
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
    game.MoveRecord[0] = -1;
    game.Hama[Black] = 0;
    game.Hama[White] = 0;
    game.UsedTime[Black] = 0.0;
    game.UsedTime[White] = 0.0;
    game.Tree.Clear();
    LineKeeper::Clear(game);
    game.GameState = Idle;
}

void BeginGame(GameData& game, const GameHistory& history) {
    ResetGame(game);
    GameInfo& info = game.Tree.info;
    info.komi = history.komi;
    info.handicap = history.handicap;
    info.firstToMove = history.firstToMove;
    for (const SetupStone& s : history.setup)
        if (OnBoard(s.point) && (s.colour == Black || s.colour == White)) game.Board[s.point.x][s.point.y] = s.colour;
    // As the record reader finds them: column by column, a point once.
    std::vector<SetupStone>& setup = game.Tree.Notes(RootNode).setup;
    for (int32_t x = 1; x <= BoardSize; ++x)
        for (int32_t y = 1; y <= BoardSize; ++y)
            if (game.Board[x][y] != Empty) setup.push_back({{x, y}, game.Board[x][y]});
}

void TakeGameFrom(GameData& game, const GameData& from) {
    game.Board = from.Board;
    game.MoveRecord = from.MoveRecord;
    game.RecordLength = from.RecordLength;
    game.MovesPlayed = from.MovesPlayed;
    game.PassCount = from.PassCount;
    game.Tree = from.Tree;
    game.Current = from.Current;
    game.Underneath = from.Underneath;
    game.Hama = from.Hama;
    game.UsedTime = {};
}

void PlaceHandicap(GameData& game, int32_t stones) {
    // A komi left at the usual one for the old handicap becomes the usual one for the new.
    const double komi = game.Tree.info.komi;
    const bool usual = komi == UsualKomi(game.Tree.info.handicap);
    BeginNewGame(game, {stones, usual ? std::nullopt : std::optional<double>(komi)});
}

bool IsContinued(const GameHistory& history) {
    if (!history.moves.empty()) return true;
    if (history.firstToMove != 0 && history.firstToMove != DefaultFirstToMove(history.handicap)) return true;
    std::vector<SetupStone> setup = history.setup;
    std::sort(setup.begin(), setup.end(), ColumnOrder{});
    return setup != NewGameHistory({history.handicap, std::nullopt}).setup;
}

PositionCells PositionOf(const GameData& game) {
    PositionCells cells{};
    for (int32_t x = 1; x <= BoardSize; ++x)
        for (int32_t y = 1; y <= BoardSize; ++y) cells[CellIndex(x, y)] = game.Board[x][y];
    return cells;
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

namespace {

// What the rules found for an accepted move, before it joins the tree.
struct Found {
    PlayedMove move;
    const std::vector<Point>* captured = nullptr;  // the record's point of each group first
    int32_t groups = 0;
    std::optional<Point> ko;
};

// An accepted move becomes the line's new end: the child that already holds it, else a new one.
void Follow(GameData& game, const Found& found) {
    GameTree& tree = game.Tree;
    const NodeId here = game.Current;
    NodeId child = tree[here].firstChild;
    while (child != NoNode && tree[child].move != found.move) child = tree[child].nextSibling;
    if (child == NoNode) child = tree.AddChild(here);
    // What the rules found just now, whoever made the node.
    TreeNode& node = tree[child];
    node.move = found.move;
    node.ko = found.ko;
    node.played = true;
    tree.SetCaptured(child, found.captured ? std::span<const Point>(*found.captured) : std::span<const Point>(),
                     found.groups);
    tree.MakeFirstChild(child);
    LineKeeper::Down(game, child);
}

}  // namespace

bool PlayMove(GameData& game, BoardObserver& view, Point p, int32_t colour) {
    if (!IsMovePoint(p) || (colour != Black && colour != White)) return false;
    const auto [x, y] = p;
    const int32_t opp = Opponent(colour);
    // The line's latest move: where the last-move marker stands, and what it left for a retake.
    // A node without a move (a record's comment or setup) stands between them only in the tree.
    const NodeId here = LatestMoveNode(game.Tree, game.Current);
    const std::optional<PlayedMove> previous = here != NoNode ? game.Tree[here].move : std::nullopt;
    const int32_t px = previous ? previous->point.x : 0, py = previous ? previous->point.y : 0;
    Found found{PlayedMove{p, colour}, nullptr, 0, std::nullopt};

    if (p.IsPass()) {
        if (previous) view.DrawPoint(px, py);
        Follow(game, found);
        return true;
    }

    if (game.Board[x][y] != Empty) return false;
    if (previous && previous->colour == opp && game.Tree[here].ko == p) return false;
    game.Board[x][y] = colour;

    // Kept from move to move: a capture does not allocate once the buffer is grown.
    thread_local std::vector<Point> captured;
    captured.clear();
    size_t starts[4] = {};
    for (const auto& d : Directions) {
        const int32_t nx = x + d[0], ny = y + d[1];
        if (!OnBoard({nx, ny}) || game.Board[nx][ny] != opp) continue;
        if (GroupIsDead(game, nx, ny, opp)) {
            starts[found.groups++] = captured.size();
            ReplaceGroup(game, view, nx, ny, -opp, Empty, &captured);
        } else {
            ReplaceGroup(game, view, nx, ny, -opp, opp);
        }
    }

    if (found.groups == 0) {
        if (GroupIsDead(game, x, y, colour)) {
            UnmarkSilently(game, x, y, colour);
            game.Board[x][y] = Empty;
            return false;
        }
        ReplaceGroup(game, view, x, y, -colour, colour);
    } else {
        // The record's point of each group (its first stone taken off) to the front, in order.
        for (int32_t g = 0; g < found.groups; ++g) std::swap(captured[static_cast<size_t>(g)], captured[starts[g]]);
        found.captured = &captured;
        // A single stone taken by a stone with no friend beside it and no other liberty: a ko, which
        // the other side may not take back at once.
        if (captured.size() == 1 && BlockedNeighbours(game, x, y, opp) == 3) found.ko = captured.front();
    }

    if (previous) view.DrawPoint(px, py);
    Follow(game, found);
    view.DrawLastMove(x, y);
    return true;
}

NodeId AddLineNode(GameData& game) {
    const NodeId added = game.Tree.AddChild(game.Current);
    game.Tree.MakeFirstChild(added);
    LineKeeper::Down(game, added);
    return added;
}

int32_t TakeBack(GameData& game, BoardObserver& view, int32_t moves) {
    const GameTree& tree = game.Tree;
    NodeId end = game.Current;
    int32_t taken = 0;
    for (NodeId n = end; n != NoNode && taken < moves; n = tree[n].parent) {
        if (!tree[n].move) continue;
        ++taken;
        end = tree[n].parent;
    }
    if (taken > 0) TakeBackTo(game, view, end);
    return taken;
}

void TakeBackTo(GameData& game, BoardObserver& view, NodeId node) {
    const GameTree& tree = game.Tree;
    if (!tree.Contains(node) || node == game.Current || !IsOnPathTo(tree, node, game.Current)) return;
    const std::optional<PlayedMove> marked = LatestMove(game);
    for (NodeId n = game.Current; n != node; n = tree[n].parent)
        if (const auto& move = tree[n].move) game.Hama[Opponent(move->colour)] -= tree[n].capturedCount;
    LineKeeper::Up(game, node);
    const TreePosition there = PositionAt(tree, node);
    // The marker goes to the line's latest stone; the pass point stands for none.
    const std::optional<PlayedMove> latest = LatestMove(game);
    const Point marker = latest ? latest->point : PassPoint;
    // The marker's old stone is redrawn without it even where the point keeps its value.
    const Point unmarked = marked && marked->point != marker ? marked->point : PassPoint;
    std::vector<Point> changed;
    for (int32_t x = 1; x <= BoardSize; ++x)
        for (int32_t y = 1; y <= BoardSize; ++y) {
            if (game.Board[x][y] == there.board[x][y] && !(unmarked == Point{x, y})) continue;
            game.Board[x][y] = there.board[x][y];
            changed.push_back({x, y});
        }
    for (const Point q : changed) view.DrawPoint(q.x, q.y);
    if (!marker.IsPass()) view.DrawLastMove(marker.x, marker.y);
}

}  // namespace qxj
