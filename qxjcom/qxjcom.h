// The five entry points of qxjcom.dll. Any nonzero result means success.
#pragma once

#include <stdint.h>

#ifndef QXJCOM_CALL
#if defined(_WIN32) && defined(__i386__)
#define QXJCOM_CALL __stdcall
#else
#define QXJCOM_CALL
#endif
#endif

#define QXJCOM_EXPORT __attribute__((visibility("default")))

#ifdef __cplusplus
extern "C" {
#endif

// Opens COM`port` (1 or 2) and starts serving the line. On the port already open: keeps it and
// the game on it.
QXJCOM_EXPORT int32_t QXJCOM_CALL initcom(int32_t port);
// Starts a game as `colour` (1 Black, 2 White); on a game already under way with the same colour,
// resumes it. Black waits up to a few seconds for the peer to take the game; White returns at once.
QXJCOM_EXPORT int32_t QXJCOM_CALL newgame(int32_t colour);
// Hands the local move (x, y), or (0, 0) for a pass, to the line; never waits.
QXJCOM_EXPORT int32_t QXJCOM_CALL sendxy(int32_t x, int32_t y);
// Takes the opponent's next move, once; never waits. Zero when none is there.
QXJCOM_EXPORT int32_t QXJCOM_CALL receivexy(int32_t* x, int32_t* y);
// Stops serving the line and closes the device; harmless with nothing open.
QXJCOM_EXPORT int32_t QXJCOM_CALL closecom(void);

#ifdef __cplusplus
}
#endif
