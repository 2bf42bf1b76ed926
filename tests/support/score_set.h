// The stored set of positions that the count is measured on: games GNU Go played against itself to
// two passes (bench/game/data, made by make_games.py), each final position and the same game cut 30
// moves before its end, with GNU Go's dead stones and, for the final ones, its score.
#pragma once

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "board_diagram.h"
#include "coords.h"
#include "process.h"
#include "score.h"
#include "sgf_reader.h"

namespace qxj::test {

inline const std::string ScoreSetDir = ScriptsDir + "/../bench/game/data";

struct ScorePosition {
    std::string name;     // "g001 final", "g001 cut"
    bool final = false;
    GameData game;        // the position replayed through the rules, with its prisoners
    int32_t toMove = Black;
    DeadMarks dead{};     // GNU Go's dead stones
    std::string score;    // GNU Go's final_score, "" for a cut position
    int32_t level = 0;    // the level GNU Go played the game at, 0 when the record does not say
    std::string file;     // the game's record
    size_t moves = 0;     // how many of its moves make the position
};

// "PB[GNU Go level 3]" in a game that make_games.py wrote.
inline int32_t GnuGoLevel(const std::string& text) {
    const auto at = text.find("PB[GNU Go level ");
    return at == std::string::npos ? 0 : std::atoi(text.c_str() + at + 16);
}

// The games made after the count's method was settled and measured once (g200 on): what it was
// never tuned on.
inline bool HeldOut(const std::string& name) { return name.size() > 1 && std::atoi(name.c_str() + 1) >= 200; }

// The record cut to its first `moves` moves: the text up to the node of the next one.
inline std::string FirstMoves(const std::string& text, size_t moves) {
    size_t seen = 0;
    for (size_t at = text.find(';'); at != std::string::npos; at = text.find(';', at + 1)) {
        size_t id = at + 1;
        while (id < text.size() && std::isspace(static_cast<unsigned char>(text[id]))) ++id;
        if (id + 1 >= text.size() || (text[id] != 'B' && text[id] != 'W') || text[id + 1] != '[') continue;
        if (seen++ == moves) return text.substr(0, at) + ")";
    }
    return text;
}

// Every position of the stored set, in the order of references.txt, read as qxjscore reads a
// record (the product's SGF reader, the rules behind it); empty when it cannot be read. A record
// the reader refuses keeps an empty board, and its name says why.
inline std::vector<ScorePosition> LoadScoreSet(const std::string& dir = ScoreSetDir) {
    std::vector<ScorePosition> set;
    std::ifstream refs(dir + "/references.txt");
    std::string line;
    while (std::getline(refs, line)) {
        std::istringstream words(line);
        std::string game, kind, dead, score;
        size_t count = 0;
        if (!(words >> game >> kind >> count >> dead >> score)) continue;
        ScorePosition position;
        position.name = game + " " + kind;
        position.final = kind == "final";
        position.score = score == "-" ? "" : score;
        position.file = dir + "/" + game + ".sgf";
        position.moves = count;
        const std::string text = ReadFile(position.file);
        position.level = GnuGoLevel(text);
        ResetGame(position.game);
        if (const auto record = ReadSgfGame(FirstMoves(text, count))) {
            position.game = record->game;
            position.toMove = SideToMove(record->game);
        } else {
            position.name += " (refused: " + record.error() + ")";
        }
        std::istringstream points(dead == "-" ? "" : dead);
        for (std::string letters; std::getline(points, letters, ',');) {
            const auto p = PointOfSgfLetters(letters);
            if (p && OnBoard(*p)) position.dead[p->x][p->y] = true;
        }
        set.push_back(std::move(position));
    }
    return set;
}

// Stones whose status differs between two markings of the same board.
inline int32_t Disagreements(const Cells& board, const DeadMarks& a, const DeadMarks& b) {
    int32_t n = 0;
    for (int32_t x = 1; x <= BoardSize; ++x)
        for (int32_t y = 1; y <= BoardSize; ++y) n += board[x][y] != Empty && a[x][y] != b[x][y];
    return n;
}

// One estimator's dead stones for every position of the set, with the time each took: processor
// time (what the machine's other loads do not change) and time on the clock.
struct Guesses {
    std::vector<DeadMarks> dead;
    std::vector<double> cpuMs, wallMs;
};

inline double ThreadCpuMs() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

// Ours: the dead stones found and the count made, timed together.
inline Guesses OurGuesses(const std::vector<ScorePosition>& set) {
    Guesses guesses;
    for (const ScorePosition& position : set) {
        const double cpu = ThreadCpuMs();
        const auto start = std::chrono::steady_clock::now();
        const DeadMarks dead = FindDeadStones(position.game.Board, position.toMove);
        const Count count = CountPosition(position.game.Board, position.game.Hama, dead);
        const std::chrono::duration<double, std::milli> took = std::chrono::steady_clock::now() - start;
        guesses.cpuMs.push_back(ThreadCpuMs() - cpu);
        guesses.wallMs.push_back(took.count());
        static_cast<void>(count);
        guesses.dead.push_back(dead);
    }
    return guesses;
}

// @sabaki/deadstones run by node (tests/oracles/deadstones.js) on the same positions, told when a
// game is finished; its own time per position (the process's processor time and the clock's),
// the loading of node and WebAssembly left out.
// Empty when node or the package is missing.
inline Guesses SabakiGuesses(const std::vector<ScorePosition>& set) {
    TempDir dir;
    {
        std::ofstream input(dir.path + "/positions");
        for (size_t i = 0; i < set.size(); ++i) {
            input << i << ' ' << (set[i].final ? 1 : 0) << ' ';
            for (int32_t y = 1; y <= BoardSize; ++y)
                for (int32_t x = 1; x <= BoardSize; ++x) {
                    const int32_t c = set[i].game.Board[x][y];
                    input << (c == Black ? 'X' : c == White ? 'O' : '.');
                }
            input << '\n';
        }
    }
    const std::string command =
        "node '" QXJ_ORACLES_DIR "/deadstones.js' < '" + dir.path + "/positions' > '" + dir.path + "/guesses'";
    Guesses guesses;
    if (std::system(command.c_str()) != 0) return guesses;
    std::ifstream output(dir.path + "/guesses");
    guesses.dead.resize(set.size());
    guesses.cpuMs.resize(set.size());
    guesses.wallMs.resize(set.size());
    size_t read = 0;
    for (std::string line; std::getline(output, line); ++read) {
        std::istringstream words(line);
        size_t i = 0;
        words >> i;
        if (i >= set.size()) return {};
        words >> guesses.cpuMs[i] >> guesses.wallMs[i];
        for (std::string letters; words >> letters;)
            if (const auto p = PointOfSgfLetters(letters); p && OnBoard(*p)) guesses.dead[i][p->x][p->y] = true;
    }
    if (read != set.size()) return {};
    return guesses;
}

// GNU Go writes "0" for a drawn game.
inline bool SameResult(const std::string& ours, const std::string& gnugo) {
    return ours == gnugo || (ours == "Draw" && gnugo == "0");
}

// How one estimator compares with GNU Go on the set.
struct Agreement {
    int32_t finals = 0, cuts = 0;
    int32_t finalStonesOff = 0;    // stones of final positions whose status differs from GNU Go's
    int32_t finalGamesOff = 0;     // final positions with any such stone
    int32_t resultsMatched = 0;    // final positions whose count gives GNU Go's result
    int32_t cutStonesOff = 0;
    std::vector<std::string> offNames;  // the positions that differ, for messages
    struct Times {
        double p50 = 0, p99 = 0, max = 0;  // milliseconds
    } cpu, wall;
};

inline Agreement::Times Percentiles(std::vector<double> ms) {
    Agreement::Times times;
    std::sort(ms.begin(), ms.end());
    if (ms.empty()) return times;
    const auto at = [&](double q) { return ms[std::min(ms.size() - 1, static_cast<size_t>(q * ms.size()))]; };
    times.p50 = at(0.50);
    times.p99 = at(0.99);
    times.max = ms.back();
    return times;
}

inline Agreement Compare(const std::vector<ScorePosition>& set, const Guesses& guesses) {
    Agreement a;
    for (size_t i = 0; i < set.size() && i < guesses.dead.size(); ++i) {
        const ScorePosition& position = set[i];
        const int32_t off = Disagreements(position.game.Board, position.dead, guesses.dead[i]);
        if (off) a.offNames.push_back(position.name + " (" + std::to_string(off) + ")");
        if (position.final) {
            ++a.finals;
            a.finalStonesOff += off;
            a.finalGamesOff += off > 0;
            const Count count = CountPosition(position.game.Board, position.game.Hama, guesses.dead[i]);
            if (SameResult(count.Result(), position.score)) ++a.resultsMatched;
            else a.offNames.push_back(position.name + " result " + count.Result() + " vs " + position.score);
        } else {
            ++a.cuts;
            a.cutStonesOff += off;
        }
    }
    a.cpu = Percentiles(guesses.cpuMs);
    a.wall = Percentiles(guesses.wallMs);
    return a;
}

// Where our dead stones and GNU Go's differ in one position: the stones only we call dead and
// those only GNU Go does, as SGF letters in the letters' order.
struct Difference {
    std::string name;  // "g020 cut"
    std::vector<std::string> oursOnly, gnugoOnly;
    std::string why;   // in a few words, from bench/game/data/differences.txt
    friend bool operator==(const Difference& a, const Difference& b) {
        return a.name == b.name && a.oursOnly == b.oursOnly && a.gnugoOnly == b.gnugoOnly;
    }
};

inline Difference DifferenceOf(const ScorePosition& position, const DeadMarks& ours) {
    Difference d;
    d.name = position.name;
    for (int32_t x = 1; x <= BoardSize; ++x)
        for (int32_t y = 1; y <= BoardSize; ++y) {
            if (position.game.Board[x][y] == Empty || ours[x][y] == position.dead[x][y]) continue;
            (ours[x][y] ? d.oursOnly : d.gnugoOnly).push_back(SgfLetters({x, y}));
        }
    return d;
}

inline std::string Joined(const std::vector<std::string>& points) {
    std::string text;
    for (const auto& p : points) text += (text.empty() ? "" : ",") + p;
    return text.empty() ? "-" : text;
}

// One line of differences.txt: NAME KIND OURS_ONLY GNUGO_ONLY WHY...
inline std::string DifferenceLine(const Difference& d) {
    return d.name + " " + Joined(d.oursOnly) + " " + Joined(d.gnugoOnly) + " " + d.why;
}

// The differences that bench/game/data/differences.txt expects, by position; '#' starts a comment.
inline std::map<std::string, Difference> LoadDifferences(const std::string& dir = ScoreSetDir) {
    std::map<std::string, Difference> expected;
    std::ifstream file(dir + "/differences.txt");
    for (std::string line; std::getline(file, line);) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream words(line);
        std::string game, kind, ours, gnugo;
        if (!(words >> game >> kind >> ours >> gnugo)) continue;
        Difference d;
        d.name = game + " " + kind;
        const auto split = [](const std::string& text, std::vector<std::string>& into) {
            std::istringstream parts(text == "-" ? "" : text);
            for (std::string p; std::getline(parts, p, ',');) into.push_back(p);
        };
        split(ours, d.oursOnly);
        split(gnugo, d.gnugoOnly);
        std::getline(words >> std::ws, d.why);
        expected[d.name] = d;
    }
    return expected;
}

}  // namespace qxj::test
