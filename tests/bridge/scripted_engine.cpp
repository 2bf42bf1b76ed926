// A GTP engine for the bridge's tests, in two kinds:
//
//   scripted_engine --moves "D16 resign" [--refuse-play N] [--log FILE]
//       answers every command with "=", and genmove with the next word of --moves in turn; the
//       word "crash" aborts the process and "silent" never answers. The Nth play is refused.
//   scripted_engine --record FILE -- CMD ARGS...
//       passes every command to a real engine (CMD) and its answers back, and after every move,
//       undo or handicap writes the engine's own record of the game (its move_history answer,
//       latest move first) to FILE, and the stones on its board (list_stones black, then white, a
//       line each) to FILE.stones when it knows list_stones.
//
// --log appends every command received, one a line.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

namespace {

std::string ReadAnswer(FILE* from) {
    std::string answer;
    char buffer[4096];
    while (std::fgets(buffer, sizeof buffer, from)) {
        const std::string line = buffer;
        if (line == "\n" && !answer.empty()) return answer + line;
        if (line != "\n") answer += line;
    }
    return answer;
}

// `text` to `file`, whole or not at all: the test may read it at any moment.
void WriteWhole(const std::string& file, const std::string& text) {
    const std::string part = file + ".part";
    if (FILE* f = std::fopen(part.c_str(), "w")) {
        std::fputs(text.c_str(), f);
        std::fclose(f);
        std::rename(part.c_str(), file.c_str());
    }
}

// An answer's text, after "= ", on one line.
std::string Text(const std::string& answer) {
    std::string text = answer.substr(std::min<size_t>(2, answer.size()));
    while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
    return text;
}

int Record(const std::string& file, char** command) {
    int to[2], from[2];
    if (pipe(to) != 0 || pipe(from) != 0) return 1;
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(to[0], 0);
        dup2(from[1], 1);
        close(to[1]);
        close(from[0]);
        execvp(command[0], command);
        _exit(127);
    }
    close(to[0]);
    close(from[1]);
    FILE* in = fdopen(to[1], "w");
    FILE* out = fdopen(from[0], "r");
    std::string line;
    while (std::getline(std::cin, line)) {
        std::fprintf(in, "%s\n", line.c_str());
        std::fflush(in);
        const std::string answer = ReadAnswer(out);
        if (answer.empty()) break;
        if (line.rfind("play", 0) == 0 || line.rfind("genmove", 0) == 0 || line == "undo" ||
            line.rfind("fixed_handicap", 0) == 0) {
            std::fputs("move_history\n", in);
            std::fflush(in);
            const std::string history = ReadAnswer(out);
            WriteWhole(file, history.c_str() + std::min<size_t>(2, history.size()));
            std::string stones;
            for (const char* colour : {"black", "white"}) {
                std::fprintf(in, "list_stones %s\n", colour);
                std::fflush(in);
                const std::string listed = ReadAnswer(out);
                if (listed.rfind("=", 0) != 0) break;
                stones += Text(listed) + "\n";
            }
            if (!stones.empty()) WriteWhole(file + ".stones", stones);
        }
        std::cout << answer << std::flush;
        if (line == "quit") break;
    }
    std::fclose(in);
    int status = 0;
    waitpid(pid, &status, 0);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> moves;
    int refusePlay = 0;
    FILE* log = nullptr;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--record" && i + 2 < argc && std::string(argv[i + 2]) == "--") return Record(argv[i + 1], argv + i + 3);
        if (arg == "--moves" && i + 1 < argc) {
            std::istringstream words(argv[++i]);
            for (std::string w; words >> w;) moves.push_back(w);
        } else if (arg == "--refuse-play" && i + 1 < argc) {
            refusePlay = std::atoi(argv[++i]);
        } else if (arg == "--log" && i + 1 < argc) {
            log = std::fopen(argv[++i], "a");
        } else {
            std::cerr << "scripted_engine: bad argument " << arg << "\n";
            return 2;
        }
    }
    size_t genmoves = 0;
    int plays = 0;
    std::string line;
    while (std::getline(std::cin, line)) {
        if (log) {
            std::fprintf(log, "%s\n", line.c_str());
            std::fflush(log);
        }
        std::string answer = "= ";
        if (line.rfind("play", 0) == 0 && ++plays == refusePlay) {
            answer = "? illegal move";
        } else if (line.rfind("genmove", 0) == 0) {
            const std::string word = genmoves < moves.size() ? moves[genmoves] : "pass";
            ++genmoves;
            if (word == "crash") std::abort();
            if (word == "silent") {
                while (std::getline(std::cin, line)) {
                }
                return 0;
            }
            answer += word;
        } else if (line.rfind("known_command", 0) == 0) {
            answer += "false";
        }
        std::cout << answer << "\n\n" << std::flush;
        if (line == "quit") return 0;
    }
    return 0;
}
