#include "sgf_reader.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <string>
#include <vector>

#include "coords.h"
#include "number.h"
#include "sgf.h"
#include "sgf_tree.h"
#include "terms.h"

namespace qxj {
namespace {

bool IsSpace(char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }

std::string Quoted(std::string_view value) { return SgfQuoted(value); }

const char* const CutShort = "truncated: the file ends in the middle of the game";

// Whether the game whose "(" is at byte `open` has its ")", values passed over whole.
bool Closed(std::string_view text, size_t open) {
    int64_t depth = 0;
    for (size_t at = open; at < text.size(); ++at) {
        if (text[at] == '(') {
            ++depth;
        } else if (text[at] == ')') {
            if (--depth == 0) return true;
        } else if (text[at] == '[') {
            for (++at; at < text.size() && text[at] != ']'; ++at)
                if (text[at] == '\\') ++at;
            if (at >= text.size()) return false;
        }
    }
    return false;
}

class Reader {
public:
    Result<RecordedGame> Read(std::string_view text, size_t index) {
        ResetGame(out_.game);
        SgfCollection read;
        SgfStop stop;
        Status parsed = ParseSgfInto(text, index + 1, read, &stop);
        if (read.games.size() <= index) {
            if (!parsed) return Error{parsed.error()};
            return Fail("no game " + std::to_string(index + 1) + " in the file: it holds " +
                        std::to_string(read.games.size()));
        }
        // Down the main line, each property applied in the order of the file; a file that breaks
        // off or goes wrong later says first what was wrong before that point. Each node of the file
        // is a node of the game's tree (a node with two moves, two), its notes with the first.
        SgfGame& game = read.games[index];
        std::vector<NodeId> mapped(game.nodes.size(), NoNode);
        for (const SgfNodeId id : game.MainLine()) {
            const SgfNode& node = game.nodes[static_cast<size_t>(id)];
            const bool moves = std::any_of(node.properties.begin(), node.properties.end(), [](const SgfProperty& p) {
                return p.id == "B" || p.id == "W";
            });
            target_ = id == 0 ? RootNode : moves ? NoNode : AddLineNode(out_.game);
            ClearNotes();
            for (const SgfProperty& property : node.properties) {
                values_.clear();
                for (const std::string& raw : property.values) values_.push_back(SgfUnescape(raw));
                // A second move of the file's node (or the root's move) begins a node of the tree,
                // which holds what follows it; the mark says where it stood.
                const bool begins = (property.id == "B" || property.id == "W") && target_ != NoNode;
                if (begins) {
                    Note(property, id == 0, true);
                    if (HasNotes()) out_.game.Tree.Notes(target_) = notes_;
                    ClearNotes();
                }
                if (Status applied = Apply(property.id, values_); !applied) return Error{applied.error()};
                if (begins) target_ = out_.game.Current;
                else Note(property, id == 0, true);
            }
            Unmark();
            if (HasNotes()) out_.game.Tree.Notes(target_) = notes_;
            mapped[static_cast<size_t>(id)] = out_.game.Current;
        }
        // Past the main line only the brackets and parentheses count, as they always did: text out of
        // place there ends the tree where it stands, and the game needs only its closing ")".
        if (!parsed && stop.outOfPlace && stop.mainLineEnd != SIZE_MAX)
            parsed = Closed(text, stop.game) ? Status() : Status(Fail(CutShort));
        if (!parsed) return Error{parsed.error()};
        // The variations are only kept: their moves meet the rules when somebody goes there.
        GameTree& tree = out_.game.Tree;
        std::vector<NodeId> lastChild(game.nodes.size(), NoNode);  // by the file's node of the parent
        for (size_t id = 1; id < game.nodes.size(); ++id) {
            if (mapped[id] != NoNode) continue;
            const SgfNode& node = game.nodes[id];
            move_.reset();
            ClearNotes();
            for (const SgfProperty& property : node.properties) Note(property, false, false);
            Unmark();
            TreeNode added;
            added.move = move_;
            NodeId& last = lastChild[static_cast<size_t>(node.parent)];
            const NodeId at = tree.AddChild(mapped[static_cast<size_t>(node.parent)], added, last);
            last = at;
            if (HasNotes()) tree.Notes(at) = notes_;
            mapped[id] = at;
        }
        // Who moved first: the first move's colour, else PL; kept only where it is not the default.
        const GameHistory history = HistoryOf(out_.game);
        const int32_t first = !history.moves.empty() ? history.moves.front().colour : player_;
        out_.game.Tree.info.firstToMove = first != 0 && first != DefaultFirstToMove(history.handicap) ? first : 0;
        return std::move(out_);
    }

private:
    // Keeps `property` in the tree: in the node's notes (or, for a move off the main line, as its
    // move), else as it is written. `played`: the main line, whose properties Apply took already.
    void Note(const SgfProperty& property, bool root, bool played) {
        const std::string& id = property.id;
        const auto mark = [&] { notes_.unknown.push_back({id, {}}); };
        const bool one = property.values.size() == 1;
        if (id == "B" || id == "W") {
            if (played) return mark();
            const auto p = one ? PointOfSgfLetters(SgfUnescape(property.values.front())) : std::nullopt;
            if (p && !move_ && IsMovePoint(*p)) {
                move_ = PlayedMove{*p, id == "B" ? Black : White};
                return mark();
            }
        } else if (id == "AB" || id == "AW" || id == "AE") {
            std::vector<Point> points;
            std::vector<std::string> values;
            for (const std::string& raw : property.values) values.push_back(SgfUnescape(raw));
            if (Points(values, points)) {
                for (const Point q : points) {
                    if (id == "AE") notes_.cleared.push_back(q);
                    else notes_.setup.push_back({q, id == "AB" ? Black : White});
                }
                return mark();
            }
        } else if (id == "C" && !HasComment(notes_)) {
            notes_.comment = SgfUnescape(property.values.front());
            if (one) return mark();
            notes_.comment.clear();
        } else if (root && one && IsInfo(id) && std::none_of(notes_.unknown.begin(), notes_.unknown.end(),
                                                               [&](const TreeProperty& p) { return p.identifier == id; })) {
            GameInfo& info = out_.game.Tree.info;
            const std::string value = SgfUnescape(property.values.front());
            if (id == "PB") info.blackName = value;
            if (id == "PW") info.whiteName = value;
            if (id == "RU") info.rules = value;
            if (id == "RE") info.result = value;
            if (id == "DT") info.date = value;
            return mark();
        }
        notes_.unknown.push_back({id, property.values});
    }

