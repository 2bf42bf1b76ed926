/*
 * Turns a game into SGF text in two ways. The plain way writes the history's root, setup and moves
 * straight out as one line. The tree way first converts the game tree node by node to an SGF tree,
 * then walks the played line down it, reordering children so that the line comes first and adding
 * nodes where the record has none. That tree is written out and read back, and it is accepted only
 * if the same game and names return. If not, the plain text is used instead.
 */
#include "sgf.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <optional>
#include <utility>
#include <vector>

#include "coords.h"
#include "sgf_reader.h"
#include "terms.h"

namespace qxj {

namespace {

constexpr std::string_view Eol = "\r\n";

// The cast matters where char is signed: a byte such as 0xC3 would be negative there and pass as
// below 0x80. An empty name counts as ASCII.
bool IsAscii(std::string_view text) {
    return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

bool IsMove(const SgfProperty& property) { return property.id == "B" || property.id == "W"; }

// Looks at the identifier only. A node whose B or W value is unreadable therefore has a move here
// but gives an empty list in MovesOf, so a line can neither pass through it as a moveless node nor
// follow it.
bool HasMove(const SgfNode& node) { return std::any_of(node.properties.begin(), node.properties.end(), IsMove); }

// The moves of a node as the reader plays them; nothing when one of them is no move.
std::vector<PlayedMove> MovesOf(const SgfNode& node) {
    std::vector<PlayedMove> moves;
    for (const SgfProperty& property : node.properties) {
        if (!IsMove(property)) continue;
        const auto point = property.values.size() == 1 ? PointOfSgfLetters(SgfUnescape(property.values.front()))
                                                        : std::nullopt;
        // One bad move discards those already collected, so a caller never matches half a node.
        if (!point) return {};
        moves.push_back({*point, property.id == "B" ? Black : White});
    }
    return moves;
}

// A number as the reader takes KM or HA: blanks around it allowed.
template <typename T>
std::optional<T> NumberIn(std::string_view raw) {
    const std::string text = SgfUnescape(raw);
    const char* begin = text.data();
    const char* end = begin + text.size();
    while (begin < end && std::isspace(static_cast<unsigned char>(*begin))) ++begin;
    while (end > begin && std::isspace(static_cast<unsigned char>(end[-1]))) --end;
    T value{};
    // The whole trimmed text must be the number: " 6.5 " gives 6.5, while "6.5x" stops early and
    // gives nothing, as does a blank value. Callers compare the optional directly, so nothing
    // counts as different from every number.
    const auto [stop, error] = std::from_chars(begin, end, value);
    if (error != std::errc() || stop != end) return std::nullopt;
    return value;
}

// Sets the root's `id` to `value`, as a new property at the end of the root's first line when it
// has none (the names then begin the next line).
void SetRootProperty(SgfNode& root, std::string_view id, std::string value) {
    // An existing property keeps its place among the others, but all its values give way to the
    // single new one.
    if (SgfProperty* property = root.Find(id)) {
        property->values = {std::move(value)};
        return;
    }
    const auto lineEnd = std::find_if(root.properties.begin(), root.properties.end(),
                                      [](const SgfProperty& p) { return SgfPropertyKind(p.id) != 0; });
    root.properties.insert(lineEnd, SgfProperty{std::string(id), {std::move(value)}});
}

}  // namespace

// Turns a]b\c into a\]b\\c. Working byte by byte is sound for UTF-8, because the bytes of a
// multi-byte character are all 0x80 or above and cannot be mistaken for either mark.
std::string SgfEscape(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        if (c == ']' || c == '\\') out += '\\';
        out += c;
    }
    return out;
}

std::string SgfText(const GameData& game, std::string_view blackName, std::string_view whiteName,
                    std::string_view continues) {
    const GameHistory history = HistoryOf(game);
    std::string text;
    // An estimate to avoid regrowth, not a limit: a move line such as ";B[dd]" with CR LF is 8
    // bytes, and a setup stone such as "[dd]" is 4. Escapes can go past it and the string then
    // grows.
    text.reserve(64 + blackName.size() + whiteName.size() + static_cast<size_t>(game.MovesPlayed) * 8 +
                 history.setup.size() * 4);
    text.append("(").append(Eol);
    text.append(";GM[1]SZ[19]TM[60]KM[").append(KomiText(history.komi)).append("]");
    if (history.handicap != 0) text.append("HA[").append(std::to_string(history.handicap)).append("]");
    if (!IsAscii(blackName) || !IsAscii(whiteName)) text.append("CA[UTF-8]");
    if (!continues.empty()) text.append(ContinuesProperty).append("[").append(SgfEscape(continues)).append("]");
    text.append(Eol);
    text.append("PB[").append(SgfEscape(blackName)).append("]");
    text.append("PW[").append(SgfEscape(whiteName)).append("]").append(Eol);

    // The setup, and who moves first where no move says it: one more line of the first node.
    const std::vector<RecordedMove> moves = RecordedMoves(game);
    // With at least one move, the first move's colour already tells who began, so PL is left out.
    // It is also left out when the first mover is the one the handicap implies.
    const bool player = moves.empty() && FirstToMove(history) != DefaultFirstToMove(history.handicap);
    if (!history.setup.empty() || player) {
        // Sorted in a copy, so that the same position gives the same bytes whatever order its
        // stones were placed in.
        std::vector<SetupStone> setup = history.setup;
        std::sort(setup.begin(), setup.end(), ColumnOrder{});
        for (const int32_t colour : {Black, White}) {
            bool named = false;
            for (const SetupStone& stone : setup) {
                if (stone.colour != colour || !OnBoard(stone.point)) continue;
                // The identifier goes before the first stone written and the later ones only add
                // values, as in AB[dd][pp]. A colour with no stone on the board leaves no empty AB
                // or AW behind.
                if (!std::exchange(named, true)) text.append(colour == Black ? "AB" : "AW");
                text.append("[").append(SgfLetters(stone.point)).append("]");
            }
        }
        if (player) text.append("PL[").append(history.firstToMove == Black ? "B" : "W").append("]");
        text.append(Eol);
    }

    for (const RecordedMove& move : moves) {
        text.append(";").append(move.colour == Black ? "B" : "W");
        text.append("[").append(SgfLetters(move.point())).append("]");
        text.append(Eol);
    }
    text.append(")").append(Eol);
    return text;
}

namespace {

// TreeWithLine on the SGF tree of the game tree.
Result<SgfGame> PlaceLine(SgfGame tree, const GameData& game, std::string_view blackName,
                          std::string_view whiteName) {
    if (tree.nodes.empty()) return Fail("the game has no tree");
    const std::vector<PlayedMove> line = HistoryOf(game).moves;
    // How many moves of the line are already placed. It never exceeds the line's length, which
    // keeps the subtraction in the matching below from wrapping.
    size_t played = 0;
    auto& nodes = tree.nodes;
    // Looks the node up by index at each use. Adding a node can move the stored nodes, so a
    // reference taken before tree.Add must not be used after it; the children are fetched afresh
    // below for that reason.
    const auto node = [&](SgfNodeId id) -> SgfNode& { return nodes[static_cast<size_t>(id)]; };
    // The number of moves of the line that node `id` plays next; 0 when it plays anything else.
    const auto follows = [&](SgfNodeId id) -> size_t {
        const std::vector<PlayedMove> moves = MovesOf(node(id));
        // A node must fit whole: one that holds two moves does not match when a single move of the
        // line is left.
        if (moves.empty() || moves.size() > line.size() - played) return 0;
        return std::equal(moves.begin(), moves.end(), line.begin() + static_cast<std::ptrdiff_t>(played)) ? moves.size() : 0;
    };
    SgfNodeId at = 0;
    // The root has no siblings, so a different first move cannot become a variation beside it, and
    // the placing fails.
    if (HasMove(node(0))) {
        const size_t n = follows(0);
        if (n == 0) return Fail("the line played leaves the tree at its root's move");
        played += n;
    }
    while (played < line.size()) {
        // The main line first, through its nodes without a move; else a variation with the move.
        std::vector<SgfNodeId>& children = node(at).children;
        // A moveless first child is entered before its siblings are searched, even if one of them
        // plays the next move. No move is counted, so the search simply resumes one node lower.
        if (!children.empty() && !HasMove(node(children.front()))) {
            at = children.front();
            continue;
        }
        const auto next = std::find_if(children.begin(), children.end(), [&](SgfNodeId child) { return follows(child) > 0; });
        if (next != children.end()) {
            // Brings the match to the front and keeps the others in order: with c matching, a b c
            // becomes c a b.
            std::rotate(children.begin(), next, next + 1);
            at = children.front();
            played += follows(at);
            continue;
        }
        // No child plays this move, so it gets its own node. That node starts without children, so
        // every later move of the line is then added below it in turn.
        const PlayedMove& move = line[played++];
        const SgfNodeId added = tree.Add(at);
        node(added).properties.push_back({move.colour == Black ? "B" : "W", {SgfLetters(move.point)}});
        std::vector<SgfNodeId>& siblings = node(at).children;
        // The new child stands last, and moving it to the front makes the played line the main
        // one.
        std::rotate(siblings.begin(), siblings.end() - 1, siblings.end());
        at = added;
    }
    // The nodes without a move after the line's last move are part of it; moves after them are not.
    while (!node(at).children.empty() && !HasMove(node(node(at).children.front()))) at = node(at).children.front();
    // The record goes on with moves the line lacks. If the file has B W B and the line is B W, a
    // childless copy of the W node goes first, and the old W node keeps the third move as a
    // variation. A root cannot be copied this way, having no parent, so that case is left to the
    // read-back check.
    if (!node(at).children.empty() && at != 0) {
        const SgfNodeId parent = node(at).parent;
        const SgfNodeId copy = tree.Add(parent);
        node(copy).properties = node(at).properties;
        std::vector<SgfNodeId>& siblings = node(parent).children;
        std::rotate(siblings.begin(), siblings.end() - 1, siblings.end());
    }

    // The mark is removed from every node, not just the root.
    for (SgfNode& each : nodes)
        std::erase_if(each.properties, [](const SgfProperty& p) { return p.id == ContinuesProperty; });
    SgfNode& root = node(0);
    const GameHistory history = HistoryOf(game);
    const SgfProperty* komi = root.Find("KM");
    // Compared as numbers, so KM[6.50] stays as written when the komi is 6.5. An unreadable value
    // differs from any komi and is replaced; a missing KM is added only for a komi other than the
    // default.
    if (komi ? NumberIn<double>(komi->values.front()) != history.komi : history.komi != DefaultKomi)
        SetRootProperty(root, "KM", KomiText(history.komi));
    const SgfProperty* handicap = root.Find("HA");
    if (handicap ? NumberIn<int32_t>(handicap->values.front()) != history.handicap : history.handicap != 0)
        SetRootProperty(root, "HA", std::to_string(history.handicap));
    if ((!IsAscii(blackName) || !IsAscii(whiteName)) && !root.Find("CA")) SetRootProperty(root, "CA", "UTF-8");
    SetRootProperty(root, "PB", SgfEscape(blackName));
    SetRootProperty(root, "PW", SgfEscape(whiteName));

    // The final guard for all the rearranging above: the written text must give back the same
    // history and both names, otherwise the caller gets an error rather than a tree that says
    // something else.
    const auto again = ReadSgfGame(WriteSgfGame(tree));
    if (!again || HistoryOf(again->game) != history || again->blackName != blackName || again->whiteName != whiteName)
        return Fail("the tree with the line played does not read back as the game" +
                    (again ? std::string() : ": " + again.error()));
    return tree;
}

// One node of the game tree as the SGF node `out`; returns the last node of the tree it took in
// (a record's node with more than one move is as many nodes of the tree, each holding what came
// after its move), whose children follow.
NodeId WriteTreeNode(const GameTree& tree, NodeId id, SgfNode& out) {
    const GameInfo& info = tree.info;
    auto& properties = out.properties;
    const auto add = [&](std::string_view identifier, std::string value) {
        properties.push_back({std::string(identifier), {std::move(value)}});
    };
    const auto move = [&](const PlayedMove& m) { add(m.colour == Black ? "B" : "W", SgfLetters(m.point)); };
    // Usually runs once. It goes round again only when the record's node also held the move of the
    // next tree node, which is then written into the same SGF node.
    for (NodeId at = id;;) {
        const TreeNode& node = tree[at];
        const NodeNotes& notes = tree.Notes(at);
        const auto setup = [&](int32_t colour) {
            SgfProperty stones{colour == Black ? "AB" : "AW", {}};
            for (const SetupStone& s : notes.setup)
                if (s.colour == colour) stones.values.push_back(SgfLetters(s.point));
            if (!stones.values.empty()) properties.push_back(std::move(stones));
        };
        const auto cleared = [&] {
            SgfProperty points{"AE", {}};
            for (const Point p : notes.cleared) points.values.push_back(SgfLetters(p));
            if (!points.values.empty()) properties.push_back(std::move(points));
        };
        // A node taken in had its move written at the mark of the node before.
        bool moved = !node.move || at != id, black = false, white = false, emptied = false, commented = false;
        // A root with no recorded property order gets the fixed order that SgfText uses. Any other
        // root is rebuilt from its recorded order in the loop below.
        if (at == RootNode && notes.unknown.empty()) {
            add("GM", "1");
            add("SZ", "19");
            add("TM", "60");
            add("KM", KomiText(info.komi));
            if (info.handicap != 0) add("HA", std::to_string(info.handicap));
            if (!IsAscii(info.blackName) || !IsAscii(info.whiteName)) add("CA", "UTF-8");
            add("PB", SgfEscape(info.blackName));
            add("PW", SgfEscape(info.whiteName));
            const std::pair<const char*, const std::string*> more[] = {
                {"RU", &info.rules}, {"RE", &info.result}, {"DT", &info.date}};
            for (const auto& [identifier, value] : more)
                if (!value->empty()) add(identifier, SgfEscape(*value));
            // Marks both colours as written, even if there were no stones, so that the steps at
            // the end do not write them a second time.
            black = white = true;
            setup(Black);
            setup(White);
            bool moves = false;
            // Follows first children until one has a move, since any move on the main line makes
            // PL unnecessary.
            for (NodeId n = node.firstChild; n != NoNode && !moves; n = tree[n].firstChild) moves = tree[n].move.has_value();
            if (info.firstToMove != 0 && !moves) add("PL", info.firstToMove == Black ? "B" : "W");
        }
        NodeId next = NoNode;
        // An entry with values is copied as read. An entry without values only marks a place in
        // the order, and its content comes from the tree, so edits made since reading appear where
        // the old text stood.
        for (const TreeProperty& property : notes.unknown) {
            const std::string& p = property.identifier;
            if (!property.values.empty()) {
                properties.push_back({p, property.values});
            } else if (p == "B" || p == "W") {
                // A node without a move starts with moved set, so the move is read here only when
                // there is one.
                if (!moved) {
                    move(*node.move);
                    moved = true;
                    continue;
                }
                // The record's node went on with the next move: the tree's next node, while no
                // variation has come to hang beside it.
                const NodeId child = node.firstChild;
                // For a record node such as ;B[dd]W[pp], the second mark takes in the child that
                // plays W. Once that child has a sibling it must stay a separate node, because
                // both have to hang below the first move.
                if (next == NoNode && child != NoNode && tree[child].move && tree[child].nextSibling == NoNode) {
                    move(*tree[child].move);
                    next = child;
                }
            } else if (p == "AB") {
                // Only the first AB mark writes the stones, all of them together; a repeated one
                // adds nothing. AW, AE and C work the same way.
                if (!std::exchange(black, true)) setup(Black);
            } else if (p == "AW") {
                if (!std::exchange(white, true)) setup(White);
            } else if (p == "AE") {
                if (!std::exchange(emptied, true)) cleared();
            } else if (p == "C") {
                if (!std::exchange(commented, true)) add("C", SgfEscape(notes.comment));
            } else if (p == "KM") {
                add(p, KomiText(info.komi));
            } else if (p == "HA") {
                add(p, std::to_string(info.handicap));
            } else if (p == "PB" || p == "PW" || p == "RU" || p == "RE" || p == "DT") {
                const std::string& value = p == "PB"   ? info.blackName
                                           : p == "PW" ? info.whiteName
                                           : p == "RU" ? info.rules
                                           : p == "RE" ? info.result
                                                       : info.date;
                add(p, SgfEscape(value));
            }
        }
        // What came to the node since it was read, or was never read: its move first, the rest
        // after what was.
        if (!moved)
            properties.insert(properties.begin(), {node.move->colour == Black ? "B" : "W", {SgfLetters(node.move->point)}});
        // Each flag still unset here means the order had no mark for that property, so whatever
        // the tree holds for it is added now.
        if (!emptied) cleared();
        if (!black) setup(Black);
        if (!white) setup(White);
        if (!commented && !notes.comment.empty()) add("C", SgfEscape(notes.comment));
        // The caller continues from the children of the node returned. Returning the first node
        // instead would write the taken-in moves twice.
        if (next == NoNode) return at;
        at = next;
    }
}

}  // namespace

SgfGame SgfGameOf(const GameTree& tree) {
    SgfGame out;
    // Depth first, without recursion (a tree may be thousands of variations deep), each node
    // numbered before its children as the parser numbers them.
    std::vector<std::pair<NodeId, SgfNodeId>> pending{{RootNode, SgfNoNode}};
    std::vector<NodeId> children;
    while (!pending.empty()) {
        const auto [id, parent] = pending.back();
        pending.pop_back();
        SgfNodeId at = 0;
        // The root is stored directly because it has no parent to be added under; it must be node
        // 0, where the line placing starts.
        if (parent == SgfNoNode) out.nodes.emplace_back();
        else at = out.Add(parent);
        const NodeId last = WriteTreeNode(tree, id, out.nodes[static_cast<size_t>(at)]);
        children.clear();
        for (NodeId c = tree[last].firstChild; c != NoNode; c = tree[c].nextSibling) children.push_back(c);
        // Pushed in reverse because the last one pushed is taken first: children a and b go on as
        // b, a, so a and its whole subtree are numbered before b. Their parent is the SGF node
        // just written, even when it took in several tree nodes.
        for (auto c = children.rbegin(); c != children.rend(); ++c) pending.push_back({*c, at});
    }
    return out;
}

Result<SgfGame> TreeWithLine(const GameTree& tree, const GameData& game, std::string_view blackName,
                             std::string_view whiteName) {
    // Works on a freshly built SGF tree, so a failed placing leaves the caller's game tree
    // untouched.
    return PlaceLine(SgfGameOf(tree), game, blackName, whiteName);
}

std::string SgfTreeText(const GameTree& tree, const GameData& game, std::string_view blackName,
                        std::string_view whiteName) {
    if (Result<SgfGame> kept = TreeWithLine(tree, game, blackName, whiteName)) return WriteSgfGame(*kept);
    // This fallback keeps the line, setup and names, but not the tree's variations or comments.
    return SgfText(game, blackName, whiteName);
}

}  // namespace qxj
