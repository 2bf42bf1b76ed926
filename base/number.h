// The one reader of whole numbers in text: a command line's, a record's, a file's. The standard
// library only.
#pragma once

#include <charconv>
#include <cstdint>
#include <limits>
#include <optional>
#include <string_view>

namespace qxj {

// The number `text` writes in decimal digits, with a minus sign or none, when that is the whole
// text and the number lies in low..high; nothing for anything else (blanks, a plus sign, a
// fraction, a number past int32_t). A caller that allows more (blanks around it) takes them off
// first.
inline std::optional<int32_t> ParseInteger(std::string_view text,
                                           int32_t low = std::numeric_limits<int32_t>::min(),
                                           int32_t high = std::numeric_limits<int32_t>::max()) {
    if (text.empty()) return std::nullopt;
    int32_t value = 0;
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, value);
    if (error != std::errc() || stop != end || value < low || value > high) return std::nullopt;
    return value;
}

}  // namespace qxj
