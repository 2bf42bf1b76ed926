// A copy of the game so far, kept on disk after every move, so that a killed program, a lost X
// session or a power cut never costs more than the move being written. No Qt: the window hands
// in the SGF text and shows what this returns.
#pragma once

#include <ctime>
#include <filesystem>
#include <string>

namespace qxj {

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
    // Text equal to the last one written is not written again. Returns what to show the user:
    // the path and the cause of the game's first failure; later failures of the same game go to
    // standard error only, and the empty string comes back.
    std::string Write(const std::string& text);

    const std::filesystem::path& Folder() const { return folder_; }
    // The game's file; empty until its first write has made it.
    const std::filesystem::path& File() const { return file_; }

private:
    // Empty on success, else the cause.
    std::string TryWrite(const std::string& text);
    std::string MakeFolder();
    std::string Place(const std::filesystem::path& temporary);
    void Prune() const;

    std::filesystem::path folder_;
    int keep_;
    bool begun_ = false;
    std::string stamp_;
    std::filesystem::path file_;
    std::string written_;
    bool failed_ = false;
};

}  // namespace qxj
