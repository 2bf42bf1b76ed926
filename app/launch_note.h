// What the launcher tells the board through its environment: who the opponent is, and whether
// GNU Go was wanted but is not installed. Plain text in, plain text out; no Qt.
#pragma once

#include <chrono>
#include <cstdint>
#include <ctime>
#include <functional>
#include <optional>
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

// What the launcher lays behind the board's port (QXJBOARD_LINE): nothing known; a cable laid
// anew with a fresh opponent each time the board lets go of it ("fresh": GNU Go, an engine); one
// cable to the other board of a pair, cut for good when either board ends ("pair"); one TCP
// connection to a board on another machine, gone for good when it drops ("tcp").
enum class LaunchedLine { Unknown, Fresh, Pair, Tcp };
LaunchedLine ReadLaunchedLine(const std::function<const char*(const char*)>& lookup);
LaunchedLine ReadLaunchedLine();

// The device the library opens for `port` (1 or 2): QXJCOM_COM1 or QXJCOM_COM2, else /dev/ttyS0 or
// /dev/ttyS1; "" for any other port.
std::string PortDevice(int32_t port);

// Which cable end lies at `path` (the link itself, not what it points to): a cable laid anew gives
// another; none when nothing is there.
struct CableStamp {
    unsigned long long inode = 0;
    timespec changed{};
    bool operator==(const CableStamp& o) const {
        return inode == o.inode && changed.tv_sec == o.changed.tv_sec && changed.tv_nsec == o.changed.tv_nsec;
    }
};
std::optional<CableStamp> StampOf(const std::string& path);

// How long Start waits for the launcher's fresh opponent, and what it says beneath "initcom error!!"
// when none came.
inline constexpr std::chrono::seconds FreshLineWait{10};
inline constexpr const char* NoFreshLineCause =
    "No fresh opponent came to the line within 10 s: the terminal that started the board says why. "
    "Start again, or close the board and start it anew.";

// Beneath "initcom error!!" when the other board of a pair has gone and its cable with it.
inline constexpr const char* PairGoneCause =
    "The other board has gone, and the cable between the two boards with it. Both boards must be "
    "started again: close this one, then start the pair anew (./run --pair, or qxjboard --pair).";

// Beneath "initcom error!!" when the connection to the board on another machine has dropped.
inline constexpr const char* TcpGoneCause =
    "The board at the other end of the connection has gone, and the connection with it. Both boards "
    "must be started again: close this one, then start both anew (./run --listen on one machine, "
    "./run --connect on the other).";

// The box shown once when GNU Go is missing.
inline constexpr const char* GnuGoMissingText =
    "GNU Go is not installed, so the board starts on the serial ports (COM1, COM2).\n\n"
    "To play GNU Go, install it (as root: apt install gnugo), then start the board again.";

}  // namespace qxj
