// A copy of the game so far, kept on disk after every move, so that a killed program, a lost X
// session or a power cut never costs the game. No Qt. This is the naming, writing and pruning, on
// the caller's thread; the window writes through KeptCopy (kept_copy.h), on a thread of its own.
#pragma once

#include <ctime>
#include <filesystem>
#include <string>

#include "result.h"

namespace qxj {

class DraftFile;

// $XDG_STATE_HOME/qxjboard, or ~/.local/state/qxjboard when that is unset or not absolute.
std::filesystem::path AutosaveFolder();

// How many games' files the folder keeps; the oldest beyond go.
inline constexpr int AutosaveKeep = 20;

class Autosave {
public:
    explicit Autosave(std::filesystem::path folder, int keep = AutosaveKeep);

    // A new game, started at `started`: its first write makes a new file named by that local
    // date and time (2026-12-15_13-52-30.sgf; -2, -3, ... when that name is taken).
    void Begin(std::time_t started);
    // The game is gone (Reset); nothing is written until the next Begin.
    void Forget();
    bool Begun() const { return begun_; }

    // Replaces the game's file by `text`: a temporary file in the same folder, synced, renamed
    // over it, and the folder synced, so a crash at any instant leaves the old or the new text.
    // Text equal to the last one written is not written again. A failure says the path, an empty
    // line and the cause, e.g. "Cannot make the folder: Not a directory".
    [[nodiscard]] Status Write(const std::string& text);

    const std::filesystem::path& Folder() const { return folder_; }
    // The game's file; empty until its first write has made it.
    const std::filesystem::path& File() const { return file_; }

private:
    [[nodiscard]] Status TryWrite(const std::string& text);
    [[nodiscard]] Status MakeFolder();
    [[nodiscard]] Status Place(DraftFile& draft);
    void Prune() const;

    std::filesystem::path folder_;
    int keep_;
    bool begun_ = false;
    std::string stamp_;
    std::filesystem::path file_;
    std::string written_;
};

}  // namespace qxj
