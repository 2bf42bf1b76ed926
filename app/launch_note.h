// What the launcher tells the board through its environment: who the opponent is, and whether
// GNU Go was wanted but is not installed. Plain text in, plain text out; no Qt.
#pragma once

#include <functional>
#include <string>

namespace qxj {

struct LaunchNote {
    std::string opponent;       // "Opponent: ..." for the window, empty when the launcher named none
    bool gnugoMissing = false;  // the board started on the serial ports for want of GNU Go
};

// Reads QXJBOARD_OPPONENT and QXJBOARD_NOTICE through `lookup` (getenv by default). The name is
// made safe to show: control characters become spaces, outer spaces go, and it is cut to at most
// OpponentLimit bytes on a character boundary.
LaunchNote ReadLaunchNote(const std::function<const char*(const char*)>& lookup);
LaunchNote ReadLaunchNote();

inline constexpr size_t OpponentLimit = 160;

// The box shown once when GNU Go is missing.
inline constexpr const char* GnuGoMissingText =
    "GNU Go is not installed, so the board starts on the serial ports (COM1, COM2).\n\n"
    "To play GNU Go, install it (as root: apt install gnugo), then start the board again.";

}  // namespace qxj
