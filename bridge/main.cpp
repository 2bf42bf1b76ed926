// gtp2gmp: a GTP engine as the far end of a GMP line.
#include <signal.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "bridge.h"
#include "engine.h"
#include "handover_file.h"
#include "number.h"
#include "serial_line.h"
#include "terms.h"

namespace {

// Ends each refusal of the command line, so it stays one line. Help opens with the same line
// written out again: a change here has to be made there too.
constexpr const char* Usage = "usage: gtp2gmp [--colour black|white|auto] [--baud N] [--position FILE] --engine \"CMD ARGS\" DEVICE";

// The ranges and defaults told here are plain text, bound to nothing: the numbers in main's option
// loop (0 to 99 for --level, 1 to 86400 for --timeout) have to be changed together with them.
constexpr const char* Help = R"(usage: gtp2gmp [--colour black|white|auto] [--baud N] [--position FILE] --engine "CMD ARGS" DEVICE

Plays a GTP engine against the board at the other end of a serial line, speaking the Go Modem
Protocol (GMP) on the line and GTP to the engine. One game of 19 x 19.

  DEVICE              the terminal device of the line: a serial port (/dev/ttyS0), a USB adapter
                      (/dev/ttyUSB0) or a pty link; opened raw, 8N1, no flow control, locked
  --engine "CMD ARGS" the engine's command line, split into words (quotes and backslashes group
                      them) and started without a shell, e.g. --engine "gnugo --mode gtp"
  --colour C          the engine's colour: black, white, or auto (default): White when the board
                      offers a game, Black when the board waits as White
  --baud N            line speed, 1200 ... 921600 (default 9600)
  --time "M B S"      sent as "time_settings M B S" (main time and byo-yomi in seconds, stones
                      per byo-yomi period)
  --level N           sent as "level N" (GNU Go's strength, 0-99; lower is weaker)
  --komi K            sent as "komi K" (a multiple of 0.5 from -100 to 100); without it 5.5, or
                      0.5 in a handicap game
  --handicap N        N stones (2-9, 1 for none) on the fixed points, offered to a board that
                      asks; the end that chose a handicap decides it: with none the bridge takes
                      the board's, and a board that chose other stones gets no game. With 2 or
                      more the engine gets "fixed_handicap N" (or the stones as plays of Black)
                      and White moves first
  --position FILE     a game to continue: FILE is an SGF record (as the board writes it when
                      QXJBOARD_HANDOVER names it); the engine gets its stones, moves and komi
                      before the GMP exchange, the game goes on with its side to move, and a board
                      whose position differs is told before the first move; a record with no
                      move (an empty board, or the fixed handicap's stones) is a new game on its
                      handicap and komi, as the board hands over a game of its chosen terms
  --timeout S         seconds the engine may take over any one answer, genmove included
                      (default 120); past that the game stops and the line closes
  --help              this text

After two passes the engine's final_score, if it has one, is printed on standard output. Every
fault is one line on standard error starting with "gtp2gmp:":
  - the engine resigns: GMP has no resignation, so the bridge passes for it until the game ends;
  - the board asks to take moves back (GMP UNDO): the engine gets "undo" for each; if it refuses
    one, what it took back is played again and the board is refused;
  - the engine refuses the board's move, answers genmove with no move or a point off the board,
    exits or crashes, or is silent past --timeout: the line closes and the game stops; the same
    line goes to the board first as GMP talk, so that it can tell why its opponent is gone;
    nothing is ever sent that the engine did not play.
Exit status: 0 after the game or a stop (INT, TERM, HUP), 1 after a fault, 2 for a bad command line.
)";

// It does not return, so main can use a parsed value right after its check without another branch.
// Called only before the line is opened and the engine started, so there is nothing to put back
// when it exits.
[[noreturn]] void BadCommandLine(const std::string& why) {
    std::fprintf(stderr, "gtp2gmp: %s (%s; --help tells more)\n", why.c_str(), Usage);
    std::exit(2);
}

// A number in low..high, where blanks and a plus sign may come before the digits, as the C library
// reads numbers.
std::optional<int32_t> ParseNumber(std::string_view text, int32_t low, int32_t high) {
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front()))) text.remove_prefix(1);
    // The plus is dropped only when a digit follows: "+5" becomes "5", but "+-5" goes on whole,
    // where dropping the sign would have turned it into "-5".
    if (text.size() > 1 && text[0] == '+' && std::isdigit(static_cast<unsigned char>(text[1]))) text.remove_prefix(1);
    return qxj::ParseInteger(text, low, high);
}

