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
        // off or goes wrong later says first what was wrong before that point.
        SgfGame& game = read.games[index];
        for (const SgfNodeId id : game.MainLine()) {
            for (const SgfProperty& property : game.nodes[static_cast<size_t>(id)].properties) {
                values_.clear();
                for (const std::string& raw : property.values) values_.push_back(SgfUnescape(raw));
                if (Status applied = Apply(property.id, values_); !applied) return Error{applied.error()};
            }
        }
        // Past the main line only the brackets and parentheses count, as they always did: text out of
        // place there ends the tree where it stands, and the game needs only its closing ")".
        if (!parsed && stop.outOfPlace && stop.mainLineEnd != SIZE_MAX)
            parsed = Closed(text, stop.game) ? Status() : Status(Fail(CutShort));
        if (!parsed) return Error{parsed.error()};
        TakeSetup();
        // Who moved first: the first move's colour, else PL; kept only where it is not the default.
        const GameHistory history = HistoryOf(out_.game);
        const int32_t first = !history.moves.empty() ? history.moves.front().colour : player_;
        out_.game.Tree.info.firstToMove = first != 0 && first != DefaultFirstToMove(history.handicap) ? first : 0;
        out_.tree = std::move(game);
        return std::move(out_);
    }

private:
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

    std::vector<std::string> values_;
    int32_t moveNumber_ = 0;
    int32_t player_ = 0;  // PL's colour, 0 without one
    bool setupTaken_ = false, blackNamed_ = false, whiteNamed_ = false;
    RecordedGame out_;
};

}  // namespace

Result<RecordedGame> ReadSgfGame(std::string_view text, size_t game) { return Reader().Read(text, game); }

}  // namespace qxj
