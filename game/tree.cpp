/*
 * Stores a game's variations as linked nodes and rebuilds the board or the move list at a chosen
 * node. Nodes refer to each other by index, and to their captured stones and notes by position in
 * two side vectors that the tree owns. PositionAt and HistoryAt both take the path from the root
 * through PathTo and walk it downwards; PositionAt feeds each node to Replay, which keeps the
 * board and the prisoners as it goes.
 */
#include "tree.h"

#include <algorithm>

namespace qxj {

void GameTree::Clear() {
    // Shrinking a vector keeps its capacity. Ids other than the root's are invalid from here on.
    nodes_.resize(1);
    nodes_[0] = TreeNode{};
    captured_.clear();
    notes_.clear();
    info = GameInfo{};
}

NodeId GameTree::AddChild(NodeId parent, const TreeNode& node, NodeId last) {
    const NodeId id = size();
    // All but the three links is copied as given, the notes index and the captured range included,
    // so these must fit this tree.
    TreeNode& added = nodes_.emplace_back(node);
    added.parent = parent;
    added.firstChild = NoNode;
    added.nextSibling = NoNode;
    // Taken after emplace_back, which may move the nodes and would leave an earlier pointer
    // dangling. Without `last` the walk below passes every sibling, so adding n children one by
    // one takes quadratic time.
    NodeId* link = last != NoNode ? &nodes_[static_cast<size_t>(last)].nextSibling
                                  : &nodes_[static_cast<size_t>(parent)].firstChild;
    while (*link != NoNode) link = &nodes_[static_cast<size_t>(*link)].nextSibling;
    *link = id;
    return id;
}

void GameTree::SetCaptured(NodeId id, std::span<const Point> stones, int32_t groups) {
    TreeNode& node = (*this)[id];
    // The same stones again (a move played once more) keep their place.
    const std::span<const Point> now = Captured(id);
    if (!std::equal(now.begin(), now.end(), stones.begin(), stones.end())) {
        // New stones go at the end: with 7 stored, 3 more give the range from 7, count 3. The
        // node's former range stays in captured_, unused, until Clear. `stones` must not view
        // captured_ here, as the insert may move it.
        node.capturedFrom = static_cast<int32_t>(captured_.size());
        node.capturedCount = static_cast<int32_t>(stones.size());
        captured_.insert(captured_.end(), stones.begin(), stones.end());
    }
    node.captureGroups = groups;
}

const NodeNotes& GameTree::Notes(NodeId id) const {
    // One shared empty value serves nodes without notes, so reading adds nothing to the tree.
    static const NodeNotes none;
    const int32_t at = (*this)[id].notes;
    return at < 0 ? none : notes_[static_cast<size_t>(at)];
}

NodeNotes& GameTree::Notes(NodeId id) {
    TreeNode& node = (*this)[id];
    // Making notes for another node may move notes_, so a reference returned earlier must not be
    // kept across such a call.
    if (node.notes < 0) {
        node.notes = static_cast<int32_t>(notes_.size());
        notes_.emplace_back();
    }
    return notes_[static_cast<size_t>(node.notes)];
}

void GameTree::MakeFirstChild(NodeId child) {
    // `child` must have a parent: the root's is NoNode, which is no index.
    TreeNode& parent = nodes_[static_cast<size_t>(nodes_[static_cast<size_t>(child)].parent)];
    if (parent.firstChild == child) return;
    // Finds the link that leads to `child`, takes the child out there and puts it in front; the
    // others keep their order. Promoting C in A, B, C gives C, A, B.
    NodeId* link = &parent.firstChild;
    while (*link != child) link = &nodes_[static_cast<size_t>(*link)].nextSibling;
    *link = nodes_[static_cast<size_t>(child)].nextSibling;
    nodes_[static_cast<size_t>(child)].nextSibling = parent.firstChild;
    parent.firstChild = child;
}

std::vector<NodeId> Children(const GameTree& tree, NodeId id) {
    std::vector<NodeId> children;
    for (NodeId c = tree[id].firstChild; c != NoNode; c = tree[c].nextSibling) children.push_back(c);
    return children;
}

int32_t Depth(const GameTree& tree, NodeId id) {
    int32_t depth = 0;
    for (NodeId n = tree[id].parent; n != NoNode; n = tree[n].parent) ++depth;
    return depth;
}

std::vector<NodeId> PathTo(const GameTree& tree, NodeId id) {
    // The depth gives the size at once, a node at depth 2 needing 3 places, and the parents then
    // fill it from the back.
    std::vector<NodeId> path(static_cast<size_t>(Depth(tree, id)) + 1);
    for (auto it = path.rbegin(); it != path.rend(); ++it, id = tree[id].parent) *it = id;
    return path;
}

std::vector<NodeId> MainLine(const GameTree& tree, NodeId from) {
    std::vector<NodeId> line;
    // Starting at NoNode gives an empty line.
    for (NodeId n = from; n != NoNode; n = tree[n].firstChild) line.push_back(n);
    return line;
}

bool IsOnPathTo(const GameTree& tree, NodeId ancestor, NodeId id) {
    for (NodeId n = id; n != NoNode; n = tree[n].parent)
        if (n == ancestor) return true;
    return false;
}

namespace {

// A node's emptied points and setup stones, onto `board`.
void SetUp(BoardCells& board, const NodeNotes& node) {
    // Setup changes points directly: no captures are looked for and no prisoners counted. Points
    // off the board are skipped.
    for (const Point p : node.cleared)
        if (OnBoard(p)) board[p.x][p.y] = Empty;
    for (const SetupStone& s : node.setup)
        if (OnBoard(s.point) && (s.colour == Black || s.colour == White)) board[s.point.x][s.point.y] = s.colour;
}

inline constexpr int32_t Steps[4][2] = {{0, 1}, {0, -1}, {1, 0}, {-1, 0}};

// The replay's board with a stamp per point for its searches: no clearing between them.
class Replay {
public:
    TreePosition position;

