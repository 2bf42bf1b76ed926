// Loading the communication library from the program's own directory and resolving its entry
// points into a LinkTable.
#pragma once

#include <functional>
#include <string>

#include "link_table.h"

namespace qxj {

inline constexpr const char* LinkLibraryFile = "qxjcom.dll";

// What a failed load reports. The spellings are the board's own, "notfoud" included.
inline constexpr const char* LoadFailedMessage = "DLL can not open";
// An entry point's name and this, for each one not found, in the order of the table. The board's
// own spelling, which users and tests know: not to be corrected.
inline constexpr const char* EntryMissingSuffix = " notfoud";

struct LoadedLink {
    void* handle = nullptr;  // from dlopen; null when the load failed
    LinkTable table;         // an entry point that was not found stays null
    // True when the library loaded and all five entry points were found.
    bool Complete() const;
};

using LinkReport = std::function<void(const std::string& message)>;

// Loads `dir`/qxjcom.dll by its absolute path (never from the current directory or a search
// path), then looks up initcom, newgame, sendxy, receivexy and closecom. All six steps run in
// that order whatever the previous ones gave; each failure is reported once, in order. A `dir`
// that is empty or not absolute counts as a failed load. Then the optional ones (farend,
// comerror, setterms, ...) are looked up, silently: missing, they stay null.
LoadedLink LoadLink(const std::string& dir, const LinkReport& report);

// Unloads the library and clears the table; harmless on a link that never loaded.
void UnloadLink(LoadedLink& link);

// The absolute directory that holds the running program, or "" when it cannot be found.
std::string ProgramDirectory();

}  // namespace qxj
