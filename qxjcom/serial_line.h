// The serial device behind COM1 and COM2.
#pragma once

#include <termios.h>

#include <cstdint>
#include <optional>
#include <string>

#include "result.h"

namespace qxj::line {

// QXJCOM_COM1 / QXJCOM_COM2 when set, else /dev/ttyS0 / /dev/ttyS1; "" for any other port.
std::string DeviceForPort(int32_t port);

// QXJCOM_BAUD when set, else 9600; nullopt for a rate the terminal interface does not have.
std::optional<speed_t> LineSpeed();
// The terminal speed for a rate given as text ("9600"); nullopt for any other text.
std::optional<speed_t> SpeedForRate(const char* text);

// Opens a terminal device raw, 8N1, without flow control, non-blocking, with pending input
// discarded, and locks it for this program alone; the descriptor. Fails, saying why, for a missing
// device, one that is not a terminal, or one that another program holds locked.
Result<int> OpenLine(const std::string& device, speed_t speed);

}  // namespace qxj::line
