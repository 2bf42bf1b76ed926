#include "loader.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <link.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstring>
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

constexpr unsigned char NativeClass = __ELF_NATIVE_CLASS == 64 ? ELFCLASS64 : ELFCLASS32;

// The dynamic loader maps a library's segments without checking that the file holds them, and the
// first touch of a page past the end of a cut-short file kills the process (SIGBUS). Such a file
// is refused here. Anything that is not a readable ELF file of our class is left to dlopen to
// refuse with its own reasons.
bool SegmentsInFile(const std::string& path) {
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return true;
    bool whole = true;
    struct stat st {};
    ElfW(Ehdr) header{};
    if (fstat(fd, &st) == 0 && pread(fd, &header, sizeof header, 0) == static_cast<ssize_t>(sizeof header) &&
        std::memcmp(header.e_ident, ELFMAG, SELFMAG) == 0 && header.e_ident[EI_CLASS] == NativeClass &&
        header.e_phentsize == sizeof(ElfW(Phdr))) {
        const auto size = static_cast<uint64_t>(st.st_size);
        for (unsigned i = 0; whole && i < header.e_phnum; ++i) {
            ElfW(Phdr) segment{};
            const off_t at = static_cast<off_t>(header.e_phoff + i * sizeof segment);
            if (pread(fd, &segment, sizeof segment, at) != static_cast<ssize_t>(sizeof segment)) break;
            whole = segment.p_offset <= size && segment.p_filesz <= size - segment.p_offset;
        }
    }
    close(fd);
    return whole;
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
        if (SegmentsInFile(path)) link.handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    }
    if (!link.handle) say(LoadFailedMessage);

    LinkTable& t = link.table;
#define QXJ_RESOLVE(name, parameters) \
    if (!Resolve(link.handle, #name, t.name)) say((std::string(#name) + EntryMissingSuffix).c_str());
    QXJCOM_ENTRY_POINTS(QXJ_RESOLVE)
#undef QXJ_RESOLVE
    // Older libraries lack these, and they are as welcome as ever: an absence is no failure.
#define QXJ_RESOLVE_SILENTLY(name, parameters) Resolve(link.handle, #name, t.name);
    QXJCOM_OPTIONAL_ENTRY_POINTS(QXJ_RESOLVE_SILENTLY)
#undef QXJ_RESOLVE_SILENTLY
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
