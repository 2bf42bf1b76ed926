#include "gtp.h"

#include <cctype>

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
    const bool shaped = v.size() >= 2 && std::isalpha(static_cast<unsigned char>(v[0])) &&
                        v.find_first_not_of("0123456789", 1) == std::string::npos;
    return {shaped ? VertexKind::OffBoard : VertexKind::Malformed, PassPoint};
}

void AnswerReader::Feed(const char* data, size_t size) {
    buffer_.append(data, size);
    size_t start = 0;
    for (size_t end; (end = buffer_.find('\n', start)) != std::string::npos; start = end + 1) {
        std::string line = buffer_.substr(start, end - start);
        std::erase(line, '\r');
        if (!current_) {
            if (line.empty() || (line[0] != '=' && line[0] != '?')) continue;
            // The mark, then an optional command id the bridge never sends but an engine may echo.
            size_t body = 1;
            while (body < line.size() && std::isdigit(static_cast<unsigned char>(line[body]))) ++body;
            current_ = Answer{line[0] == '=', std::string(Trim(std::string_view(line).substr(body)))};
        } else if (line.empty()) {
            ready_.push_back(std::move(*current_));
            current_.reset();
        } else {
            current_->text += (current_->text.empty() ? "" : "\n") + std::string(Trim(line));
        }
    }
    buffer_.erase(0, start);
}

std::optional<Answer> AnswerReader::Take() {
    if (ready_.empty()) return std::nullopt;
    Answer a = std::move(ready_.front());
    ready_.pop_front();
    return a;
}

}  // namespace qxj::gtp
