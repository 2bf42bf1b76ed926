// The entry points of qxjcom.dll: the five every host needs, and farend and comerror, which a host
// may do without.
// Any nonzero result of the five means success.
#pragma once

#include <stdint.h>

#if defined(_WIN32) && defined(__i386__)
#define QXJCOM_CALL __stdcall
#else
#define QXJCOM_CALL
#endif

#define QXJCOM_EXPORT __attribute__((visibility("default")))

// The five, in the order a host looks them up, as X(name, parameters). The declarations below, the
// loader's table and messages, the export list and the link tests' stand-ins (one lacking each
// entry point) are made from this list.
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

// farend(cause, causeSize, words, wordsSize): whether the far end of the line is still there.
//   0 while it is, and while no port is open or no game has begun. 1 once it is gone in a game:
//   `cause` gets why, one short line in lower case without a final stop ("the line hung up" or
//   "the far end fell silent"), and `words` the far end's last words heard as GMP talk (printable
//   ASCII, at most 200 characters, "" when none). Both texts are NUL-terminated and cut to the size
//   given; a null pointer or a size <= 0 skips that text. Never waits. The far end stays gone until
//   closecom or the next initcom. Optional: a host finds it, or not, after the five.
QXJCOM_EXPORT int32_t QXJCOM_CALL farend(char* cause, int32_t causeSize, char* words, int32_t wordsSize);

// comerror(text, size): why the last initcom or newgame failed. 1 with `text` holding the cause,
//   one short line in lower case without a final stop ("nothing answered on /dev/ttyS0 within
//   3 s", "the far end also plays Black", "the far end refused the game", "could not open
//   /dev/ttyS0: permission denied", ...); 0 with `text` "" when the last of them succeeded or none
//   was called. The text is NUL-terminated and cut to `size`; a null pointer or a size <= 0 skips
//   it. closecom leaves the cause, so that a host may close the port before it asks. Never waits.
//   Optional: a host finds it, or not, after farend.
QXJCOM_EXPORT int32_t QXJCOM_CALL comerror(char* text, int32_t size);

#ifdef __cplusplus
}
#endif
