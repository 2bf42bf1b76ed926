// The independent SGF reader, @sabaki/sgf, run by node (tests/oracles/read_sgf.js): kept apart from
// our own reader (sgf_moves.h) on purpose, so that a file is also checked by code we did not write.
#pragma once

#include <sys/wait.h>

#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "moves.h"

namespace qxj::test {

// What @sabaki/sgf gets out of each file, one fact a line (FILE, TREES, ROOT, PB, PW, M, EXTRA,
// END); `ok` tells whether the reader ran and ended well. With `mode` "--tree", every node of every
// game (FILE, TREES, N, END); with "--stringify" and one file, the file as @sabaki/sgf writes it.
inline std::string ReadBySabaki(const std::vector<std::string>& files, bool* ok = nullptr,
                                const std::string& mode = {}) {
    std::string command = "node '" QXJ_ORACLES_DIR "/read_sgf.js'";
    if (!mode.empty()) command += " " + mode;
    for (const auto& file : files) command += " '" + file + "'";
    std::string output;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) {
        if (ok) *ok = false;
        return output;
    }
    char buffer[65536];
    for (size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;) output.append(buffer, n);
    const int status = pclose(pipe);
    if (ok) *ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    return output;
}

// The moves of the main line among the facts, with their colours; "tt" is a pass.
inline std::vector<Move> SabakiMoves(const std::string& facts) {
    std::vector<Move> moves;
    std::istringstream lines(facts);
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind("M ", 0) != 0 || line.size() != 6) continue;
        // A point off the board reads as (-1, -1), which no move of ours matches.
        const Point p = PointOfSgfLetters(std::string_view(line).substr(4, 2)).value_or(Point{-1, -1});
        moves.push_back({p.x, p.y, line[2] == 'B' ? Black : White});
    }
    return moves;
}

}  // namespace qxj::test
