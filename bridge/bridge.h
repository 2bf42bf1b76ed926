// The bridge's loop: a GMP line on one side, a GTP engine on the other, one thread, poll().
#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "gmp_session.h"
#include "gtp.h"

namespace qxj::gtp {

// How long the engine may take over any one answer, genmove included, before the bridge gives up on
// it. Generous: an engine may load a large network before its first answer, or think long.
inline constexpr std::chrono::seconds DefaultAnswerLimit{120};

struct Options {
    int32_t colour = 0;  // Black, White, or 0 for the one the board leaves
    std::string time;    // "MAIN BYOYOMI STONES" for time_settings, empty for none
    std::optional<int> level;  // GNU Go's own "level" command
    std::chrono::milliseconds answerLimit = DefaultAnswerLimit;
};

// `text` as one line of GMP talk, ended by CR LF, with anything but printable ASCII replaced.
std::string TalkLine(std::string_view text);

class Bridge {
public:
    // `line` is the open device; the engine's pipes are non-blocking; `engine` is its process, or
    // -1 when the engine is not a child of ours. Run ends when `stop` becomes readable.
    Bridge(const Options& options, int line, int engineIn, int engineOut, pid_t engine, int stop);

    // Serves the line until the game cannot go on or `stop`; returns the exit status: 0 after a
    // stop or a hang-up once the game is over, 1 after a fault (said on standard error).
    int Run();

private:
    enum class Purpose { Setup, KnownCommand, Play, Genmove, FinalScore };
    struct Command {
        std::string text;
        Purpose purpose;
    };

    void ReadLine(gmp::Time now);
    void ReadEngine(gmp::Time now);
    void OnAnswer(const Answer& answer, gmp::Time now);
    void ChooseColour(gmp::Time now);
    void Drive(gmp::Time now);
    void OnBoardMove(Point move);
    void PlayOwn(Point move, gmp::Time now);
    void NoteEnd();
    void Ask(std::string text, Purpose purpose);
    void SendNext(gmp::Time now);
    void FlushEngine();
    void FlushLine();
    void Talk(std::string_view text);
    void Fail(const std::string& message);
    std::string Name(int32_t colour) const;

    Options options_;
    int line_, engineIn_, engineOut_, stop_;
    pid_t engine_;
    gmp::Session session_;
    int32_t colour_ = 0;  // ours, the engine's
    bool asked_ = false;  // genmove sent for the turn under way
    bool resigned_ = false, hasFinalScore_ = false;
    bool endNoted_ = false;  // the end of the game was said and counted
    bool saidWhy_ = false;   // a reason went out as talk before the close
    std::optional<int> status_;  // set when Run is to end

    AnswerReader answers_;
    std::deque<Command> queue_;
    std::optional<Command> inFlight_;
    gmp::Time sentAt_{};
    std::string toEngine_;
    std::vector<uint8_t> toLine_;
};

}  // namespace qxj::gtp