// The launcher's questions, so that it restates none of the game's terms: `--board-komi K` prints
// K as the board writes it and exits 0 for a komi the board offers, else prints what the board
// takes and exits 2; `--usual-komi N` prints the komi of a game of N handicap stones. Not in
// --help: they are the launcher's.
std::optional<int> LaunchersQuestion(int argc, char** argv) {
    // A question is the option and its value and nothing else. With any further argument it is
    // left to main's loop, which refuses it as an unknown option.
    if (argc != 3) return std::nullopt;
    const std::string_view question = argv[1];
    if (question == "--board-komi") {
        // The komi is judged by what the board takes; main's --komi asks the same parser about the
        // engine's.
        const auto komi = qxj::ParseKomi(argv[2], qxj::KomiUse::Board);
        // The komi and the refusal both go to standard output, so the exit status is what tells
        // them apart.
        std::printf("%s\n", komi ? qxj::KomiText(*komi).c_str() : (std::string("--komi takes ") + komi.error()).c_str());
        return komi ? 0 : 2;
    }
    if (question == "--usual-komi") {
        // None is 0 here, as inside the program, while --handicap starts at GMP's 1. A count
        // outside 0 to 9 prints nothing and gives status 2.
        const auto stones = ParseNumber(argv[2], 0, 9);
        if (!stones) return 2;
        std::printf("%s\n", qxj::KomiText(qxj::UsualKomi(*stones)).c_str());
        return 0;
    }
    return std::nullopt;
}

}  // namespace

