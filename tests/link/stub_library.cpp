// A stand-in for qxjcom.dll that can leave out one entry point (STUB_WITHOUT_<name>) or add one
// of the optional ones (STUB_WITH_farend, STUB_WITH_comerror). Each entry point answers a number of its own, so that a test
// sees which one it reached.
#include "qxjcom.h"

#ifndef STUB_WITHOUT_initcom
int32_t QXJCOM_CALL initcom(int32_t port) { return 100 + port; }
#endif
#ifndef STUB_WITHOUT_newgame
int32_t QXJCOM_CALL newgame(int32_t colour) { return 200 + colour; }
#endif
#ifndef STUB_WITHOUT_sendxy
int32_t QXJCOM_CALL sendxy(int32_t x, int32_t y) { return 300 + x * 19 + y; }
#endif
#ifndef STUB_WITHOUT_receivexy
int32_t QXJCOM_CALL receivexy(int32_t* x, int32_t* y) {
    *x = 4;
    *y = 16;
    return 400;
}
#endif
#ifndef STUB_WITHOUT_closecom
int32_t QXJCOM_CALL closecom(void) { return 500; }
#endif
#ifdef STUB_WITH_farend
extern "C" QXJCOM_EXPORT int32_t QXJCOM_CALL farend(char*, int32_t, char*, int32_t) { return 600; }
#endif
#ifdef STUB_WITH_comerror
extern "C" QXJCOM_EXPORT int32_t QXJCOM_CALL comerror(char*, int32_t) { return 700; }
#endif
