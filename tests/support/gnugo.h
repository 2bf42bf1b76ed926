// GNU Go, the independent Go program of the tests: spoken to over GTP on pipes as the oracle that
// rule and record tests check against, and started in GMP mode as the opponent at the far end of
// a line.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <optional>
#include <set>
#include <sstream>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <vector>

#include "coords.h"
#include "game.h"
#include "process.h"

namespace qxj::test {

// Where GNU Go lives: on PATH, or Debian's /usr/games.
inline std::string GnuGoPath() {
    for (const char* candidate : {"/usr/games/gnugo", "/usr/bin/gnugo", "/usr/local/bin/gnugo"})
        if (access(candidate, X_OK) == 0) return candidate;
    return "gnugo";
}

// GNU Go in GMP mode at level 1, writing its record of the game to `sgf`; it plays `colour`
// ("black" or "white") or, when null, the colour the other end does not.
inline std::vector<std::string> GnuGoGmp(const std::string& sgf, const char* colour) {
    std::vector<std::string> argv = {GnuGoPath(), "--mode", "gmp", "--level", "1", "--komi", "5.5", "--outfile", sgf};
    if (colour) {
        argv.push_back("--color");
        argv.push_back(colour);
    }
    return argv;
}

// socat laying a raw pty at `device` (a link) with the program `argv` at its other end.
inline std::vector<std::string> SocatTo(const std::string& device, const std::vector<std::string>& argv) {
    std::string exec = "EXEC:";
    for (const auto& a : argv) exec += (exec.size() > 5 ? " " : "") + a;
    return {"socat", "PTY,link=" + device + ",raw,echo=0", exec};
}

class GtpClient {
public:
    explicit GtpClient(std::vector<std::string> extraArgs = {}) {
        int toChild[2], fromChild[2];
        if (pipe(toChild) != 0 || pipe(fromChild) != 0) throw std::runtime_error("pipe failed");
        pid_ = fork();
        if (pid_ < 0) throw std::runtime_error("fork failed");
        if (pid_ == 0) {
            dup2(toChild[0], 0);
            dup2(fromChild[1], 1);
            close(toChild[0]);
            close(toChild[1]);
            close(fromChild[0]);
            close(fromChild[1]);
            const std::string path = GnuGoPath();
            std::vector<std::string> args = {path, "--mode", "gtp"};
            args.insert(args.end(), extraArgs.begin(), extraArgs.end());
            std::vector<char*> argv;
            for (auto& a : args) argv.push_back(a.data());
            argv.push_back(nullptr);
            execv(path.c_str(), argv.data());
            execvp("gnugo", argv.data());
            _exit(127);
        }
        close(toChild[0]);
        close(fromChild[1]);
        in_ = fdopen(toChild[1], "w");
        out_ = fdopen(fromChild[0], "r");
    }
    GtpClient(const GtpClient&) = delete;
    GtpClient& operator=(const GtpClient&) = delete;
    ~GtpClient() {
        if (in_) {
            fputs("quit\n", in_);
            fclose(in_);
        }
        if (out_) fclose(out_);
        if (pid_ > 0) {
            int status = 0;
            if (waitpid(pid_, &status, WNOHANG) == 0) {
                usleep(100000);
                if (waitpid(pid_, &status, WNOHANG) == 0) {
                    kill(pid_, SIGKILL);
                    waitpid(pid_, &status, 0);
                }
            }
        }
    }

    // Sends one command; returns true for a "=" answer. `answer` gets the text after "= " / "? ".
    bool Send(const std::string& command, std::string* answer = nullptr) {
        fputs(command.c_str(), in_);
        fputc('\n', in_);
        fflush(in_);
        std::string text, line;
        bool ok = false, first = true;
        char buf[4096];
        while (fgets(buf, sizeof buf, out_)) {
            line = buf;
            if (line == "\n") {
                if (!first) break;
                continue;
            }
            if (first) {
                ok = line[0] == '=';
                line = line.size() > 2 ? line.substr(2) : "";
                first = false;
            }
            text += line;
        }
        if (first) throw std::runtime_error("GNU Go ended while answering: " + command);
        while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
        if (answer) *answer = text;
        return ok;
    }

