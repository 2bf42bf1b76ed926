// The five entry points of qxjcom.dll. Any nonzero result means success.
#pragma once

#include <stdint.h>

#if defined(_WIN32) && defined(__i386__)
#define QXJCOM_CALL __stdcall
#else
#define QXJCOM_CALL
#endif

#define QXJCOM_EXPORT __attribute__((visibility("default")))

// The entry points, in the order a host looks them up, as X(name, parameters). The declarations
// below, the loader's table and messages, and the test stand-ins are all made from this list.
//
// initcom(port): opens COM`port` (1 or 2) and starts serving the line. On the port already open:
//   keeps it and the game on it.
// newgame(colour): starts a game as `colour` (1 Black, 2 White); on a game already under way with
//   the same colour, resumes it. Black waits up to a few seconds for the peer to take the game;
//   White returns at once.
// sendxy(x, y): hands the local move (x, y), or (0, 0) for a pass, to the line; never waits.
// receivexy(x, y): takes the opponent's next move, once; never waits. Zero when none is there.
// closecom(): stops serving the line and closes the device; harmless with nothing open.
#define QXJCOM_ENTRY_POINTS(X)            \
    X(initcom, (int32_t port))            \
    X(newgame, (int32_t colour))          \
    X(sendxy, (int32_t x, int32_t y))     \
    X(receivexy, (int32_t* x, int32_t* y)) \
    X(closecom, (void))

#ifdef __cplusplus
extern "C" {
#endif

#define QXJCOM_DECLARE(name, parameters) QXJCOM_EXPORT int32_t QXJCOM_CALL name parameters;
QXJCOM_ENTRY_POINTS(QXJCOM_DECLARE)
#undef QXJCOM_DECLARE

#ifdef __cplusplus
}
#endif
