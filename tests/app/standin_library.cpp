// A stand-in for qxjcom.dll for the window: every call succeeds, no move ever arrives, the far
// end goes when the test calls standin_far_end_gone, and the next initcom or newgame fails when it
// calls standin_refuse. Built with the optional farend (STANDIN_FAREND), with farend and comerror
// (STANDIN_COMERROR too), and with the five entry points only.
#include <stdio.h>

#include <string>

#include "qxjcom.h"

namespace {
bool gone = false;
std::string goneCause, goneWords;
std::string refused;  // the entry point whose next call fails
std::string refusal;  // and why
std::string failure;  // why the last initcom or newgame failed

// The outcome of a call to `entry`: fails once after standin_refuse named it.
int32_t Outcome(const std::string& entry) {
    if (refused != entry) {
        failure.clear();
        return 1;
    }
    refused.clear();
    failure = refusal;
    return 0;
}
}  // namespace

extern "C" QXJCOM_EXPORT void standin_refuse(const char* entry, const char* cause) {
    refused = entry;
    refusal = cause;
}

extern "C" QXJCOM_EXPORT void standin_far_end_gone(const char* cause, const char* words) {
    gone = true;
    goneCause = cause;
    goneWords = words;
}

int32_t QXJCOM_CALL initcom(int32_t) {
    gone = false;
    return Outcome("initcom");
}
int32_t QXJCOM_CALL newgame(int32_t) { return Outcome("newgame"); }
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

#ifdef STANDIN_COMERROR
extern "C" QXJCOM_EXPORT int32_t QXJCOM_CALL comerror(char* text, int32_t size) {
    if (text && size > 0) snprintf(text, static_cast<size_t>(size), "%s", failure.c_str());
    return failure.empty() ? 0 : 1;
}
#endif
