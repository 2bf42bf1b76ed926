// A game as a tree of nodes: each node one move or pass (or none), with what the board needs to
// go back and forth through it; the root holds the game's information and its setup. Nodes live
// in one vector and are addressed by index, so a tree copies and compares as a plain value.
// Standard library only.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "history.h"
#include "point.h"

namespace qxj {

// A node's index in its tree. The root is 0; -1 stands for none.
using NodeId = int32_t;
inline constexpr NodeId RootNode = 0;
inline constexpr NodeId NoNode = -1;

// Every point's value, [x][y] with x the column and y the row from 1; index 0 unused.
using BoardCells = std::array<std::array<int32_t, BoardSize + 1>, BoardSize + 1>;

// A property the board does not understand, kept as the record wrote it: "GN" with its values.
// One without values marks where the record had a property the node holds otherwise (its move,
// setup, comment, the root's information), so that the record is written back in its order.
struct TreeProperty {
    std::string identifier;
    std::vector<std::string> values;
    friend bool operator==(const TreeProperty&, const TreeProperty&) = default;
};

// What the root knows of the game as a whole.
struct GameInfo {
    int32_t size = BoardSize;
    double komi = DefaultKomi;
    int32_t handicap = 0;  // the handicap stones among the root's setup; 0 for none
    // Who moves first while the line has no move; 0 for the default (DefaultFirstToMove).
    int32_t firstToMove = 0;
    std::string rules, blackName, whiteName, result, date;
    friend bool operator==(const GameInfo&, const GameInfo&) = default;
};

// What a node holds beyond its move, kept beside the nodes: most nodes have none of it.
struct NodeNotes {
    std::vector<SetupStone> setup;  // stones put on the board here (AB, AW), after the move
    std::vector<Point> cleared;     // points emptied here (AE), before the setup stones
    std::string comment;
    std::vector<TreeProperty> unknown;  // in the record's order, with the marks of the others
    friend bool operator==(const NodeNotes&, const NodeNotes&) = default;
};

// A node: plain values only, so that a tree of them copies and clears at the speed of memory.
struct TreeNode {
    NodeId parent = NoNode;
    NodeId firstChild = NoNode;   // the main line goes on here
    NodeId nextSibling = NoNode;  // the parent's next child, a variation
    std::optional<PlayedMove> move;
    // Where the other side may not take back at once after this move, if anywhere.
    std::optional<Point> ko;
    // The stones the move took off (GameTree::Captured): first the record's point of each
    // captured group, in the order the rules found them (captureGroups of them), then the others.
    int32_t capturedFrom = 0, capturedCount = 0, captureGroups = 0;
    // The rules found the captures and the ko on the position before the move (PlayMove), so a
    // replay takes them as they are; a node from elsewhere is replayed by the rules' search.
    bool played = false;
    int32_t notes = -1;  // its NodeNotes, -1 for none
    friend bool operator==(const TreeNode&, const TreeNode&) = default;
};

class GameTree {
public:
    GameTree() : nodes_(1) {}

    // The root alone again, with the default information; the storage stays for the next game.
    void Clear();
    // Adds `node` (its links aside) as the last child of `parent`, an existing node; its index.
    // `last`, when given, is the parent's last child now: a wide tree then builds in linear time.
    NodeId AddChild(NodeId parent, const TreeNode& node = {}, NodeId last = NoNode);
    // Makes `child` its parent's first child: the line it is on becomes the main line there.
    void MakeFirstChild(NodeId child);

    bool Contains(NodeId id) const { return id >= 0 && static_cast<size_t>(id) < nodes_.size(); }
    const TreeNode& operator[](NodeId id) const { return nodes_[static_cast<size_t>(id)]; }
    // A move on the game's line is changed through the game (PlayMove, TakeBack), which derives
    // the record from it.
    TreeNode& operator[](NodeId id) { return nodes_[static_cast<size_t>(id)]; }
    int32_t size() const { return static_cast<int32_t>(nodes_.size()); }

    // The stones the move of `id` took off.
    std::span<const Point> Captured(NodeId id) const {
        const TreeNode& node = (*this)[id];
        return {captured_.data() + node.capturedFrom, static_cast<size_t>(node.capturedCount)};
    }
    void SetCaptured(NodeId id, std::span<const Point> stones, int32_t groups);

    // The node's setup, comment and unknown properties; none for most.
    const NodeNotes& Notes(NodeId id) const;
    NodeNotes& Notes(NodeId id);  // made on first use

    GameInfo info;  // the root's

    friend bool operator==(const GameTree&, const GameTree&) = default;

private:
    std::vector<TreeNode> nodes_;
    std::vector<Point> captured_;
    std::vector<NodeNotes> notes_;
};

// The children of `id` in order; the first goes on with the main line.
std::vector<NodeId> Children(const GameTree& tree, NodeId id);

// The nodes from the root down to `id`, both included.
std::vector<NodeId> PathTo(const GameTree& tree, NodeId id);

// From `from` down the first children to the end of the main line, both included.
std::vector<NodeId> MainLine(const GameTree& tree, NodeId from = RootNode);

// The steps from the root down to `id`: 0 for the root.
int32_t Depth(const GameTree& tree, NodeId id);

// Whether `ancestor` lies on the path from the root to `id` (`id` itself included).
bool IsOnPathTo(const GameTree& tree, NodeId ancestor, NodeId id);

// The game as GameHistory keeps it, for the line from the root to `id`: the setup put down before
// the first move (column by column, a point once), the root's komi and handicap, who moved first
// and every move with its colour.
GameHistory HistoryAt(const GameTree& tree, NodeId id);

// The board at `id`, replayed from the root with the rules: each node's emptied points and setup
// stones, each move with the groups it leaves without a liberty taken off, and the prisoners.
struct TreePosition {
    BoardCells board{};
    std::array<int32_t, 3> prisoners{};  // indexed by colour: stones of that colour captured
};
TreePosition PositionAt(const GameTree& tree, NodeId id);

}  // namespace qxj
