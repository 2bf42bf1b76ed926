// The entry points of the communication library, as one table of function pointers: the five
// every library offers, and the two optional ones.
#pragma once

#include <cstdint>

#include "qxjcom.h"

namespace qxj {

// A slot a null pointer until the loader finds the entry point. Results: initcom nonzero when the
// port opened, newgame when the game started, sendxy when the move was handed over, receivexy when
// a move was written; closecom's is not read.
struct LinkTable {
#define QXJ_LINK_SLOT(name, parameters) int32_t(QXJCOM_CALL* name) parameters = nullptr;
    QXJCOM_ENTRY_POINTS(QXJ_LINK_SLOT)
#undef QXJ_LINK_SLOT

    // Optional; null in a library that offers only the five. 1 once the far end is gone, with
    // why in `cause` and its last words in `words` (both cut to their sizes, NUL-terminated);
    // 0 while it is there or no game is on. Never waits.
    int32_t(QXJCOM_CALL* farend)(char* cause, int32_t causeSize, char* words, int32_t wordsSize) = nullptr;
    // Optional; null in a library without it. 1 with why the last initcom or newgame failed in
    // `text` (cut to `size`, NUL-terminated), 0 with "" when it did not. Never waits.
    int32_t(QXJCOM_CALL* comerror)(char* text, int32_t size) = nullptr;
};

}  // namespace qxj
