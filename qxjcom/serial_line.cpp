#include "serial_line.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace qxj::line {

std::string DeviceForPort(int32_t port) {
    const char* variable = port == 1 ? "QXJCOM_COM1" : port == 2 ? "QXJCOM_COM2" : nullptr;
    if (!variable) return {};
    if (const char* device = std::getenv(variable); device && *device) return device;
    return port == 1 ? "/dev/ttyS0" : "/dev/ttyS1";
}

std::optional<speed_t> LineSpeed() {
    const char* text = std::getenv("QXJCOM_BAUD");
    if (!text || !*text) return B9600;
    return SpeedForRate(text);
}

std::optional<speed_t> SpeedForRate(const char* text) {
    static constexpr struct {
        long rate;
        speed_t speed;
    } rates[] = {{1200, B1200},     {2400, B2400},     {4800, B4800},     {9600, B9600},
                 {19200, B19200},   {38400, B38400},   {57600, B57600},   {115200, B115200},
                 {230400, B230400}, {460800, B460800}, {921600, B921600}};
    char* end = nullptr;
    const long rate = std::strtol(text, &end, 10);
    if (end == text || *end != '\0') return std::nullopt;
    for (const auto& r : rates)
        if (r.rate == rate) return r.speed;
    return std::nullopt;
}

Result<int> OpenLine(const std::string& device, speed_t speed) {
    struct stat st {};
    if (stat(device.c_str(), &st) != 0) {
        return Fail(device + ": " + std::strerror(errno));
    }
    if (!S_ISCHR(st.st_mode)) {
        return Fail(device + ": not a terminal");
    }
    // Non-blocking: a modem line without carrier would block the open, and the thread polls.
    const int fd = open(device.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        return Fail(device + ": " + std::strerror(errno));
    }
    termios t{};
    if (!isatty(fd) || tcgetattr(fd, &t) != 0) {
        close(fd);
        return Fail(device + ": not a terminal");
    }
    // One program to a line: two reading one device each get half the bytes, and both games break.
    // The lock goes with the descriptor, also when the process dies.
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const Error error = Fail(device + ": " + (errno == EWOULDBLOCK ? "in use by another program" : std::strerror(errno)));
        close(fd);
        return error;
    }
    cfmakeraw(&t);
    t.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB | CSTOPB | CRTSCTS);
    t.c_cflag |= CS8 | CLOCAL | CREAD;
    t.c_iflag &= ~static_cast<tcflag_t>(IXON | IXOFF | IXANY);
    t.c_cc[VMIN] = 0;
    t.c_cc[VTIME] = 0;
    cfsetispeed(&t, speed);
    cfsetospeed(&t, speed);
    if (tcsetattr(fd, TCSANOW, &t) != 0) {
        const Error error = Fail(device + ": " + std::strerror(errno));
        close(fd);
        return error;
    }
    // Bytes from before we listened belong to no game of ours.
    tcflush(fd, TCIOFLUSH);
    return fd;
}

}  // namespace qxj::line
