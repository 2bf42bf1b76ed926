/*
 * Turns the launcher's environment variables into plain values and identifies the cable end at a
 * path. The parsing readers take a lookup function, and their overloads without one pass getenv.
 * Nothing is cached, so a later call sees the environment or file system as it then is.
 */
#include "launch_note.h"

#include <sys/stat.h>

#include <cstdlib>
#include <string_view>

namespace qxj {

namespace {

std::string Shown(std::string_view text) {
    std::string out;
    // The cast keeps UTF-8 bytes from 0x80 up: as a signed char they would be negative and turn
    // into spaces.
    for (const char c : text) out += static_cast<unsigned char>(c) < 0x20 || c == 0x7f ? ' ' : c;
    const size_t first = out.find_first_not_of(' ');
    if (first == std::string::npos) return {};
    out = out.substr(first, out.find_last_not_of(' ') - first + 1);
    if (out.size() > OpponentLimit) {
        size_t cut = OpponentLimit;
        // Not inside a UTF-8 sequence: back up over continuation bytes to the start of a character.
        while (cut > 0 && (static_cast<unsigned char>(out[cut]) & 0xc0) == 0x80) --cut;
        // A 200-byte ASCII name keeps 160 bytes here; the dots are added on top, giving up to 163.
        out = out.substr(0, cut);
        out.erase(out.find_last_not_of(' ') + 1);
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

LaunchedLine ReadLaunchedLine(const std::function<const char*(const char*)>& lookup) {
    const char* line = lookup("QXJBOARD_LINE");
    // A string_view must not be built from null, so an unset variable becomes empty text and ends
    // as Unknown.
    const std::string_view text = line ? line : "";
    if (text == "fresh") return LaunchedLine::Fresh;
    if (text == "pair") return LaunchedLine::Pair;
    return text == "tcp" ? LaunchedLine::Tcp : LaunchedLine::Unknown;
}

LaunchedLine ReadLaunchedLine() {
    return ReadLaunchedLine([](const char* name) { return static_cast<const char*>(std::getenv(name)); });
}

std::string PortDevice(int32_t port) {
    const char* variable = port == 1 ? "QXJCOM_COM1" : port == 2 ? "QXJCOM_COM2" : nullptr;
    if (!variable) return {};
    // A variable set to nothing counts as unset.
    if (const char* device = std::getenv(variable); device && *device) return device;
    return port == 1 ? "/dev/ttyS0" : "/dev/ttyS1";
}

std::optional<CableStamp> StampOf(const std::string& path) {
    struct stat st {};
    // lstat looks at a symbolic link itself, so a link laid anew differs even with the same
    // target.
    if (path.empty() || lstat(path.c_str(), &st) != 0) return std::nullopt;
    return CableStamp{static_cast<unsigned long long>(st.st_ino), st.st_ctim};
}

LaunchNote ReadLaunchNote() {
    return ReadLaunchNote([](const char* name) { return static_cast<const char*>(std::getenv(name)); });
}

}  // namespace qxj
