#include "loader.h"

#include <dlfcn.h>
#include <unistd.h>

#include <climits>
#include <string_view>

namespace qxj {

bool LoadedLink::Complete() const {
    return handle && table.initcom && table.newgame && table.sendxy && table.receivexy &&
           table.closecom;
}

namespace {

// dlsym(nullptr, ...) would search the program itself, so a failed load resolves nothing.
template <typename Fn>
bool Resolve(void* handle, const char* name, Fn& slot) {
    slot = nullptr;
    if (!handle) return false;
    void* symbol = dlsym(handle, name);
    if (!symbol) return false;
    slot = reinterpret_cast<Fn>(symbol);
    return true;
}

}  // namespace

LoadedLink LoadLink(const std::string& dir, const LinkReport& report) {
    auto say = [&](const char* message) {
        if (report) report(message);
    };
    LoadedLink link;
    // A path with a slash makes dlopen take exactly that file and search nowhere else.
    if (!dir.empty() && dir.front() == '/') {
        std::string path = dir;
        if (path.back() != '/') path += '/';
        path += LinkLibraryFile;
        link.handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    }
    if (!link.handle) say(LoadFailedMessage);

    LinkTable& t = link.table;
    if (!Resolve(link.handle, "initcom", t.initcom)) say(EntryMissingMessages[0]);
    if (!Resolve(link.handle, "newgame", t.newgame)) say(EntryMissingMessages[1]);
    if (!Resolve(link.handle, "sendxy", t.sendxy)) say(EntryMissingMessages[2]);
    if (!Resolve(link.handle, "receivexy", t.receivexy)) say(EntryMissingMessages[3]);
    if (!Resolve(link.handle, "closecom", t.closecom)) say(EntryMissingMessages[4]);
    return link;
}

void UnloadLink(LoadedLink& link) {
    if (link.handle) dlclose(link.handle);
    link = LoadedLink{};
}

std::string ProgramDirectory() {
    char buffer[PATH_MAX];
    const ssize_t n = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    if (n <= 0) return {};
    std::string_view path(buffer, static_cast<size_t>(n));
    const size_t slash = path.rfind('/');
    if (slash == std::string_view::npos || path.front() != '/') return {};
    return std::string(path.substr(0, slash == 0 ? 1 : slash));
}

}  // namespace qxj
