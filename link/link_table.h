// The five entry points of the communication library, as one table of function pointers.
#pragma once

#include <cstdint>

#if defined(_WIN32) && defined(__i386__)
#define QXJCOM_CALL __stdcall
#else
#define QXJCOM_CALL
#endif

namespace qxj {

struct LinkTable {
    int32_t(QXJCOM_CALL* initcom)(int32_t port) = nullptr;            // nonzero: port opened
    int32_t(QXJCOM_CALL* newgame)(int32_t colour) = nullptr;          // nonzero: game started
    int32_t(QXJCOM_CALL* sendxy)(int32_t x, int32_t y) = nullptr;     // nonzero: move handed over
    int32_t(QXJCOM_CALL* receivexy)(int32_t* x, int32_t* y) = nullptr;  // nonzero: a move was written
    int32_t(QXJCOM_CALL* closecom)() = nullptr;                       // result not read
};

}  // namespace qxj