    // The notes of the next node, their storage kept: most nodes have none.
    void ClearNotes() {
        notes_.setup.clear();
        notes_.cleared.clear();
        notes_.comment.clear();
        notes_.unknown.clear();
    }
    bool HasNotes() const {
        return !notes_.setup.empty() || !notes_.cleared.empty() || !notes_.comment.empty() || !notes_.unknown.empty();
    }

    // A node that holds its move alone needs no notes: most nodes of a record.
    void Unmark() {
        auto& unknown = notes_.unknown;
        if (unknown.size() == 1 && unknown.front().values.empty() &&
            (unknown.front().identifier == "B" || unknown.front().identifier == "W"))
            unknown.clear();
    }

    // Whether the node's comment is taken (by a mark).
    static bool HasComment(const NodeNotes& notes) {
        return std::any_of(notes.unknown.begin(), notes.unknown.end(),
                           [](const TreeProperty& p) { return p.identifier == "C" && p.values.empty(); });
    }

    // The root's game information that GameInfo holds.
    static bool IsInfo(const std::string& id) {
        return id == "KM" || id == "HA" || id == "PB" || id == "PW" || id == "RU" || id == "RE" || id == "DT";
    }

    // Points or rectangles "aa:cc" of the board; false for anything else.
    static bool Points(const std::vector<std::string>& values, std::vector<Point>& points) {
        for (const std::string& value : values) {
            const size_t colon = value.find(':');
            const auto from = PointOfSgfLetters(std::string_view(value).substr(0, colon));
            const auto to = colon == std::string::npos ? from : PointOfSgfLetters(std::string_view(value).substr(colon + 1));
            if (!from || !to || !OnBoard(*from) || !OnBoard(*to)) return false;
            for (int32_t x = std::min(from->x, to->x); x <= std::max(from->x, to->x); ++x)
                for (int32_t y = std::min(from->y, to->y); y <= std::max(from->y, to->y); ++y) points.push_back({x, y});
        }
        return true;
    }

