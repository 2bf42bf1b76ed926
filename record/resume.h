// Finding and reading the game to continue: a record named by the person, or the newest kept copy
// of a game that did not end. No Qt; nothing here writes.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "result.h"
#include "sgf_reader.h"

namespace qxj {

// What `--resume` takes for the newest kept copy of a game that did not end.
inline constexpr std::string_view ResumeLast = "last";

// Larger than any game record; a bigger file is refused unread.
inline constexpr std::uintmax_t LargestRecord = 4 * 1024 * 1024;

// The whole of the regular file at `path`, at most LargestRecord bytes, never blocking on a pipe or
// a device. Fails saying why, e.g. "Cannot read the file: No such file or directory".
Result<std::string> ReadRecordFile(const std::filesystem::path& path);

// The game in the record at `path`, ready to go on: a regular file of at most LargestRecord bytes,
// read by ReadSgfGame, with no setup stones after a move. Fails saying what is wrong, e.g.
// "Cannot read the file: No such file or directory" or "not a game record: the file is a folder".
Result<RecordedGame> ReadGameToContinue(const std::filesystem::path& path);

// The kept copy in `folder` (named as Autosave names them) written last whose game did not end by two
// passes, that can be continued and that no other kept copy names as the one it continues. Fails
// saying so when there is none.
Result<std::filesystem::path> NewestUnfinishedGame(const std::filesystem::path& folder);

// `what` is a file's path, or ResumeLast for the newest unfinished game in `folder`.
struct GameToContinue {
    std::filesystem::path file;  // the file read, also when it could not be
    Result<RecordedGame> game;
};
GameToContinue FindGameToContinue(std::string_view what, const std::filesystem::path& folder);

// What the kept copy of a game continued from `file` names as the one it continues: the file's name
// when it is one of the kept copies in `folder`, else "" (a game saved elsewhere is no kept copy).
std::string ContinuedKeptCopy(const std::filesystem::path& file, const std::filesystem::path& folder);

}  // namespace qxj
