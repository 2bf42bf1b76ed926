/*
 * Reads SGF text into vectors of nodes linked by index, and writes such trees back as text.
 * ParseSgf and ParseSgfInto run one Parser whose steps share a single byte offset: FindGame leaves
 * it on a game's first ";", Game takes it past the closing ")", and Property and Value consume the
 * pieces between. Results go straight into the caller's collection, so what preceded a failure
 * stays there. Reading and writing keep nesting on an explicit stack, not in recursive calls.
 */
#include "sgf_tree.h"

#include <algorithm>
#include <cctype>
#include <utility>

namespace qxj {
namespace {

const char* const CutShort = "truncated: the file ends in the middle of the game";
constexpr std::string_view Eol = "\r\n";

// The blanks and letters of the C locale, whatever locale the program runs in.
bool IsSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
bool IsUpper(char c) { return c >= 'A' && c <= 'Z'; }
bool IsLetter(char c) { return IsUpper(c) || (c >= 'a' && c <= 'z'); }

std::string Quoted(std::string_view value) { return SgfQuoted(value); }

std::string AtByte(size_t at) { return " at byte " + std::to_string(at + 1); }

class Parser {
public:
    Parser(std::string_view text, size_t games, SgfCollection& out, SgfStop& stop)
        : text_(text), games_(games), out_(out), stop_(stop) {}

    Status Parse() {
        if (text_.size() > SgfMaxBytes)
            return Fail("too large: " + std::to_string(text_.size()) + " bytes, more than the " +
                        std::to_string(SgfMaxBytes) + " of any record");
        while (out_.games.size() < games_ && FindGame()) {
            if (Status game = Game(); !game) return game;
        }
        if (out_.games.empty()) return Fail("not an SGF game record");
        return {};
    }

private:
    // One "(" of the game open around the parser: where to go back to at its ")". Empty "("s in a
    // row share one entry, so that a run of them costs nothing.
    struct Open {
        // The cursor as it stood at the "("; SgfNoNode for the game's own.
        SgfNodeId node;
        int32_t count;
    };

    // Text that is no SGF where it stands, as against a limit crossed.
    Error OutOfPlace(std::string message) {
        stop_.outOfPlace = true;
        return Error{std::move(message)};
    }

    bool AtEnd() const { return at_ >= text_.size(); }
    void SkipSpace() {
        while (!AtEnd() && IsSpace(text_[at_])) ++at_;
    }

    // Moves to the next "(" followed by ";", blanks between them allowed; after it.
    bool FindGame() {
        // The search resumes right after the "(" that failed, so "((;" finds its game at the
        // second one.
        for (size_t open = text_.find('(', at_); open != std::string_view::npos; open = text_.find('(', open + 1)) {
            at_ = open + 1;
            // Reset at each candidate, so that Game records the first ")" of this game and not of
            // an earlier one.
            stop_ = {open, SIZE_MAX, false};
            SkipSpace();
            if (!AtEnd() && text_[at_] == ';') return true;
        }
        at_ = text_.size();
        return false;
    }

    // After a "[": the value up to its "]", escapes kept, into `value` (when given).
    Status Value(std::string* value) {
        const size_t start = at_;
        // The inner step jumps the byte after a "\", so "a\]b]" ends at its last bracket. A "\"
        // that is the text's last byte counts as cut short.
        for (; !AtEnd() && text_[at_] != ']'; ++at_)
            if (text_[at_] == '\\' && ++at_ == text_.size()) break;
        if (AtEnd()) return OutOfPlace(CutShort);
        if (at_ - start > SgfMaxValueBytes)
            return Fail("a property value longer than " + std::to_string(SgfMaxValueBytes) + " bytes" + AtByte(start));
        if (value) value->assign(text_.substr(start, at_ - start));
        ++at_;
        return {};
    }

