/*
 * Reads the engine's side of GTP: the text of a vertex into a kind and a point, and raw output
 * into answers. Feed gathers bytes in line_, EndLine adds each finished line to current_, and an
 * empty line moves current_ to ready_, from which Take hands answers out in order. Output may
 * arrive split anywhere, since line_ and current_ last from one Feed to the next.
 */
#include "gtp.h"

#include <cctype>
#include <cstring>
#include <utility>

#include "coords.h"

namespace qxj::gtp {

namespace {

std::string Lower(std::string_view text) {
    std::string s(text);
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

std::string_view Trim(std::string_view s) {
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
    return s;
}

}  // namespace

ParsedVertex ParseVertex(std::string_view text) {
    const std::string v = Lower(Trim(text));
    if (v == "resign") return {VertexKind::Resign, PassPoint};
    if (const auto p = PointOfGtpVertex(v)) return {p->IsPass() ? VertexKind::Pass : VertexKind::Point, *p};
    // For text PointOfGtpVertex does not read: one letter and then only digits, as in z99, is
    // OffBoard, while q or d4x is Malformed.
    const bool shaped = v.size() >= 2 && std::isalpha(static_cast<unsigned char>(v[0])) &&
                        v.find_first_not_of("0123456789", 1) == std::string::npos;
    return {shaped ? VertexKind::OffBoard : VertexKind::Malformed, PassPoint};
}

namespace {

// `text` cut to MaxLine characters, marked as cut.
void Cut(std::string& text) {
    if (text.size() <= AnswerReader::MaxLine) return;
    text.resize(AnswerReader::MaxLine);
    text += "...";
}

}  // namespace

void AnswerReader::Feed(const char* data, size_t size) {
    const char* const end = data + size;
    while (data != end) {
        const auto* newline = static_cast<const char*>(std::memchr(data, '\n', static_cast<size_t>(end - data)));
        const char* const stop = newline ? newline : end;
        // Stops storing at MaxLine + 1 characters; the rest of the line is jumped over, or dropped
        // when the chunk ends first.
        for (; data != stop && line_.size() <= MaxLine; ++data)
            if (*data != '\r') line_ += *data;
        if (!newline) return;
        data = newline + 1;
        EndLine();
    }
}

void AnswerReader::EndLine() {
    std::string line = std::exchange(line_, {});
    Cut(line);
    if (!current_) {
        if (line.empty() || (line[0] != '=' && line[0] != '?')) return;
        // The mark, then an optional command id the bridge never sends but an engine may echo.
        size_t body = 1;
        while (body < line.size() && std::isdigit(static_cast<unsigned char>(line[body]))) ++body;
        // For example "=12 D4" becomes an answer that is ok with the text "D4".
        current_ = Answer{line[0] == '=', std::string(Trim(std::string_view(line).substr(body)))};
    } else if (line.empty()) {
        ready_.push_back(std::move(*current_));
        current_.reset();
    } else if (current_->text.size() <= MaxLine) {
        // Text that Cut has shortened here is 1027 characters long, over MaxLine, so later lines
        // add nothing until the empty line.
        if (!current_->text.empty()) current_->text += '\n';
        current_->text += Trim(line);
        Cut(current_->text);
    }
}

std::optional<Answer> AnswerReader::Take() {
    if (ready_.empty()) return std::nullopt;
    Answer a = std::move(ready_.front());
    ready_.pop_front();
    return a;
}

}  // namespace qxj::gtp
