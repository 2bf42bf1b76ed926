#include "gtp.h"

#include <cctype>

namespace qxj::gtp {

namespace {

constexpr int32_t Size = 19;
// Column letters of the board; GTP leaves out I so that it is not read as J or 1.
constexpr std::string_view Columns = "ABCDEFGHJKLMNOPQRST";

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
    if (v == "pass") return {VertexKind::Pass, 0};
    if (v == "resign") return {VertexKind::Resign, 0};
    if (v.size() < 2 || v.size() > 3 || !std::isalpha(static_cast<unsigned char>(v[0]))) return {};
    int32_t row = 0;
    for (size_t i = 1; i < v.size(); ++i) {
        if (!std::isdigit(static_cast<unsigned char>(v[i]))) return {};
        row = row * 10 + (v[i] - '0');
    }
    const auto column = Columns.find(static_cast<char>(std::toupper(static_cast<unsigned char>(v[0]))));
    if (column == std::string_view::npos || row < 1 || row > Size) return {VertexKind::OffBoard, 0};
    return {VertexKind::Point, static_cast<int32_t>(column) + 1 + Size * (row - 1)};
}

std::string VertexOfPoint(int32_t point) {
    if (point == 0) return "pass";
    if (point < 1 || point > Size * Size) return {};
    return std::string(1, Columns[(point - 1) % Size]) + std::to_string((point - 1) / Size + 1);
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
