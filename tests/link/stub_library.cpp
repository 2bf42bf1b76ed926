// A stand-in for qxjcom.dll that can leave out one entry point (STUB_WITHOUT_<name>).
#include <cstdint>

#define STUB_EXPORT extern "C" __attribute__((visibility("default")))

#ifndef STUB_WITHOUT_initcom
STUB_EXPORT int32_t initcom(int32_t port) { return 100 + port; }
#endif
#ifndef STUB_WITHOUT_newgame
STUB_EXPORT int32_t newgame(int32_t colour) { return 200 + colour; }
#endif
#ifndef STUB_WITHOUT_sendxy
STUB_EXPORT int32_t sendxy(int32_t x, int32_t y) { return 300 + x * 19 + y; }
#endif
#ifndef STUB_WITHOUT_receivexy
STUB_EXPORT int32_t receivexy(int32_t* x, int32_t* y) {
    *x = 4;
    *y = 16;
    return 400;
}
#endif
#ifndef STUB_WITHOUT_closecom
STUB_EXPORT int32_t closecom() { return 500; }
#endif
