/*
 * Turns two environment variables into a LaunchNote, reading them through a replaceable lookup;
 * the opponent's text is cleaned and shortened before use, while the notice is only compared with
 * one fixed word.
 */
#include "launch_note.h"

#include <cstdlib>
#include <string_view>

namespace qxj {

namespace {

std::string Shown(std::string_view text) {
    std::string out;
    // Without the cast, UTF-8 bytes from 0x80 up would be negative where char is signed, and would
    // turn into spaces.
    for (const char c : text) out += static_cast<unsigned char>(c) < 0x20 || c == 0x7f ? ' ' : c;
    const size_t first = out.find_first_not_of(' ');
    if (first == std::string::npos) return {};
    out = out.substr(first, out.find_last_not_of(' ') - first + 1);
    if (out.size() > OpponentLimit) {
        size_t cut = OpponentLimit;
        // Not inside a UTF-8 sequence: back up over continuation bytes to the start of a character.
        while (cut > 0 && (static_cast<unsigned char>(out[cut]) & 0xc0) == 0x80) --cut;
        out = out.substr(0, cut);
        out.erase(out.find_last_not_of(' ') + 1);
        // The dots come on top of the limit: a 200-byte ASCII name without spaces ends as 163
        // bytes.
        out += "...";
    }
    return out;
}

}  // namespace

LaunchNote ReadLaunchNote(const std::function<const char*(const char*)>& lookup) {
    LaunchNote note;
    if (const char* opponent = lookup("QXJBOARD_OPPONENT")) {
        const std::string name = Shown(opponent);
        if (!name.empty()) note.opponent = "Opponent: " + name;
    }
    if (const char* notice = lookup("QXJBOARD_NOTICE")) note.gnugoMissing = std::string_view(notice) == "gnugo-missing";
    return note;
}

LaunchNote ReadLaunchNote() {
    return ReadLaunchNote([](const char* name) { return static_cast<const char*>(std::getenv(name)); });
}

}  // namespace qxj
