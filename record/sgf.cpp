#include "sgf.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "coords.h"

namespace qxj {

namespace {

constexpr std::string_view Eol = "\r\n";

bool IsAscii(std::string_view text) {
    return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

}  // namespace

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
    const bool player = moves.empty() && FirstToMove(history) != DefaultFirstToMove(history.handicap);
    if (!history.setup.empty() || player) {
        std::vector<SetupStone> setup = history.setup;
        std::sort(setup.begin(), setup.end(), [](const SetupStone& a, const SetupStone& b) {
            return a.point.x != b.point.x ? a.point.x < b.point.x : a.point.y < b.point.y;
        });
        for (const int32_t colour : {Black, White}) {
            bool named = false;
            for (const SetupStone& stone : setup) {
                if (stone.colour != colour || !OnBoard(stone.point)) continue;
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

}  // namespace qxj
