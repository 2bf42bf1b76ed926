// The GTP side of the bridge, pure: vertices and points, and the engine's answers cut out of its
// output.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <deque>
#include <vector>

#include "point.h"

namespace qxj::gtp {

// What an engine's genmove answer names.
enum class VertexKind { Point, Pass, Resign, Malformed, OffBoard };

struct ParsedVertex {
    VertexKind kind = VertexKind::Malformed;
    Point point;  // for a Point or a Pass
};

// What a genmove answer names: a vertex (base/coords.h reads it), a resignation, a vertex off this
// board (a letter and a number), or nothing at all.
ParsedVertex ParseVertex(std::string_view text);

struct Answer {
    bool ok = false;   // "=" rather than "?"
    std::string text;  // after the mark and an optional id, lines joined by '\n', trimmed
};

// Collects an engine's output and hands out whole answers: a line starting with "=" or "?" up to
// the next empty line. Carriage returns are dropped; text outside an answer is skipped. A line, and
// an answer's text, longer than MaxLine is cut there and ends in "...", so that an engine printing
// without end costs neither memory nor time, and a cut answer is never a move.
class AnswerReader {
public:
    static constexpr size_t MaxLine = 1024;

    void Feed(const char* data, size_t size);
    std::optional<Answer> Take();
    // Bytes kept of the line and the answer under way.
    size_t held() const { return line_.size() + (current_ ? current_->text.size() : 0); }

private:
    void EndLine();

    std::string line_;  // up to MaxLine + 1 characters: one more tells that it was cut
    std::deque<Answer> ready_;
    std::optional<Answer> current_;
};

}  // namespace qxj::gtp