    void Play(const PlayedMove& move) {
        const Point p = move.point;
        if (!OnBoard(p) || (move.colour != Black && move.colour != White)) return;
        BoardCells& board = position.board;
        // The stone goes down whatever the point held; legality is not checked.
        board[p.x][p.y] = move.colour;
        const int32_t other = Opponent(move.colour);
        for (const auto& d : Steps) {
            const Point n{p.x + d[0], p.y + d[1]};
            // Opposing groups go before the move's own group is searched, so a stone that captures
            // gains its liberties first and is not taken for a suicide. A group touching the move
            // on two sides is counted once, since its points are Empty by the second look.
            if (OnBoard(n) && board[n.x][n.y] == other && !HasLiberty(n)) Remove();
        }
        // Only a record from elsewhere holds a suicide; its group goes as the record's readers take it.
        if (!HasLiberty(p)) Remove();
    }

    // A move whose captures the rules found when it was played.
    void Take(const PlayedMove& move, std::span<const Point> captured) {
        const Point p = move.point;
        if (!OnBoard(p)) return;
        position.board[p.x][p.y] = move.colour;
        // The stored points are used without a board check and are all counted as the opponent's
        // stones.
        for (const Point q : captured) position.board[q.x][q.y] = Empty;
        position.prisoners[Opponent(move.colour)] += static_cast<int32_t>(captured.size());
    }

private:
    // Searches the group at `start`, leaving its stones in group_; true at its first liberty.
    bool HasLiberty(Point start) {
        // A new stamp makes the marks of earlier searches stale. It starts from 0, the value seen_
        // is filled with, so the first search uses 1.
        ++stamp_;
        const BoardCells& board = position.board;
        const int32_t colour = board[start.x][start.y];
        group_.clear();
        group_.push_back(start);
        seen_[start.x][start.y] = stamp_;
        // group_ is both the queue and the result; the loop goes by index because push_back may
        // move the elements.
        for (size_t i = 0; i < group_.size(); ++i) {
            const Point q = group_[i];
            for (const auto& d : Steps) {
                const Point n{q.x + d[0], q.y + d[1]};
                if (!OnBoard(n) || seen_[n.x][n.y] == stamp_) continue;
                // Leaves group_ incomplete, so Remove may follow only a search that returned
                // false.
                if (board[n.x][n.y] == Empty) return true;
                if (board[n.x][n.y] != colour) continue;
                seen_[n.x][n.y] = stamp_;
                group_.push_back(n);
            }
        }
        return false;
    }

    void Remove() {
        for (const Point q : group_) {
            // The colour must be read before the point is emptied, as it picks the counter.
            ++position.prisoners[position.board[q.x][q.y]];
            position.board[q.x][q.y] = Empty;
        }
    }

    std::array<std::array<uint32_t, BoardSize + 1>, BoardSize + 1> seen_{};
    uint32_t stamp_ = 0;
    std::vector<Point> group_;
};

}  // namespace

TreePosition PositionAt(const GameTree& tree, NodeId id) {
    Replay replay;
    const std::vector<NodeId> path = PathTo(tree, id);
    for (const NodeId n : path) {
        const TreeNode& node = tree[n];
        if (node.move && node.played) replay.Take(*node.move, tree.Captured(n));
        else if (node.move) replay.Play(*node.move);
        // After the move, so setup stones on the same node stand on the board the captures left.
        if (node.notes >= 0) SetUp(replay.position.board, tree.Notes(n));
    }
    return replay.position;
}

GameHistory HistoryAt(const GameTree& tree, NodeId id) {
    GameHistory history;
    history.komi = tree.info.komi;
    history.handicap = tree.info.handicap;
    const std::vector<NodeId> path = PathTo(tree, id);
    // The setup: what the nodes before the first move put on the board, column by column.
    BoardCells setup{};
    size_t first = 0;
    // Stops at the first node with a move; setup on that node or later ones does not enter the
    // history.
    for (; first < path.size() && !tree[path[first]].move; ++first) SetUp(setup, tree.Notes(path[first]));
    for (int32_t x = 1; x <= BoardSize; ++x)
        for (int32_t y = 1; y <= BoardSize; ++y)
            if (setup[x][y] != Empty) history.setup.push_back({{x, y}, setup[x][y]});
    history.moves.reserve(path.size() - std::min(first, path.size()));
    for (size_t i = first; i < path.size(); ++i)
        if (const auto& move = tree[path[i]].move) history.moves.push_back(*move);
    // As the first move says, once there is one; the default is kept as 0.
    history.firstToMove = tree.info.firstToMove;
    if (!history.moves.empty()) {
        const int32_t mover = history.moves.front().colour;
        // The default mover is stored as 0, so a line that starts as usual gives the same value as
        // one where nothing was said.
        history.firstToMove = mover == DefaultFirstToMove(history.handicap) ? 0 : mover;
    }
    return history;
}

}  // namespace qxj