    std::string Ask(const std::string& command) {
        std::string answer;
        if (!Send(command, &answer)) throw std::runtime_error(command + " refused: " + answer);
        return answer;
    }

    // The stones GNU Go has of `colour` (Black or White), as vertices.
    std::set<std::string> ListStones(int32_t colour) {
        std::istringstream in(Ask(colour == Black ? "list_stones black" : "list_stones white"));
        std::set<std::string> stones;
        for (std::string w; in >> w;) stones.insert(w);
        return stones;
    }

    // Our stones of `colour`, as GNU Go would list them.
    static std::set<std::string> Stones(const GameData& game, int32_t colour) {
        std::set<std::string> stones;
        for (int32_t x = 1; x <= BoardSize; ++x)
            for (int32_t y = 1; y <= BoardSize; ++y)
                if (game.Board[x][y] == colour) stones.insert(GtpVertex({x, y}));
        return stones;
    }

    // The bridge tests' name for GtpVertex.
    static std::string Vertex(int32_t x, int32_t y) { return GtpVertex({x, y}); }

private:
    pid_t pid_ = -1;
    FILE* in_ = nullptr;
    FILE* out_ = nullptr;
};

// GNU Go at `level` behind the cable of scripts/opponent.sh at `dir`/com1, named to the library as
// COM1; a fresh GNU Go for every game the board opens, as ./run lays it. With `engine`, that GTP
// engine behind the bridge gtp2gmp instead, as ./run --engine lays it. What the far end says goes to
// `dir`/gnugo.log. The board is told so (QXJBOARD_LINE=fresh), as the launcher tells it.
class GnuGoOpponent {
public:
    // With `handover`, each fresh bridge is handed the game the board leaves in that file (the
    // launcher's way); the board is told the file through QXJBOARD_HANDOVER.
    explicit GnuGoOpponent(const std::string& dir, const std::string& level = "1", const std::string& engine = "",
                           const std::string& handover = "")
        : link_(dir + "/com1"),
          log_(dir + "/gnugo.log"),
          handover_(handover),
          process_(Arguments(level, engine), -1, dir + "/opponent.err") {
        if (!handover.empty()) setenv("QXJBOARD_HANDOVER", handover.c_str(), 1);
        setenv("QXJCOM_COM1", link_.c_str(), 1);
        // As the launcher tells the board: a fresh cable comes for every line it lets go of.
        setenv("QXJBOARD_LINE", "fresh", 1);
    }
    // Stopped as ./run stops it, so that it tidies up; the group is killed after that regardless.
    ~GnuGoOpponent() {
        if (!handover_.empty()) unsetenv("QXJBOARD_HANDOVER");
        unsetenv("QXJBOARD_LINE");
        process_.Signal(SIGTERM);
        process_.WaitExit(Ms(10000));
    }
    GnuGoOpponent(const GnuGoOpponent&) = delete;
    GnuGoOpponent& operator=(const GnuGoOpponent&) = delete;

    // True once a cable other than `old` waits at the link.
    bool Ready(std::optional<timespec> old = std::nullopt) const {
        return WaitUntil(
            [&] {
                const auto now = Cable();
                return now && (!old || now->tv_sec != old->tv_sec || now->tv_nsec != old->tv_nsec);
            },
            Ms(20000));
    }
    // When the cable at the link was laid (a new one is a new link), or nothing when there is none.
    std::optional<timespec> Cable() const {
        struct stat st {};
        if (lstat(link_.c_str(), &st) != 0) return std::nullopt;
        return st.st_mtim;
    }
    // What GNU Go said, for failure messages.
    std::string Log() const { return ReadFile(log_); }

private:
    std::vector<std::string> Arguments(const std::string& level, const std::string& engine) const {
        if (engine.empty()) return {ScriptsDir + "/opponent.sh", "--level", level, "--log", log_, link_};
        std::vector<std::string> args{ScriptsDir + "/opponent.sh", "--engine", engine, "--bridge", QXJ_RUN_DIR "/gtp2gmp",
                                      "--log", log_};
        if (!handover_.empty()) args.insert(args.end(), {"--handover", handover_});
        args.push_back(link_);
        return args;
    }

    std::string link_, log_, handover_;
    Child process_;
};

}  // namespace qxj::test
