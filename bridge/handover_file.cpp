#include "handover_file.h"

#include <algorithm>
#include <fstream>
#include <iterator>

#include "sgf_reader.h"

namespace qxj::gtp {

Result<Position> PositionFromSgf(std::string_view text) {
    auto read = ReadSgfGame(text);
    if (!read) return Fail(read.error());
    if (read->setupAfterMoves) return Fail("setup stones after the moves");
    const GameHistory& history = read->game.History;
    Position position;
    for (const SetupStone& s : history.setup) position.setup.push_back({s.point, s.colour});
    for (const PlayedMove& m : history.moves) position.moves.push_back({m.point, m.colour});
    position.komi = history.komi;
    position.toMove = SideToMove(history);
    position.handicap = std::max(1, history.handicap);
    return position;
}

Result<Position> LoadPosition(const std::string& path) {
    // Far beyond any record of one game; a larger file is something else.
    constexpr std::streamoff MaxBytes = 16 << 20;
    std::ifstream in(path, std::ios::binary);
    if (!in) return Fail("cannot read " + path);
    in.seekg(0, std::ios::end);
    const std::streamoff size = in.tellg();
    if (size < 0 || size > MaxBytes) return Fail(path + " is too large for a game record");
    in.seekg(0);
    std::string text(static_cast<size_t>(size), '\0');
    if (!in.read(text.data(), size)) return Fail("cannot read " + path);
    auto position = PositionFromSgf(text);
    if (!position) return Fail(path + ": " + position.error());
    return position;
}

}  // namespace qxj::gtp
