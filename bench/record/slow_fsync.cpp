// Makes every fsync and fdatasync of a program slow, as on a slow memory card or a network home
// folder, by being loaded first: LD_PRELOAD=libslow_fsync.so PROGRAM. QXJ_FSYNC_MS sets the
// delay in milliseconds (500 when unset); the real call follows it.
#include <dlfcn.h>

#include <cerrno>
#include <cstdlib>
#include <ctime>

namespace {

void Delay() {
    const char* set = std::getenv("QXJ_FSYNC_MS");
    const long ms = set && *set ? std::atol(set) : 500;
    timespec left{ms / 1000, (ms % 1000) * 1000000};
    while (nanosleep(&left, &left) != 0 && errno == EINTR) {
    }
}

using Sync = int (*)(int);

Sync Real(const char* name) { return reinterpret_cast<Sync>(dlsym(RTLD_NEXT, name)); }

}  // namespace

extern "C" int fsync(int fd) {
    static const Sync real = Real("fsync");
    Delay();
    return real(fd);
}

extern "C" int fdatasync(int fd) {
    static const Sync real = Real("fdatasync");
    Delay();
    return real(fd);
}
