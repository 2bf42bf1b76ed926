#include "handover_file.h"

#include <algorithm>

#include "resume.h"
#include "sgf_reader.h"

namespace qxj::gtp {

Result<Position> PositionFromSgf(std::string_view text) {
    auto read = ReadSgfGame(text);
    if (!read) return Fail(read.error());
    if (read->setupAfterMoves) return Fail("setup stones after the moves");
    const GameHistory history = HistoryOf(read->game);
    Position position;
    for (const SetupStone& s : history.setup) position.setup.push_back({s.point, s.colour});
    for (const PlayedMove& m : history.moves) position.moves.push_back({m.point, m.colour});
    position.komi = history.komi;
    position.toMove = SideToMove(history);
    position.handicap = std::max(1, history.handicap);
    return position;
}

Result<Position> LoadPosition(const std::string& path) {
    const Result<std::string> text = ReadRecordFile(path);
    if (!text) return Fail("cannot read " + path + ": " + text.error());
    auto position = PositionFromSgf(*text);
    if (!position) return Fail(path + ": " + position.error());
    return position;
}

}  // namespace qxj::gtp