    // After the game's "(" and at its first ";": the game, to its ")".
    Status Game() {
        // Placed in the collection before it is read, so a failure leaves the nodes so far. The
        // reference holds because no other game is added meanwhile.
        SgfGame& game = out_.games.emplace_back();
        std::vector<Open> open{{SgfNoNode, 1}};
        SgfNodeId cursor = SgfNoNode;  // the node the next ";" follows
        bool after = false;            // past a variation's end: only more variations may come
        while (!open.empty()) {
            SkipSpace();
            if (AtEnd()) return OutOfPlace(CutShort);
            const size_t here = at_;
            const char c = text_[at_++];
            if (c == '(') {
                // No new node since the enclosing "(": in ";B[aa]((;W[bb])(;W[cc]))" the first two
                // "(" share an entry of count 2, and both W nodes become children of the B node.
                if (open.back().node == cursor) {
                    ++open.back().count;
                } else {
                    // `open` also holds the game's own entry, so exactly SgfMaxDepth variations
                    // fit; a "(" that shares an entry adds no depth.
                    if (static_cast<int32_t>(open.size()) > SgfMaxDepth)
                        return Fail("variations inside each other more than " + std::to_string(SgfMaxDepth) +
                                    " deep" + AtByte(here));
                    open.push_back({cursor, 1});
                }
                after = false;
            } else if (c == ')') {
                if (stop_.mainLineEnd == SIZE_MAX) stop_.mainLineEnd = here;
                cursor = open.back().node;
                if (--open.back().count == 0) open.pop_back();
                after = true;
            } else if (after) {
                // Other readers pass over what follows a variation's end; so do we, values whole.
                if (c == '[') {
                    // A value such as "[(x)]" is passed whole, or its parentheses would be taken
                    // for the tree's.
                    if (Status skipped = Value(nullptr); !skipped) return skipped;
                }
            } else if (c == ';') {
                if (++nodes_ > SgfMaxNodes)
                    return Fail("more than " + std::to_string(SgfMaxNodes) + " nodes" + AtByte(here));
                // True once per game, at its first ";": the cursor returns to SgfNoNode only as
                // the last entry closes.
                if (cursor == SgfNoNode) {
                    game.nodes.emplace_back();
                    cursor = 0;
                } else {
                    cursor = game.Add(cursor);
                }
            } else if (IsLetter(c) && cursor != open.back().node) {
                // The condition needs a ";" since the "(", so in "(;B[aa](W[bb]))" the W is
                // refused, not given to the B node. Property must read the letter itself, hence
                // the step back.
                --at_;
                if (Status property = Property(game.nodes[static_cast<size_t>(cursor)]); !property) return property;
            } else {
                return OutOfPlace("not an SGF game record: " + Quoted(std::string_view(&c, 1)) + AtByte(here));
            }
        }
        return {};
    }

    // At a letter: one property and its values, added to `node` once complete.
    Status Property(SgfNode& node) {
        const size_t start = at_;
        SgfProperty property;
        for (; !AtEnd() && IsLetter(text_[at_]); ++at_)
            if (IsUpper(text_[at_])) property.id += text_[at_];
        if (property.id.empty())
            return OutOfPlace("not an SGF game record: " + Quoted(text_.substr(start, at_ - start)) + AtByte(start));
        for (SkipSpace(); !AtEnd() && text_[at_] == '['; SkipSpace()) {
            if (++values_ > SgfMaxValues)
                return Fail("more than " + std::to_string(SgfMaxValues) + " property values" + AtByte(at_));
            ++at_;
            if (Status value = Value(&property.values.emplace_back()); !value) return value;
        }
        if (AtEnd()) return OutOfPlace(CutShort);
        // Reader::Apply takes values.front() unchecked, and relies on this.
        if (property.values.empty()) return OutOfPlace("property " + Quoted(property.id) + " without a value" + AtByte(at_));
        node.properties.push_back(std::move(property));
        return {};
    }

