// The keeper of the game's record: it hears what happens to the game, holds the game information
// (the players' names) and writes every file the board writes of a game: the copy kept as the game
// goes, the hand-over file for a fresh opponent, and the file of the Save command. No Qt: a window
// forwards the turn cycle's events to it and shows the failures it reports.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "autosave.h"
#include "game.h"
#include "kept_copy.h"
#include "result.h"

namespace qxj {

class GameKeeper {
public:
    // Told the path, an empty line and the cause of each game's first failure to keep the copy,
    // on the kept copy's thread (KeptCopy::Tell).
    using Tell = KeptCopy::Tell;

    // Keeps the copies of `game` in `folder`. The end waits for the copies handed in
    // (KeptCopy::EndWait at most).
    GameKeeper(const GameData& game, std::filesystem::path folder, Tell tell = {}, int keep = AutosaveKeep);
    GameKeeper(const GameKeeper&) = delete;
    GameKeeper& operator=(const GameKeeper&) = delete;

    // The game information. Names are as typed, UTF-8; changing them writes nothing until the
    // game next changes.
    void SetNames(std::string black, std::string white);
    const std::string& BlackName() const { return black_; }
    const std::string& WhiteName() const { return white_; }

    // The game's events, in the order they happen.
    // A Start that opened the line and the game: a new game's copy, unless one is under way.
    void Started();
    // A move, a pass or a take-back reached the board.
    void Changed();
    // The game is over, before its message.
    void Ended();
    // Reset: the next game is a new one.
    void Cleared();
    // The game on the board was taken up from the record `file`: a kept copy of KeptFolder() is
    // then named in the game's own copy, so that it is not offered again. Writes nothing.
    void Continued(const std::filesystem::path& file);

    // Writes the game for a fresh opponent to `file` (written aside and renamed over it): the SGF
    // text when the game goes on from somewhere a new game does not start or has other terms than
    // the even default, else nothing (an empty file). A failure names the file and the cause.
    [[nodiscard]] Status HandOver(const std::filesystem::path& file) const;

    // The Save command. Its dialog takes the answer when the person answers and writes once it has
    // closed; what happened in between decides what the file holds.
    struct Answer {
        std::vector<RecordedMove> moves;
        std::string text;
    };
    // The game as it stands, the moment the person answered.
    Answer Answered() const;
    // The game's file as Save writes it now: the game alone, as it stands.
    std::string SaveText() const;
    // Writes the game to `path` safely (ReplaceFile): as it stands when it is still the game of
    // `answered`, with or without moves since (and with no answer taken); the answered text once a
    // Reset or a new game has taken its place. A failure says the cause, e.g. "Cannot create the
    // file: No such file or directory"; the game is not touched, an earlier file is left as it was.
    [[nodiscard]] Status Save(const std::filesystem::path& path, const std::optional<Answer>& answered = {}) const;

    // The copy kept as the game goes.
    const KeptCopy& Kept() const { return copy_; }
    const std::filesystem::path& KeptFolder() const { return copy_.Folder(); }

private:
    void Keep();

    const GameData& game_;
    std::string black_, white_;
    // The kept copy this game was taken up from, named in the game's own kept copy so that
    // "--resume last" never offers the old one again; "" for a game begun here.
    std::string continues_;
    KeptCopy copy_;
};

}  // namespace qxj
