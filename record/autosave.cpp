#include "autosave.h"

#include "safe_file.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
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
}

void Autosave::Forget() {
    begun_ = false;
    file_.clear();
    written_.clear();
}

Status Autosave::Write(const std::string& text) {
    if (!begun_) Begin(std::time(nullptr));
    if (!file_.empty() && text == written_) return {};
    if (Status kept = TryWrite(text); !kept) {
        const fs::path path = file_.empty() ? folder_ / (stamp_ + ".sgf") : file_;
        return Fail(path.string() + "\n\n" + kept.error());
    }
    written_ = text;
    return {};
}

Status Autosave::MakeFolder() {
    struct stat st {};
    if (stat(folder_.c_str(), &st) == 0) {
        if (S_ISDIR(st.st_mode)) return {};
        return StepFailure("Cannot make the folder", ENOTDIR);
    }
    // Private, as the folder of a user's state should be; each missing parent likewise.
    std::vector<fs::path> missing;
    for (fs::path p = folder_; !p.empty() && stat(p.c_str(), &st) != 0; p = p.parent_path()) {
        if (errno != ENOENT) return StepFailure("Cannot make the folder", errno);
        missing.push_back(p);
        if (p == p.parent_path()) break;
    }
    for (auto it = missing.rbegin(); it != missing.rend(); ++it) {
        if (mkdir(it->c_str(), 0700) != 0 && errno != EEXIST) return StepFailure("Cannot make the folder", errno);
        // The folder is there either way; a parent that cannot be synced costs only its durability.
        (void)SyncFolder(it->parent_path());
    }
    return {};
}

Status Autosave::TryWrite(const std::string& text) {
    if (Status made = MakeFolder(); !made) return made;
    const fs::path target = file_.empty() ? folder_ / (stamp_ + ".sgf") : file_;
    Result<DraftFile> draft = DraftFile::Make(target, 0600);
    if (!draft) return Fail(draft.error());
    if (Status written = draft->Write(text); !written) return written;
    if (!file_.empty()) return draft->Replace(file_);
    return Place(*draft);
}

// Puts the finished draft in the game's first file: a name of its own, never another game's file
// (two boards may start games in the same second).
Status Autosave::Place(DraftFile& draft) {
    for (int n = 1; n < 1000; ++n) {
        const fs::path target = folder_ / (stamp_ + (n > 1 ? "-" + std::to_string(n) : "") + ".sgf");
        Result<bool> placed = draft.PlaceNew(target);
        if (!placed) return Fail(placed.error());
        if (*placed) {
            file_ = target;
            Prune();
            return SyncFolder(folder_);
        }
    }
    return StepFailure("Cannot create the file", EEXIST);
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
