#include "sgf_reader.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <string>
#include <vector>

#include "coords.h"
#include "sgf.h"

namespace qxj {
namespace {

const char* const CutShort = "truncated: the file ends in the middle of the game";

bool IsSpace(char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }
bool IsLetter(char c) { return std::isalpha(static_cast<unsigned char>(c)) != 0; }

// A value as the file wrote it, shortened for a message.
std::string Quoted(std::string_view value) {
    constexpr size_t Longest = 20;
    std::string text = "\"";
    for (const char c : value.substr(0, Longest)) text += std::isprint(static_cast<unsigned char>(c)) ? c : '?';
    return text + (value.size() > Longest ? "...\"" : "\"");
}

class Reader {
public:
    explicit Reader(std::string_view text) : text_(text) {}

    Result<RecordedGame> Read() {
        ResetGame(out_.game);
        if (!FindGame()) return Fail("not an SGF game record");
        // Down the main line: every node in turn, into the first variation wherever one begins.
        int32_t depth = 1;
        for (;;) {
            SkipSpace();
            if (AtEnd()) return Fail(CutShort);
            const char c = text_[at_++];
            if (c == ';') {
                if (Status node = Node(); !node) return Error{node.error()};
            } else if (c == '(') {
                ++depth;
            } else if (c == ')') {
                --depth;
                break;
            } else {
                return Fail("not an SGF game record: " + Quoted(std::string_view(&c, 1)) + " at byte " +
                            std::to_string(at_));
            }
        }
        TakeSetup();
        // Who moved first: the first move's colour, else PL; kept only where it is not the default.
        const GameHistory history = HistoryOf(out_.game);
        const int32_t first = !history.moves.empty() ? history.moves.front().colour : player_;
        out_.game.Tree.info.firstToMove = first != 0 && first != DefaultFirstToMove(history.handicap) ? first : 0;
        // The other variations, up to the end of the game, for a file cut short.
        while (depth > 0) {
            SkipSpace();
            if (AtEnd()) return Fail(CutShort);
            const char c = text_[at_++];
            if (c == '(') ++depth;
            else if (c == ')') --depth;
            else if (c == '[' && !SkipValue()) return Fail(CutShort);
        }
        return std::move(out_);
    }

private:
    bool AtEnd() const { return at_ >= text_.size(); }
    void SkipSpace() {
        while (!AtEnd() && IsSpace(text_[at_])) ++at_;
    }

    // Moves past the first "(" followed by ";", blanks between them allowed.
    bool FindGame() {
        for (size_t open = text_.find('('); open != std::string_view::npos; open = text_.find('(', open + 1)) {
            at_ = open + 1;
            SkipSpace();
            if (!AtEnd() && text_[at_] == ';') return true;
        }
        return false;
    }

    // After a "[": past its "]", escapes honoured. False when the text ends first.
    bool SkipValue() {
        for (; !AtEnd(); ++at_) {
            if (text_[at_] == '\\') ++at_;
            else if (text_[at_] == ']') {
                ++at_;
                return true;
            }
        }
        return false;
    }

    // The properties of one node, each applied as it is read.
    Status Node() {
        for (;;) {
            SkipSpace();
            if (AtEnd()) return Fail(CutShort);
            if (!IsLetter(text_[at_])) return {};
            // Old files write identifiers with lower-case letters between the capitals.
            const size_t start = at_;
            std::string id;
            for (; !AtEnd() && IsLetter(text_[at_]); ++at_)
                if (std::isupper(static_cast<unsigned char>(text_[at_]))) id += text_[at_];
            if (id.empty())
                return Fail("not an SGF game record: " + Quoted(text_.substr(start, at_ - start)) + " at byte " +
                            std::to_string(start + 1));
            std::vector<std::string> values;
            for (SkipSpace(); !AtEnd() && text_[at_] == '['; SkipSpace()) {
                std::string value;
                for (++at_; !AtEnd() && text_[at_] != ']'; ++at_) {
                    if (text_[at_] == '\\' && ++at_ == text_.size()) break;
                    value += text_[at_];
                }
                if (AtEnd()) return Fail(CutShort);
                ++at_;
                values.push_back(std::move(value));
            }
            if (AtEnd()) return Fail(CutShort);
            if (values.empty()) return Fail("property " + Quoted(id) + " without a value at byte " + std::to_string(at_ + 1));
            if (Status applied = Apply(id, values); !applied) return applied;
        }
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
        if (id == "AB" || id == "AW") return Setup(id == "AB" ? Black : White, values);
        return {};
    }

