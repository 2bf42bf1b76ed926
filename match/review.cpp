/*
 * Walks a cursor through a game tree that it only reads. The movement methods pick a target node,
 * noting in chosen_ the child taken at each parent, then hand it to Show, which replaces the
 * position and lists the points that differ. NextOf reads the same map, so going back and then
 * forward retraces one branch. Paths that return without Show clear changed_ themselves, so no
 * stale points remain.
 */
#include "review.h"

namespace qxj {

namespace {

bool HasMove(const GameTree& tree, NodeId id) { return tree[id].move.has_value(); }

}  // namespace

// position_ must start at the root, as shown_ does: Show returns early for the node already shown
// and would never fill it in.
Review::Review(const GameTree& tree, NodeId shown) : tree_(tree), position_(PositionAt(tree, RootNode)) {
    GoTo(tree_.Contains(shown) ? shown : RootNode);
    // The first position is drawn whole, not as a change.
    changed_.clear();
}

std::optional<PlayedMove> Review::ShownMove() const { return tree_[shown_].move; }

NodeId Review::NextOf(NodeId node) const {
    // A line's last node gets no entry, so a child added to it later is found through firstChild.
    const auto it = chosen_.find(node);
    return it != chosen_.end() ? it->second : tree_[node].firstChild;
}

NodeId Review::Next() const { return NextOf(shown_); }

void Review::Choose(NodeId child) {
    if (const NodeId parent = tree_[child].parent; parent != NoNode) chosen_[parent] = child;
}

// A step costs one replay from the root (PositionAt: a few microseconds for a 300-move line) and
// one comparison of the boards, whatever the distance: cheap enough that no undo is kept.
bool Review::Show(NodeId node) {
    changed_.clear();
    if (node == shown_) return false;
    TreePosition next = PositionAt(tree_, node);
    for (int32_t x = 1; x <= BoardSize; ++x)
        for (int32_t y = 1; y <= BoardSize; ++y)
            if (next.board[x][y] != position_.board[x][y]) changed_.push_back({x, y});
    position_ = next;
    shown_ = node;
    return true;
}

bool Review::Forward(int32_t n) {
    NodeId node = shown_;
    for (int32_t i = 0; i < n; ++i) {
        const NodeId next = NextOf(node);
        if (next == NoNode) break;
        Choose(next);
        node = next;
    }
    return Show(node);
}

bool Review::Back(int32_t n) {
    NodeId node = shown_;
    for (int32_t i = 0; i < n && tree_[node].parent != NoNode; ++i) {
        // Noted before stepping up, while node is still the child that Forward must return to.
        Choose(node);
        node = tree_[node].parent;
    }
    return Show(node);
}

bool Review::ToStart() { return Back(Depth(tree_, shown_)); }

bool Review::ToEnd() {
    NodeId node = shown_;
    for (NodeId next = NextOf(node); next != NoNode; next = NextOf(node)) {
        Choose(next);
        node = next;
    }
    return Show(node);
}

bool Review::GoToMove(int32_t n) {
    NodeId node = RootNode;
    // Only nodes with a move count: with a root, a node without a move and then a move, n = 1
    // passes the middle node and stops on the third.
    for (int32_t moves = 0; moves < n;) {
        const NodeId next = NextOf(node);
        if (next == NoNode) break;
        Choose(next);
        node = next;
        if (HasMove(tree_, node)) ++moves;
    }
    return Show(node);
}

bool Review::GoTo(NodeId node) {
    if (!tree_.Contains(node)) {
        changed_.clear();
        return false;
    }
    for (NodeId n = node; tree_[n].parent != NoNode; n = tree_[n].parent) Choose(n);
    return Show(node);
}

bool Review::Sibling(bool next) {
    const NodeId parent = tree_[shown_].parent;
    // The branch: the shown node among its siblings, or else the shown node's children.
    const bool alone = parent == NoNode || Children(tree_, parent).size() < 2;
    // With children A, B, C and B chosen, next picks C and previous picks A.
    const NodeId from = alone ? Next() : shown_;
    if (from == NoNode) {
        changed_.clear();
        return false;
    }
    const std::vector<NodeId> siblings = Children(tree_, tree_[from].parent);
    size_t i = 0;
    while (siblings[i] != from) ++i;
    // Also keeps the unsigned i - 1 from wrapping at the first sibling.
    if (next ? i + 1 >= siblings.size() : i == 0) {
        changed_.clear();
        return false;
    }
    const NodeId to = siblings[next ? i + 1 : i - 1];
    Choose(to);
    if (alone) {
        changed_.clear();
        return true;
    }
    return Show(to);
}

bool Review::NextVariation() { return Sibling(true); }
bool Review::PreviousVariation() { return Sibling(false); }

std::vector<std::optional<PlayedMove>> Review::VariationMoves() const {
    std::vector<std::optional<PlayedMove>> moves;
    for (NodeId c = tree_[shown_].firstChild; c != NoNode; c = tree_[c].nextSibling) moves.push_back(tree_[c].move);
    return moves;
}

int32_t Review::MoveNumber() const {
    int32_t moves = 0;
    for (NodeId n = shown_; n != NoNode; n = tree_[n].parent) moves += HasMove(tree_, n) ? 1 : 0;
    return moves;
}

int32_t Review::LineLength() const {
    int32_t moves = MoveNumber();
    // Starts after the shown node, which MoveNumber has already counted: 10 moves up to it and 5
    // beyond give 15.
    for (NodeId n = Next(); n != NoNode; n = NextOf(n)) moves += HasMove(tree_, n) ? 1 : 0;
    return moves;
}

}  // namespace qxj
