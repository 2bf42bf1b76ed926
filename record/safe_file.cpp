#include "safe_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <utility>

namespace qxj {

namespace fs = std::filesystem;

namespace {

fs::path FolderOf(const fs::path& file) {
    const fs::path folder = file.parent_path();
    return folder.empty() ? fs::path(".") : folder;
}

// Six letters or digits, as mkstemp would pick; a name already taken is drawn again.
std::string Suffix() {
    static constexpr char letters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    thread_local std::mt19937 rng{std::random_device{}()};
    std::uniform_int_distribution<size_t> pick(0, sizeof letters - 2);
    std::string s(6, ' ');
    for (char& c : s) c = letters[pick(rng)];
    return s;
}

// Every byte, going on after a short write so that the write that fails says why.
Status WriteAll(int fd, std::string_view bytes) {
    for (size_t done = 0; done < bytes.size();) {
        const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return StepFailure("Cannot write the file", n < 0 ? errno : ENOSPC);
        done += static_cast<size_t>(n);
    }
    return {};
}

// Where a save would rename a new file: the file a symbolic link leads to, even a missing one.
fs::path Resolved(fs::path path) {
    std::error_code error;
    for (int depth = 0; depth < 40 && fs::is_symlink(fs::symlink_status(path, error)); ++depth) {
        const fs::path to = fs::read_symlink(path, error);
        if (error) break;
        path = to.is_absolute() ? to : path.parent_path() / to;
    }
    return path;
}

// A device is written to, never replaced; a regular file written in place is synced as well.
Status WriteInPlace(const fs::path& path, std::string_view bytes) {
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) return StepFailure("Cannot create the file", errno);
    Status written = WriteAll(fd, bytes);
    struct stat st {};
    if (written && fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && fsync(fd) != 0)
        written = StepFailure("Cannot write the file", errno);
    if (close(fd) != 0 && written) written = StepFailure("Cannot close the file", errno);
    return written;
}

}  // namespace

Error StepFailure(const char* step, int error) { return Fail(std::string(step) + ": " + std::strerror(error)); }

Result<DraftFile> DraftFile::Make(const fs::path& target, mode_t mode) {
    const fs::path folder = FolderOf(target);
    const std::string stem = "." + target.filename().string() + ".";
    for (int attempt = 0; attempt < 100; ++attempt) {
        fs::path path = folder / (stem + Suffix());
        const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
        if (fd >= 0) return DraftFile(std::move(path), fd);
        if (errno != EEXIST) return StepFailure("Cannot create the file", errno);
    }
    return StepFailure("Cannot create the file", EEXIST);
}

DraftFile::DraftFile(DraftFile&& other) noexcept
    : path_(std::exchange(other.path_, {})), fd_(std::exchange(other.fd_, -1)) {}

DraftFile::~DraftFile() { Drop(); }

void DraftFile::Drop() {
    if (fd_ >= 0) close(std::exchange(fd_, -1));
    if (!path_.empty()) unlink(path_.c_str());
    path_.clear();
}

void DraftFile::KeepMode(mode_t mode) {
    if (fd_ >= 0) (void)fchmod(fd_, mode);
}

Status DraftFile::Write(std::string_view bytes) {
    Status written = WriteAll(fd_, bytes);
    if (written && fsync(fd_) != 0) written = StepFailure("Cannot write the file", errno);
    if (close(std::exchange(fd_, -1)) != 0 && written) written = StepFailure("Cannot write the file", errno);
    return written;
}

Status DraftFile::Replace(const fs::path& target) {
    if (rename(path_.c_str(), target.c_str()) != 0) return StepFailure("Cannot replace the file", errno);
    path_.clear();
    return SyncFolder(FolderOf(target));
}

Result<bool> DraftFile::PlaceNew(const fs::path& target) {
    int placed = renameat2(AT_FDCWD, path_.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE);
    if (placed != 0 && (errno == EINVAL || errno == ENOSYS)) {
        // A file system without the exclusive rename: the next best is to look first.
        struct stat st {};
        if (lstat(target.c_str(), &st) == 0) return false;
        placed = rename(path_.c_str(), target.c_str());
    }
    if (placed != 0) {
        if (errno == EEXIST) return false;
        return StepFailure("Cannot create the file", errno);
    }
    path_.clear();
    return true;
}

Status SyncFolder(const fs::path& folder) {
    const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return StepFailure("Cannot sync the folder", errno);
    const int error = fsync(fd) == 0 ? 0 : errno;
    close(fd);
    if (error) return StepFailure("Cannot sync the folder", error);
    return {};
}

Status ReplaceFile(const fs::path& path, std::string_view bytes) {
    struct stat st {};
    const bool exists = stat(path.c_str(), &st) == 0;
    // Renaming a new file over a device would replace the device rather than write to it.
    if (exists && !S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode)) return WriteInPlace(path, bytes);
    if (exists && access(path.c_str(), W_OK) != 0)
        return Fail("Cannot create the file: Existing file " + path.string() + " is not writable");
    if (exists && S_ISDIR(st.st_mode)) return Fail("Cannot create the file: Filename refers to a directory");

    const fs::path target = Resolved(path);
    Result<DraftFile> draft = DraftFile::Make(target, 0666);
    if (!draft) {
        // A folder that takes no new file: the file itself may still be written.
        if (exists && access(FolderOf(target).c_str(), W_OK) != 0 && errno == EACCES)
            return WriteInPlace(target, bytes);
        return Fail(draft.error());
    }
    if (exists) draft->KeepMode(st.st_mode & 07777);
    if (Status written = draft->Write(bytes); !written) return written;
    return draft->Replace(target);
}

}  // namespace qxj
