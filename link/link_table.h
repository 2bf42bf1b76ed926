// The five entry points of the communication library, as one table of function pointers.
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
};

}  // namespace qxj
