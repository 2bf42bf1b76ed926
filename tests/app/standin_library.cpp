// A stand-in for qxjcom.dll for the window: every call succeeds, no move ever arrives, and the far
// end goes when the test calls standin_far_end_gone. Built with the optional farend
// (STANDIN_FAREND) and with the five entry points only.
#include <stdio.h>

#include <string>

#include "qxjcom.h"

namespace {
bool gone = false;
std::string goneCause, goneWords;
}  // namespace

extern "C" QXJCOM_EXPORT void standin_far_end_gone(const char* cause, const char* words) {
    gone = true;
    goneCause = cause;
    goneWords = words;
}

int32_t QXJCOM_CALL initcom(int32_t) {
    gone = false;
    return 1;
}
int32_t QXJCOM_CALL newgame(int32_t) { return 1; }
int32_t QXJCOM_CALL sendxy(int32_t, int32_t) { return 1; }
int32_t QXJCOM_CALL receivexy(int32_t*, int32_t*) { return 0; }
int32_t QXJCOM_CALL closecom(void) {
    gone = false;
    return 1;
}

#ifdef STANDIN_FAREND
extern "C" QXJCOM_EXPORT int32_t QXJCOM_CALL farend(char* cause, int32_t causeSize, char* words, int32_t wordsSize) {
    if (!gone) return 0;
    if (cause && causeSize > 0) snprintf(cause, static_cast<size_t>(causeSize), "%s", goneCause.c_str());
    if (words && wordsSize > 0) snprintf(words, static_cast<size_t>(wordsSize), "%s", goneWords.c_str());
    return 1;
}
#endif
