// Looking through a game tree without changing it: a record opened from a file, or a live game
// whose tree grows while one looks back. The review holds the node shown, the line it is on and
// the position there; the window draws what it says. Standard library only.
#pragma once

#include <cstdint>
#include <optional>
#include <unordered_map>
#include <vector>

#include "tree.h"

namespace qxj {

class Review {
public:
    // Shows `shown` (the root when the tree lacks it). The tree must outlive the review; it may grow
    // (nodes are only ever added), but a tree cleared for a new game needs a new review.
    explicit Review(const GameTree& tree, NodeId shown = RootNode);

    NodeId Shown() const { return shown_; }
    // PositionAt the shown node: its board and prisoners.
    const TreePosition& Position() const { return position_; }
    // The shown node's move or pass, if it holds one: where the last-move marker goes.
    std::optional<PlayedMove> ShownMove() const;
    // The points whose value differs between the position shown before the last change of the
    // shown node and now, column by column: what a window redraws. Empty after a change of the
    // chosen variation alone.
    const std::vector<Point>& Changed() const { return changed_; }

    // Along the line: each returns whether the shown node changed. Forward goes on to the variation
    // chosen last at each branch, the first child where none was chosen; both stop at the line's ends.
    bool Forward(int32_t n = 1);
    bool Back(int32_t n = 1);
    bool ToStart();
    bool ToEnd();
    // The node of the line's move `n` (passes count; nodes without a move do not), clamped to the
    // line: 0 and below for the root, past the end for the line's end.
    bool GoToMove(int32_t n);
    // Any node of the tree (the present of a live game, a stone's move); the line through it becomes
    // the chosen one at every branch above it. A node the tree lacks changes nothing.
    bool GoTo(NodeId node);

    // The next or the previous sibling of the shown node, which becomes the shown node; when it has
    // none, the next or the previous of the shown node's children becomes the one Forward takes
    // (the shown node stays). No wrap at either end. Whether anything changed.
    bool NextVariation();
    bool PreviousVariation();

    // The shown node's children in order, and the one Forward takes (NoNode at the line's end).
    std::vector<NodeId> Variations() const { return Children(tree_, shown_); }
    NodeId Next() const;
    // The moves of the shown node's children, for a list of the variations there; a child without
    // a move holds none.
    std::vector<std::optional<PlayedMove>> VariationMoves() const;

    // "Move N of M": the moves and passes from the root to the shown node, and on the whole line.
    int32_t MoveNumber() const;
    int32_t LineLength() const;
    // Whether the shown node is `liveEnd`, the present of a live game.
    bool IsAtEnd(NodeId liveEnd) const { return shown_ == liveEnd; }

private:
    bool Show(NodeId node);
    bool Sibling(bool next);
    NodeId NextOf(NodeId node) const;
    void Choose(NodeId child);

    const GameTree& tree_;
    NodeId shown_ = RootNode;
    // Per node passed, the child last shown after it: the line one came back along, or chose.
    std::unordered_map<NodeId, NodeId> chosen_;
    TreePosition position_;
    std::vector<Point> changed_;
};

}  // namespace qxj