    std::string_view text_;
    size_t games_;
    SgfCollection& out_;
    SgfStop& stop_;
    size_t at_ = 0;
    // Totals over all games of the text; Game does not reset them.
    int32_t nodes_ = 0, values_ = 0;
};

void WriteNode(const SgfNode& node, std::string& text) {
    text += ';';
    for (size_t i = 0; i < node.properties.size(); ++i) {
        const SgfProperty& property = node.properties[i];
        // FF, PB, PW, AB have kinds 0, 1, 1, 2, so breaks fall before PB and before AB. The first
        // property stays on the line of the ";".
        if (i > 0 && SgfPropertyKind(property.id) != SgfPropertyKind(node.properties[i - 1].id)) text += Eol;
        text += property.id;
        // Values go out raw: a caller that builds a node itself must have escaped "]" and "\"
        // already.
        for (const std::string& value : property.values) text.append("[").append(value).append("]");
    }
    text += Eol;
}

}  // namespace

int SgfPropertyKind(std::string_view id) {
    static constexpr std::string_view Players[] = {"PB", "PW", "BR", "WR", "BT", "WT"};
    static constexpr std::string_view Setup[] = {"AB", "AW", "AE", "PL"};
    if (std::find(std::begin(Players), std::end(Players), id) != std::end(Players)) return 1;
    if (std::find(std::begin(Setup), std::end(Setup), id) != std::end(Setup)) return 2;
    return 0;
}

const SgfProperty* SgfNode::Find(std::string_view id) const {
    const auto found = std::find_if(properties.begin(), properties.end(), [&](const SgfProperty& p) { return p.id == id; });
    return found == properties.end() ? nullptr : &*found;
}

SgfProperty* SgfNode::Find(std::string_view id) {
    // as_const picks the const overload; without it this would call itself without end.
    return const_cast<SgfProperty*>(std::as_const(*this).Find(id));
}

SgfNodeId SgfGame::Add(SgfNodeId parent) {
    const auto id = static_cast<SgfNodeId>(nodes.size());
    nodes.emplace_back().parent = parent;
    // Looked up after the append, which may move the vector's storage; a reference to the parent
    // taken earlier would dangle. `parent` must be an existing index, never SgfNoNode.
    nodes[static_cast<size_t>(parent)].children.push_back(id);
    return id;
}

std::vector<SgfNodeId> SgfGame::MainLine() const {
    std::vector<SgfNodeId> line;
    for (SgfNodeId node = nodes.empty() ? SgfNoNode : 0; node != SgfNoNode;) {
        line.push_back(node);
        const auto& children = nodes[static_cast<size_t>(node)].children;
        node = children.empty() ? SgfNoNode : children.front();
    }
    return line;
}

Status ParseSgfInto(std::string_view text, size_t games, SgfCollection& read, SgfStop* stop) {
    read.games.clear();
    SgfStop ignored;
    // `stop` is first written at a "(", so text without one, or too large, leaves it as passed.
    return Parser(text, games, read, stop ? *stop : ignored).Parse();
}

Result<SgfCollection> ParseSgf(std::string_view text, size_t games) {
    SgfCollection read;
    if (Status parsed = ParseSgfInto(text, games, read); !parsed) return Error{parsed.error()};
    return read;
}

std::string WriteSgfGame(const SgfGame& game) {
    std::string text;
    if (game.nodes.empty()) return text;
    // Depth first without recursion: each step a node to write (after a "(" when it begins a
    // variation), or a variation to close.
    struct Step {
        SgfNodeId node;
        enum { Node, Variation, Close } what;
    };
    std::vector<Step> steps{{0, Step::Variation}};
    while (!steps.empty()) {
        const Step step = steps.back();
        steps.pop_back();
        if (step.what == Step::Close) {
            text.append(")").append(Eol);
            continue;
        }
        if (step.what == Step::Variation) {
            text.append("(").append(Eol);
            // Lies below the children on the stack, so the ")" comes out after the whole
            // variation.
            steps.push_back({step.node, Step::Close});
        }
        const SgfNode& node = game.nodes[static_cast<size_t>(step.node)];
        WriteNode(node, text);
        // A lone child continues the line without parentheses: "(;B[aa](;W[bb]))" comes out as
        // ";B[aa]" and ";W[bb]" in one pair, the same tree. A leaf pushes nothing, so the pending
        // Close comes next.
        if (node.children.size() == 1) {
            steps.push_back({node.children.front(), Step::Node});
        } else {
            // Pushed last to first, so that the first comes out first.
            for (auto child = node.children.rbegin(); child != node.children.rend(); ++child)
                steps.push_back({*child, Step::Variation});
        }
    }
    return text;
}

std::string WriteSgf(const SgfCollection& collection) {
    std::string text;
    for (const SgfGame& game : collection.games) text += WriteSgfGame(game);
    return text;
}

std::string SgfQuoted(std::string_view value) {
    constexpr size_t Longest = 20;
    std::string text = "\"";
    // The cast matters because isprint is undefined for a negative char. Of 25 bytes, the first 20
    // are shown, then "...".
    for (const char c : value.substr(0, Longest)) text += std::isprint(static_cast<unsigned char>(c)) ? c : '?';
    return text + (value.size() > Longest ? "...\"" : "\"");
}

std::string SgfUnescape(std::string_view raw) {
    std::string text;
    text.reserve(raw.size());
    for (size_t i = 0; i < raw.size(); ++i) {
        if (raw[i] != '\\') {
            text += raw[i];
            continue;
        }
        // The byte after a "\" is taken as it is, so "\]" gives "]" and "\\" gives one "\"; a "\"
        // at the very end is dropped.
        if (++i == raw.size()) break;
        // Only a differing second byte goes too: after a "\", "\r\n" vanishes whole, while of
        // "\n\n" the second stays as a line break.
        if (raw[i] == '\n' || raw[i] == '\r') {
            // A soft line break: "\" and the line break ("\n", "\r", "\r\n" or "\n\r") go.
            if (i + 1 < raw.size() && (raw[i + 1] == '\n' || raw[i + 1] == '\r') && raw[i + 1] != raw[i]) ++i;
            continue;
        }
        text += raw[i];
    }
    return text;
}

}  // namespace qxj
