// The one way record/ puts a file on disk so that a crash, a full disk or a kill at any instant
// leaves the old text or the new one, never a torn file. No Qt.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <string_view>

#include "result.h"

namespace qxj {

// A file written beside the one it is to become (`.NAME.XXXXXX` in the same folder), so that
// renaming it there is atomic. Removed when destroyed unless it was placed.
class DraftFile {
public:
    // Makes the draft for `target` as a new file with permissions `mode` (narrowed by the umask).
    [[nodiscard]] static Result<DraftFile> Make(const std::filesystem::path& target, mode_t mode);
    DraftFile(DraftFile&& other) noexcept;
    DraftFile& operator=(DraftFile&&) = delete;
    ~DraftFile();

    // Gives the draft exactly the permissions of the file it is to replace, where it may.
    void KeepMode(mode_t mode);
    // Every byte written, then synced and closed.
    [[nodiscard]] Status Write(std::string_view bytes);
    // Renamed over `target`, then the folder synced.
    [[nodiscard]] Status Replace(const std::filesystem::path& target);
    // Renamed to `target` only if no file has that name (else false); the caller then syncs the
    // folder, once it has done what else it does there.
    [[nodiscard]] Result<bool> PlaceNew(const std::filesystem::path& target);

private:
    DraftFile(std::filesystem::path path, int fd) : path_(std::move(path)), fd_(fd) {}
    void Drop();

    std::filesystem::path path_;
    int fd_ = -1;
};

// The words for a failed step: "Cannot write the file: No space left on device".
Error StepFailure(const char* step, int error);

// Syncs a folder, so that a file made, renamed or removed in it survives a power cut.
[[nodiscard]] Status SyncFolder(const std::filesystem::path& folder);

// Replaces the file at `path` by `bytes` through a draft renamed over it once complete and
// synced; a symbolic link is followed and stays. Needs no more rights than the write itself:
// where the folder takes no new file but the file may be written, and for a device or other
// file that is neither regular nor a folder, the bytes are written in place.
[[nodiscard]] Status ReplaceFile(const std::filesystem::path& path, std::string_view bytes);

}  // namespace qxj
