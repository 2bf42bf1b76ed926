// The entry points of the communication library, as one table of function pointers: the five
// every library offers, and the optional ones.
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

    // The optional ones (qxjcom.h tells what each does); null in a library without them: farend,
    // comerror, setterms, getterms, takeback, takebackanswer, undoasked, answerundo.
    QXJCOM_OPTIONAL_ENTRY_POINTS(QXJ_LINK_SLOT)
#undef QXJ_LINK_SLOT
};

}  // namespace qxj