    Status Apply(const std::string& id, const std::vector<std::string>& values) {
        const std::string& value = values.front();
        if (id == "GM" && value != "1") return Fail("not a game of Go (GM[" + value + "])");
        if (id == "SZ" && value != "19") return Fail("board size " + Quoted(value) + ", not 19");
        if (id == "KM") return ReadKomi(value);
        if (id == "HA") return ReadHandicap(value);
        if (id == "PL" && (value == "B" || value == "b")) player_ = Black;
        if (id == "PL" && (value == "W" || value == "w")) player_ = White;
        if (id == "PB" && !blackNamed_) out_.blackName = value, blackNamed_ = true;
        if (id == "PW" && !whiteNamed_) out_.whiteName = value, whiteNamed_ = true;
        if (id == ContinuesProperty && moveNumber_ == 0) out_.continues = value;
        if (id == "B" || id == "W") return Play(id == "B" ? Black : White, values);
        if (id == "AB" || id == "AW" || id == "AE") return Setup(id == "AB" ? Black : id == "AW" ? White : Empty, values);
        return {};
    }

    Status ReadKomi(const std::string& value) {
        const std::optional<double> komi = KomiNumber(value);
        if (!komi) return Fail("komi " + Quoted(value) + " is not a number");
        out_.game.Tree.info.komi = *komi;
        return {};
    }

    Status ReadHandicap(const std::string& value) {
        const char* begin = value.data();
        const char* end = begin + value.size();
        while (begin < end && IsSpace(*begin)) ++begin;
        while (end > begin && IsSpace(end[-1])) --end;
        const std::optional<int32_t> handicap = ParseInteger(std::string_view(begin, end - begin), 0, 9);
        if (!handicap) return Fail("handicap " + Quoted(value) + " is not a number from 0 to 9");
        out_.game.Tree.info.handicap = *handicap;
        return {};
    }

    Status Play(int32_t colour, const std::vector<std::string>& values) {
        ++moveNumber_;
        const std::string move =
            "move " + std::to_string(moveNumber_) + ": " + (colour == Black ? "B " : "W ") + Quoted(values.front());
        const auto p = PointOfSgfLetters(values.front());
        if (values.size() != 1 || !p) return Fail(move + " is no point of a 19x19 board");
        setupTaken_ = true;
        NullObserver none;
        if (!AcceptMove(out_.game, none, *p, colour)) return Fail(move + " is against the rules");
        // The file's node is the tree's node of its first move.
        if (target_ == NoNode) target_ = out_.game.Current;
        return {};
    }

    // Each value a point or a rectangle "aa:cc" of its corners; AE empties them.
    Status Setup(int32_t colour, const std::vector<std::string>& values) {
        points_.clear();
        if (!Points(values, points_)) {
            // An AE the board cannot take is passed over, as it always was; it stays in the tree.
            if (colour == Empty) return {};
            for (const std::string& value : values)
                if (std::vector<Point> one; !Points({value}, one))
                    return Fail("setup stone " + Quoted(value) + " is no point of a 19x19 board");
        }
        if (setupTaken_) out_.setupAfterMoves = true;
        for (const Point q : points_) out_.game.Board[q.x][q.y] = colour;
        return {};
    }

    std::vector<std::string> values_;
    std::vector<Point> points_;
    NodeId target_ = RootNode;  // the tree's node of the file's node being read; none before its move
    NodeNotes notes_;            // that node's
    std::optional<PlayedMove> move_;  // a variation's node's move
    int32_t moveNumber_ = 0;
    int32_t player_ = 0;  // PL's colour, 0 without one
    bool setupTaken_ = false, blackNamed_ = false, whiteNamed_ = false;
    RecordedGame out_;
};

}  // namespace

Result<RecordedGame> ReadSgfGame(std::string_view text, size_t game) { return Reader().Read(text, game); }

}  // namespace qxj
