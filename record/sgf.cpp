#include "sgf.h"

#include <algorithm>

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

std::string SgfText(const GameData& game, std::string_view blackName, std::string_view whiteName) {
    std::string text;
    text.reserve(64 + blackName.size() + whiteName.size() + static_cast<size_t>(game.MovesPlayed) * 8);
    text.append("(").append(Eol);
    text.append(";GM[1]SZ[19]TM[60]KM[5.5]");
    if (!IsAscii(blackName) || !IsAscii(whiteName)) text.append("CA[UTF-8]");
    text.append(Eol);
    text.append("PB[").append(SgfEscape(blackName)).append("]");
    text.append("PW[").append(SgfEscape(whiteName)).append("]").append(Eol);

    for (const RecordedMove& move : RecordedMoves(game)) {
        text.append(";").append(move.colour == Black ? "B" : "W");
        text.append("[").append(SgfLetters(move.point())).append("]");
        text.append(Eol);
    }
    text.append(")").append(Eol);
    return text;
}

}  // namespace qxj
