#include "autosave.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <regex>
#include <utility>
#include <vector>

namespace qxj {

namespace fs = std::filesystem;

namespace {

// A game's file, and a temporary one that a crash left behind.
const std::regex GameFile(R"(\d{4}-\d\d-\d\d_\d\d-\d\d-\d\d(-\d+)?\.sgf)");
const std::regex LeftoverFile(R"(\.\d{4}-\d\d-\d\d_\d\d-\d\d-\d\d(-\d+)?\.sgf\.\w{6})");
// Older than this, a temporary file is no other program's write in progress.
constexpr auto LeftoverAge = std::chrono::minutes(10);

std::string Cause(const char* step, int error) { return std::string(step) + ": " + std::strerror(error); }

// Opens `path` and syncs it, so that what was renamed or made in a folder survives a power cut.
int SyncPath(const fs::path& path) {
    const int fd = open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return errno;
    const int result = fsync(fd) == 0 ? 0 : errno;
    close(fd);
    return result;
}

std::string WriteAll(int fd, const std::string& text) {
    for (size_t done = 0; done < text.size();) {
        const ssize_t n = write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return Cause("Cannot write the file", n < 0 ? errno : ENOSPC);
        done += static_cast<size_t>(n);
    }
    if (fsync(fd) != 0) return Cause("Cannot write the file", errno);
    return {};
}

}  // namespace

fs::path AutosaveFolder() {
    const char* state = std::getenv("XDG_STATE_HOME");
    if (state && *state == '/') return fs::path(state) / "qxjboard";
    const char* home = std::getenv("HOME");
    return fs::path(home && *home ? home : "/") / ".local" / "state" / "qxjboard";
}

Autosave::Autosave(fs::path folder, int keep) : folder_(std::move(folder)), keep_(std::max(keep, 1)) {}

void Autosave::Begin(std::time_t started) {
    std::tm local{};
    localtime_r(&started, &local);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y-%m-%d_%H-%M-%S", &local);
    stamp_ = stamp;
    begun_ = true;
    file_.clear();
    written_.clear();
    failed_ = false;
}

void Autosave::Forget() {
    begun_ = false;
    file_.clear();
    written_.clear();
}

std::string Autosave::Write(const std::string& text) {
    if (!begun_) Begin(std::time(nullptr));
    if (!file_.empty() && text == written_) return {};
    const std::string why = TryWrite(text);
    if (why.empty()) {
        written_ = text;
        return {};
    }
    const std::string path = (file_.empty() ? folder_ / (stamp_ + ".sgf") : file_).string();
    std::fprintf(stderr, "qxjboard: the game so far could not be kept in %s: %s\n", path.c_str(), why.c_str());
    if (std::exchange(failed_, true)) return {};
    return path + "\n\n" + why;
}

std::string Autosave::MakeFolder() {
    struct stat st {};
    if (stat(folder_.c_str(), &st) == 0) return S_ISDIR(st.st_mode) ? "" : Cause("Cannot make the folder", ENOTDIR);
    // Private, as the folder of a user's state should be; each missing parent likewise.
    std::vector<fs::path> missing;
    for (fs::path p = folder_; !p.empty() && stat(p.c_str(), &st) != 0; p = p.parent_path()) {
        if (errno != ENOENT) return Cause("Cannot make the folder", errno);
        missing.push_back(p);
        if (p == p.parent_path()) break;
    }
    for (auto it = missing.rbegin(); it != missing.rend(); ++it) {
        if (mkdir(it->c_str(), 0700) != 0 && errno != EEXIST) return Cause("Cannot make the folder", errno);
        SyncPath(it->parent_path());
    }
    return {};
}

std::string Autosave::TryWrite(const std::string& text) {
    if (std::string why = MakeFolder(); !why.empty()) return why;
    const std::string name = file_.empty() ? stamp_ + ".sgf" : file_.filename().string();
    std::string temporary = (folder_ / ("." + name + ".XXXXXX")).string();
    const int fd = mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0) return Cause("Cannot create the file", errno);
    std::string why = WriteAll(fd, text);
    if (close(fd) != 0 && why.empty()) why = Cause("Cannot write the file", errno);
    if (why.empty()) why = Place(temporary);
    if (!why.empty()) {
        unlink(temporary.c_str());
        return why;
    }
    if (const int error = SyncPath(folder_)) return Cause("Cannot sync the folder", error);
    return {};
}

// Renames the finished temporary file over the game's file; the first time, to a name of its
// own, never over another game's file (two boards may start games in the same second).
std::string Autosave::Place(const fs::path& temporary) {
    if (!file_.empty()) {
        if (rename(temporary.c_str(), file_.c_str()) != 0) return Cause("Cannot replace the file", errno);
        return {};
    }
    for (int n = 1; n < 1000; ++n) {
        const fs::path target = folder_ / (stamp_ + (n > 1 ? "-" + std::to_string(n) : "") + ".sgf");
        int result = renameat2(AT_FDCWD, temporary.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE);
        if (result != 0 && (errno == EINVAL || errno == ENOSYS)) {
            // A file system without the exclusive rename: the next best is to look first.
            struct stat st {};
            if (lstat(target.c_str(), &st) == 0) continue;
            result = rename(temporary.c_str(), target.c_str());
        }
        if (result == 0) {
            file_ = target;
            Prune();
            return {};
        }
        if (errno != EEXIST) return Cause("Cannot create the file", errno);
    }
    return Cause("Cannot create the file", EEXIST);
}

// Keeps the newest games' files (by the time of their last write), the current one always, and
// removes what crashed writes left behind. Nothing else in the folder is touched.
void Autosave::Prune() const {
    std::error_code error;
    std::vector<std::pair<fs::file_time_type, fs::path>> games;
    const auto now = fs::file_time_type::clock::now();
    for (const auto& entry : fs::directory_iterator(folder_, error)) {
        const std::string name = entry.path().filename().string();
        std::error_code e;
        if (!entry.is_regular_file(e)) continue;
        const auto written = entry.last_write_time(e);
        if (e) continue;
        if (std::regex_match(name, LeftoverFile)) {
            if (now - written > LeftoverAge) fs::remove(entry.path(), e);
        } else if (std::regex_match(name, GameFile) && entry.path() != file_) {
            games.emplace_back(written, entry.path());
        }
    }
    std::sort(games.begin(), games.end(), [](const auto& a, const auto& b) {
        return a.first != b.first ? a.first > b.first : a.second > b.second;
    });
    for (size_t i = static_cast<size_t>(keep_ - 1); i < games.size(); ++i) {
        std::error_code e;
        fs::remove(games[i].second, e);
    }
}

}  // namespace qxj
