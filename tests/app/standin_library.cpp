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
        return QXJCOM_DONE;
    }
    refused.clear();
    failure = refusal;
    return QXJCOM_FAILED;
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
int32_t QXJCOM_CALL sendxy(int32_t, int32_t) { return QXJCOM_DONE; }
int32_t QXJCOM_CALL receivexy(int32_t*, int32_t*) { return QXJCOM_NO_MOVE; }
int32_t QXJCOM_CALL closecom(void) {
    gone = false;
    return QXJCOM_DONE;
}

#ifdef STANDIN_FAREND
extern "C" QXJCOM_EXPORT int32_t QXJCOM_CALL farend(char* cause, int32_t causeSize, char* words, int32_t wordsSize) {
    if (!gone) return QXJCOM_FAR_END_THERE;
    if (cause && causeSize > 0) snprintf(cause, static_cast<size_t>(causeSize), "%s", goneCause.c_str());
    if (words && wordsSize > 0) snprintf(words, static_cast<size_t>(wordsSize), "%s", goneWords.c_str());
    return QXJCOM_FAR_END_GONE;
}
#endif

#ifdef STANDIN_COMERROR
extern "C" QXJCOM_EXPORT int32_t QXJCOM_CALL comerror(char* text, int32_t size) {
    if (text && size > 0) snprintf(text, static_cast<size_t>(size), "%s", failure.c_str());
    return failure.empty() ? QXJCOM_NO_CAUSE : QXJCOM_CAUSE;
}
#endif
