// What @sabaki/sgf, an SGF reader of its own, makes of SGF files (tests/oracles/read_sgf.js;
// installed by scripts/deps.sh). The including target defines QXJ_ORACLES_DIR.
#pragma once

#include <cstdio>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace qxj::test {

struct SabakiRead {
    std::string trees, root, blackName, whiteName;
    std::vector<std::string> moves;   // "B dd", "W tt", ... down the main line
    std::vector<std::string> extras;  // anything that is neither a name nor a move
    bool whole = false;               // the reader got to the end of the file
};

// Reads every file with one run of the reader; files the reader failed on are missing or not whole.
inline std::map<std::string, SabakiRead> ReadBySabaki(const std::vector<std::string>& paths, std::string& output) {
    std::string command = "node '" QXJ_ORACLES_DIR "/read_sgf.js'";
    for (const std::string& path : paths) command += " '" + path + "'";
    command += " 2>&1";
    std::map<std::string, SabakiRead> reads;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return reads;
    char buffer[4096];
    while (size_t n = fread(buffer, 1, sizeof buffer, pipe)) output.append(buffer, n);
    pclose(pipe);
    std::istringstream lines(output);
    SabakiRead* read = nullptr;
    for (std::string line; std::getline(lines, line);) {
        const auto space = line.find(' ');
        const std::string key = line.substr(0, space), value = space == std::string::npos ? "" : line.substr(space + 1);
        if (key == "FILE") read = &reads[value];
        else if (!read) continue;
        else if (key == "TREES") read->trees = value;
        else if (key == "ROOT") read->root = value;
        else if (key == "PB") read->blackName = value;
        else if (key == "PW") read->whiteName = value;
        else if (key == "M") read->moves.push_back(value);
        else if (key == "EXTRA") read->extras.push_back(value);
        else if (key == "END") read->whole = true;
    }
    return reads;
}

}  // namespace qxj::test