// Goes from what costs nothing to what must be undone: the options, their checks, the line, the
// signals, the engine, the game. A bad command line ends with 2 before anything is opened; a line,
// signal descriptor or engine that cannot be had ends with 1.
int main(int argc, char** argv) {
    // Asked before the loop, which would take these options for unknown ones.
    if (const auto answered = LaunchersQuestion(argc, argv)) return *answered;
    qxj::gtp::Options options;
    // The rate stays text until the whole command line is read, so that a refusal can quote it as
    // it was typed.
    std::string engineLine, device, baud = "9600";
    // Kept apart from the text, so that an empty --engine value gets the message about its command
    // and not the one about a missing option.
    bool haveEngine = false;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        // Moves i on to the value, so the loop's own step then passes it; call it once for an
        // option. The value is taken unseen, even with a leading dash: in "--komi -3.5" the second
        // word is the komi and not an option.
        auto value = [&]() -> const char* {
            if (i + 1 >= argc) BadCommandLine(std::string(arg) + " needs a value");
            return argv[++i];
        };
        // Answers as soon as it is met: a mistake before it is still refused, and what comes after
        // it is not looked at.
        if (arg == "--help" || arg == "-h") {
            std::fputs(Help, stdout);
            return 0;
        } else if (arg == "--colour") {
            const std::string_view c = value();
            if (c == "black") options.colour = qxj::Black;
            else if (c == "white") options.colour = qxj::White;
            else if (c == "auto") options.colour = 0;
            else BadCommandLine("--colour takes black, white or auto, not \"" + std::string(c) + "\"");
        } else if (arg == "--baud") {
            baud = value();
        } else if (arg == "--engine") {
            engineLine = value();
            haveEngine = true;
        } else if (arg == "--time") {
            const std::string t = value();
            // Catches a fourth word: "600 30 5 x" makes sscanf return 4, and "600 30" returns 2.
            // Only exactly 3 is parsed; otherwise the numbers stay unset and the check below
            // refuses them. The width 31 leaves room for the closing zero in each buffer of 32.
            char extra;
            char mb[32], bb[32], sb[32];
            std::optional<int32_t> m, b, s;
            if (std::sscanf(t.c_str(), "%31s %31s %31s %c", mb, bb, sb, &extra) == 3) {
                m = ParseNumber(mb, 0, 1000000);
                b = ParseNumber(bb, 0, 1000000);
                s = ParseNumber(sb, 0, 1000);
            }
            if (!m || !b || !s) BadCommandLine("--time takes three numbers: \"MAIN BYOYOMI STONES\"");
            // Written anew from the numbers, so the engine gets plain digits and single blanks:
            // "+600  30 5" is kept as "600 30 5".
            options.time = std::to_string(*m) + " " + std::to_string(*b) + " " + std::to_string(*s);
        } else if (arg == "--level") {
            const auto level = ParseNumber(value(), 0, 99);
            if (!level) BadCommandLine("--level takes a number from 0 to 99");
            options.level = *level;
        } else if (arg == "--komi") {
            const auto komi = qxj::ParseKomi(value(), qxj::KomiUse::Engine);
            if (!komi) BadCommandLine(std::string("--komi takes ") + komi.error());
            options.komi = *komi;
        } else if (arg == "--handicap") {
            const auto stones = ParseNumber(value(), 1, 9);
            if (!stones) BadCommandLine("--handicap takes a number of stones, 1 to 9");
            // GMP's 1 for none stays on the command line: inside, none is 0.
            options.handicap = qxj::HandicapFromProtocol(*stones);
        } else if (arg == "--position") {
            // The record reader plays the game by the rules: what it takes, the engine can be given.
            auto position = qxj::gtp::LoadPosition(value());
            // A record that cannot be used counts as a bad command line, status 2, and is found
            // out before the line is opened.
            if (!position) BadCommandLine("--position: " + position.error());
            options.position = std::move(*position);
        } else if (arg == "--timeout") {
            const auto seconds = ParseNumber(value(), 1, 86400);
            if (!seconds) BadCommandLine("--timeout takes seconds, 1 to 86400");
            options.answerLimit = std::chrono::seconds(*seconds);
        } else if (arg.starts_with("-") && arg != "-") {
            BadCommandLine("unknown option " + std::string(arg));
        } else if (device.empty()) {
            device = arg;
        } else {
            BadCommandLine("one DEVICE only");
        }
    }
    // What needs the whole command line is checked after the loop, so options and DEVICE may come
    // in any order.
    if (!haveEngine) BadCommandLine("--engine is missing");
    if (device.empty()) BadCommandLine("DEVICE is missing");
    const auto engineArgs = qxj::gtp::SplitCommandLine(engineLine);
    if (!engineArgs) BadCommandLine("--engine needs a command (and closed quotes)");
    const auto speed = qxj::line::SpeedForRate(baud.c_str());
    if (!speed) BadCommandLine("--baud " + baud + " is not a rate of the line (1200 ... 921600)");

    // The line comes before the engine: a device that cannot be opened ends the program with no
    // process started that would have to be stopped.
    const auto opened = qxj::line::OpenLine(device, *speed);
    if (!opened) {
        std::fprintf(stderr, "gtp2gmp: %s\n", opened.error().c_str());
        return 1;
    }
    const int line = *opened;
    // Signals arrive as readable bytes, so that the loop stops between two steps. Without that
    // descriptor the signals would stay blocked and only SIGKILL could stop the bridge: give up
    // before anything starts.
    sigset_t stops;
    sigemptyset(&stops);
    for (int s : {SIGINT, SIGTERM, SIGHUP}) sigaddset(&stops, s);
    // Blocked before the descriptor is made: a signal that comes from here on waits to be read,
    // where its default action would end the process with the line and engine left as they are.
    sigprocmask(SIG_BLOCK, &stops, nullptr);
    // Close-on-exec keeps the descriptor out of the engine's program, and non-blocking lets a read
    // with no signal waiting return at once.
    const int stop = signalfd(-1, &stops, SFD_CLOEXEC | SFD_NONBLOCK);
    if (stop < 0) {
        std::fprintf(stderr, "gtp2gmp: no descriptor for signals: %s\n", std::strerror(errno));
        return 1;
    }
    // Writing to a pipe whose reader has gone then fails with EPIPE, an error that can be handled,
    // and does not kill the bridge.
    signal(SIGPIPE, SIG_IGN);
    auto engine = qxj::gtp::StartEngine(*engineArgs);
    if (!engine) {
        std::fprintf(stderr, "gtp2gmp: %s\n", engine.error().c_str());
        return 1;
    }

    // The line and the engine remain main's to close and stop after Run, whichever way the game
    // ended.
    qxj::gtp::Bridge bridge(options, line, engine->in, engine->out, engine->pid, stop);
    const int status = bridge.Run();
    // The line goes first, so the board does not wait while the engine is given its two seconds to
    // stop. The status was taken before, so this tidying cannot change it.
    close(line);
    qxj::gtp::StopEngine(*engine, std::chrono::seconds(2));
    return status;
}
