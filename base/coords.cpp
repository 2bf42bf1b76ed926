/*
 * Converts points to and from text and numbers without keeping any state, with a writer and a
 * reader for each notation that undo each other for points on the board. Input that fits no point
 * ends as -1, an empty string or nullopt. Point counts its rows from the top while GMP and GTP
 * count from the bottom, hence the flips of y.
 */
#include "coords.h"

#include <cctype>

namespace qxj {
namespace {

// GTP leaves out I so that it is not read as J or 1.
constexpr std::string_view GtpColumns = "ABCDEFGHJKLMNOPQRST";

std::string_view Trim(std::string_view s) {
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
    return s;
}

// The lengths are compared first because the loop indexes b by a's length.
bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

}  // namespace

int32_t GmpValue(Point p) {
    if (p.IsPass()) return 0;
    if (!OnBoard(p)) return -1;
    return p.x + BoardSize * (BoardSize - p.y);
}

std::optional<Point> PointOfGmpValue(int32_t value) {
    if (value < 0 || value > BoardSize * BoardSize) return std::nullopt;
    if (value == 0) return PassPoint;
    // Stones start at 1, so one comes off before dividing: 19 gives column 18 % 19 + 1 = 19 in row
    // 19, where 19 % 19 would give column 0.
    return Point{(value - 1) % BoardSize + 1, BoardSize - (value - 1) / BoardSize};
}

std::string GtpVertex(Point p) {
    if (p.IsPass()) return "pass";
    if (!OnBoard(p)) return {};
    return GtpColumns[p.x - 1] + std::to_string(BoardSize + 1 - p.y);
}

std::optional<Point> PointOfGtpVertex(std::string_view text) {
    const std::string_view v = Trim(text);
    if (EqualsIgnoringCase(v, "pass")) return PassPoint;
    // At most two digits follow the letter, so row cannot overflow; "D04" reads as D4.
    if (v.size() < 2 || v.size() > 3) return std::nullopt;
    const auto column = GtpColumns.find(static_cast<char>(std::toupper(static_cast<unsigned char>(v[0]))));
    if (column == std::string_view::npos) return std::nullopt;
    int32_t row = 0;
    for (const char c : v.substr(1)) {
        if (!std::isdigit(static_cast<unsigned char>(c))) return std::nullopt;
        row = row * 10 + (c - '0');
    }
    if (row < 1 || row > BoardSize) return std::nullopt;
    return Point{static_cast<int32_t>(column) + 1, BoardSize + 1 - row};
}

std::string SgfLetters(Point p) {
    if (p.IsPass()) return "tt";
    if (!OnBoard(p)) return {};
    return {static_cast<char>('a' + p.x - 1), static_cast<char>('a' + p.y - 1)};
}

std::optional<Point> PointOfSgfLetters(std::string_view text) {
    // Tested before the bounds, since "tt" works out as (20, 20), off the board.
    if (text.empty() || text == "tt") return PassPoint;
    if (text.size() != 2) return std::nullopt;
    const Point p{text[0] - 'a' + 1, text[1] - 'a' + 1};
    if (!OnBoard(p)) return std::nullopt;
    return p;
}

}  // namespace qxj
