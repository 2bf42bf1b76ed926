#include "handover_file.h"

#include "resume.h"
#include "sgf_reader.h"

namespace qxj::gtp {

Result<HandedGame> PositionFromSgf(std::string_view text) {
    auto read = ReadSgfGame(text);
    if (!read) return Fail(read.error());
    if (read->setupAfterMoves) return Fail("setup stones after the moves");
    // The reader played the game by the rules already: its board is the one the game leaves.
    return HandedGame{HistoryOf(read->game), PositionOf(read->game)};
}

Result<HandedGame> LoadPosition(const std::string& path) {
    const Result<std::string> text = ReadRecordFile(path);
    if (!text) return Fail("cannot read " + path + ": " + text.error());
    auto position = PositionFromSgf(*text);
    if (!position) return Fail(path + ": " + position.error());
    return position;
}

}  // namespace qxj::gtp
