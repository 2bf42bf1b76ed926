// The entry points of qxjcom.dll: the five every host needs, and the optional ones (the far end's
// state, why a start failed, the game's terms, taking moves back), which a host may do without.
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

// What the entry points answer, by name; the numbers are fixed, hosts compare with them.
// initcom, newgame, sendxy, closecom, setterms, takeback, answerundo: done, or not (a host of the
// five takes any nonzero result for done).
#define QXJCOM_FAILED 0
#define QXJCOM_DONE 1
// receivexy: a move was written, or none is there.
#define QXJCOM_NO_MOVE 0
#define QXJCOM_MOVE 1
// farend: the far end is there, or gone.
#define QXJCOM_FAR_END_THERE 0
#define QXJCOM_FAR_END_GONE 1
// comerror: a cause was written, or there is none.
#define QXJCOM_NO_CAUSE 0
#define QXJCOM_CAUSE 1
// getterms: not yet agreed, agreed, or White refused the far end's game.
#define QXJCOM_TERMS_PENDING 0
#define QXJCOM_TERMS_AGREED 1
#define QXJCOM_TERMS_REFUSED (-1)
// takebackanswer: no request since newgame, waiting for the far end, taken back, refused.
#define QXJCOM_TAKEBACK_NONE 0
#define QXJCOM_TAKEBACK_WAITING 1
#define QXJCOM_TAKEBACK_TAKEN 2
#define QXJCOM_TAKEBACK_REFUSED 3

#ifdef __cplusplus
extern "C" {
#endif

#define QXJCOM_DECLARE(name, parameters) QXJCOM_EXPORT int32_t QXJCOM_CALL name parameters;
QXJCOM_ENTRY_POINTS(QXJCOM_DECLARE)
#undef QXJCOM_DECLARE

// The optional ones, which a host finds, or not, after the five, without a word; a library
// without them plays as before. As O(name, parameters), in the order a host looks them up.
//
// farend(cause, causeSize, words, wordsSize): whether the far end of the line is still there.
//   0 while it is, and while no port is open or no game has begun (but a line that hangs up while
//   White waits for the far end's NEWGAME counts as gone). 1 once it is gone in a game:
//   `cause` gets why, one short line in lower case without a final stop ("the line hung up" or
//   "the far end fell silent"), and `words` the far end's last words heard as GMP talk (printable
//   ASCII, at most 200 characters, "" when none). Both texts are NUL-terminated and cut to the size
//   given; a null pointer or a size <= 0 skips that text. Never waits. The far end stays gone until
//   closecom or the next initcom.
// comerror(text, size): why the last initcom, newgame or setterms failed, or why the game White
//   waits for was refused (getterms -1). 1 with `text` holding the cause, one short line in lower
//   case without a final stop ("nothing answered on /dev/ttyS0 within 3 s", "the far end also
//   plays Black", "the far end holds another position", ...); 0 with `text` "" when the last of
//   them succeeded or none was called. The text is NUL-terminated and cut to `size`; a null
//   pointer or a size <= 0 skips it. closecom leaves the cause, so that a host may close the port
//   before it asks. Never waits.
// setterms(handicap, firstColour, check): the terms of the games newgame starts from now on, until
//   set again or closecom (which brings back the even new game): `handicap` 1 for none or 2..9
//   stones on the fixed points; `firstColour` the colour that moves first (1 Black, 2 White);
//   `check` the PositionCheck (base/position.h) of the position a continued game starts from, or
//   0 for a new game, whose position the library knows (empty, or the handicap's stones). A new
//   game starts with Black, or with White after a handicap. 1 when taken; 0, and comerror says
//   why, for terms that cannot start a game. Black answers the far end's questions with them;
//   White asks the far end's handicap, which replaces its own (with the first mover of a new game)
//   when White has none, and compares the position checks: a far end that answers 0 ("unknown":
//   GNU Go) is trusted; one that differs gets no game (Black's newgame returns 0, White's getterms
//   -1, and comerror says "the far end holds another position"). White also asks the far end's
//   board size and refuses any but 19 (0, unknown, is trusted), and refuses a handicap above 9
//   stones, the same way. A new game's handicap chosen on one end only holds on both: Black with
//   none asks White's (once White has asked the position check), and White keeps its own against
//   a Black that offers none or does not know, until Black has asked it; a Black that plays on
//   without asking, or two different handicaps, get no game, as above, with the cause in comerror.
// getterms(handicap, firstColour): the terms the game got. 1 once both ends agree (Black: when
//   newgame returns 1; White: once the far end has answered its questions, and has asked White's
//   handicap where White's holds), with the handicap and the colour that moves first written; 0
//   before (no game, or White still waiting); -1 when White refused the far end's game (another
//   position, board size or handicap, or its own handicap not taken; comerror says which). Null
//   pointers are skipped.
//   Never waits.
// takeback(count): asks the far end to take back `count` moves (1: the opponent's last; 2: it
//   and ours before it). Only on our turn, with the opponent's last move taken by receivexy and
//   no request waiting, and never more moves than were played on this line since newgame: 1 when
//   the request is on its way, 0 when it cannot go now. Never waits; takebackanswer tells. While
//   the request waits, sendxy returns 0: the host sends no move until the answer.
// takebackanswer(): where the last request stands: 0 none since newgame, 1 waiting for the far
//   end, 2 taken back (the moves no longer count: with 1, the opponent is to move again; with 2,
//   we are), 3 refused. Stays until the next takeback or newgame. Never waits.
// undoasked(): the number of moves the far end asks us to take back, waiting for answerundo; 0
//   when none. The far end asks on its turn, so 1 is our last move and 2 that and its own before;
//   it may ask for any number up to the moves played on this line since newgame. A request the
//   library refused at once (more moves than were played, or not on the far end's turn) is told
//   once as minus its count, since the far end may already have taken them back. A library whose
//   host never called undoasked refuses such requests at once, as a host that knows only the five
//   would. Never waits.
// answerundo(yes): answers the far end's request: nonzero takes the moves back (the host takes
//   them off its board), 0 refuses. 1 when a request was answered, 0 when none waited.
#define QXJCOM_OPTIONAL_ENTRY_POINTS(O)                                                   \
    O(farend, (char* cause, int32_t causeSize, char* words, int32_t wordsSize))          \
    O(comerror, (char* text, int32_t size))                                              \
    O(setterms, (int32_t handicap, int32_t firstColour, int32_t check))                  \
    O(getterms, (int32_t* handicap, int32_t* firstColour))                               \
    O(takeback, (int32_t count))                                                         \
    O(takebackanswer, (void))                                                            \
    O(undoasked, (void))                                                                 \
    O(answerundo, (int32_t yes))

#define QXJCOM_DECLARE(name, parameters) QXJCOM_EXPORT int32_t QXJCOM_CALL name parameters;
QXJCOM_OPTIONAL_ENTRY_POINTS(QXJCOM_DECLARE)
#undef QXJCOM_DECLARE

#ifdef __cplusplus
}
#endif
