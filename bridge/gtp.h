// The GTP side of the bridge, pure: vertices and points, and the engine's answers cut out of its
// output.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <deque>
#include <vector>

namespace qxj::gtp {

// What an engine's genmove answer names.
enum class VertexKind { Point, Pass, Resign, Malformed, OffBoard };

struct ParsedVertex {
    VertexKind kind = VertexKind::Malformed;
    int32_t point = 0;  // GMP point 1..361 for a Point, 0 for a Pass
};

// GTP vertices are a column letter A..T without I and a row 1..19 counted from the bottom, case
// ignored; GMP points run 1..361 row by row from the bottom left, 0 the pass. The only place where
// the two meet.
ParsedVertex ParseVertex(std::string_view text);
// "pass" for point 0; "" for a number that is no point.
std::string VertexOfPoint(int32_t point);

struct Answer {
    bool ok = false;   // "=" rather than "?"
    std::string text;  // after the mark and an optional id, lines joined by '\n', trimmed
};

// Collects an engine's output and hands out whole answers: a line starting with "=" or "?" up to
// the next empty line. Carriage returns are dropped; text outside an answer is skipped.
class AnswerReader {
public:
    void Feed(const char* data, size_t size);
    std::optional<Answer> Take();

private:
    std::string buffer_;
    std::deque<Answer> ready_;
    std::optional<Answer> current_;
};

}  // namespace qxj::gtp