    Status ReadKomi(const std::string& value) {
        const char* begin = value.data();
        const char* end = begin + value.size();
        while (begin < end && IsSpace(*begin)) ++begin;
        while (end > begin && IsSpace(end[-1])) --end;
        double komi = 0;
        const auto [stop, error] = std::from_chars(begin, end, komi);
        if (error != std::errc() || stop != end || !std::isfinite(komi))
            return Fail("komi " + Quoted(value) + " is not a number");
        out_.game.Tree.info.komi = komi;
        return {};
    }

    Status ReadHandicap(const std::string& value) {
        const char* begin = value.data();
        const char* end = begin + value.size();
        while (begin < end && IsSpace(*begin)) ++begin;
        while (end > begin && IsSpace(end[-1])) --end;
        int32_t handicap = -1;
        const auto [stop, error] = std::from_chars(begin, end, handicap);
        if (error != std::errc() || stop != end || handicap < 0 || handicap > 9)
            return Fail("handicap " + Quoted(value) + " is not a number from 0 to 9");
        out_.game.Tree.info.handicap = handicap;
        return {};
    }

    // The stones on the board before the first move are the game's setup, column by column.
    void TakeSetup() {
        if (setupTaken_) return;
        setupTaken_ = true;
        auto& setup = out_.game.Tree.Notes(RootNode).setup;
        for (int32_t x = 1; x <= BoardSize; ++x)
            for (int32_t y = 1; y <= BoardSize; ++y)
                if (out_.game.Board[x][y] != Empty) setup.push_back({{x, y}, out_.game.Board[x][y]});
    }

    Status Play(int32_t colour, const std::vector<std::string>& values) {
        ++moveNumber_;
        const std::string move =
            "move " + std::to_string(moveNumber_) + ": " + (colour == Black ? "B " : "W ") + Quoted(values.front());
        const auto p = PointOfSgfLetters(values.front());
        if (values.size() != 1 || !p) return Fail(move + " is no point of a 19x19 board");
        TakeSetup();
        NullObserver none;
        if (!AcceptMove(out_.game, none, *p, colour)) return Fail(move + " is against the rules");
        return {};
    }

    // Each value a point or a rectangle "aa:cc" of its corners.
    Status Setup(int32_t colour, const std::vector<std::string>& values) {
        for (const std::string& value : values) {
            const size_t colon = value.find(':');
            const auto from = PointOfSgfLetters(std::string_view(value).substr(0, colon));
            const auto to = colon == std::string::npos ? from : PointOfSgfLetters(std::string_view(value).substr(colon + 1));
            if (!from || !to || !OnBoard(*from) || !OnBoard(*to))
                return Fail("setup stone " + Quoted(value) + " is no point of a 19x19 board");
            if (setupTaken_) out_.setupAfterMoves = true;
            for (int32_t x = std::min(from->x, to->x); x <= std::max(from->x, to->x); ++x)
                for (int32_t y = std::min(from->y, to->y); y <= std::max(from->y, to->y); ++y) {
                    out_.game.Board[x][y] = colour;
                    // After a move, the stone belongs to the line's latest node, where a replay finds it.
                    if (setupTaken_) out_.game.Tree.Notes(out_.game.Current).setup.push_back({{x, y}, colour});
                }
        }
        return {};
    }

    std::string_view text_;
    size_t at_ = 0;
    int32_t moveNumber_ = 0;
    int32_t player_ = 0;  // PL's colour, 0 without one
    bool setupTaken_ = false, blackNamed_ = false, whiteNamed_ = false;
    RecordedGame out_;
};

}  // namespace

Result<RecordedGame> ReadSgfGame(std::string_view text) { return Reader(text).Read(); }

}  // namespace qxj
