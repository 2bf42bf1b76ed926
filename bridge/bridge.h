// The bridge's loop: a GMP line on one side, a GTP engine on the other, one thread, poll().
#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "gmp_session.h"
#include "gtp.h"

namespace qxj::gtp {

// How long the engine may take over any one answer, genmove included, before the bridge gives up on
// it. Generous: an engine may load a large network before its first answer, or think long.
inline constexpr std::chrono::seconds DefaultAnswerLimit{120};

struct Options {
    int32_t colour = 0;  // gmp::BlackColour, gmp::WhiteColour, 0 for the one the board leaves
    std::string time;    // "MAIN BYOYOMI STONES" for time_settings, empty for none
    std::optional<int> level;  // GNU Go's own "level" command
    std::chrono::milliseconds answerLimit = DefaultAnswerLimit;
};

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
    void ChooseColour(const uint8_t* data, size_t size, gmp::Time now);
    void Drive(gmp::Time now);
    void OnBoardMove(const gmp::ReceivedMove& move);
    void PlayOwn(int32_t point, gmp::Time now);
    void CountMove(bool pass);
    void Ask(std::string text, Purpose purpose);
    void SendNext(gmp::Time now);
    void FlushEngine();
    void FlushLine();
    void Fail(const std::string& message);
    std::string Name(int32_t colour) const;

    Options options_;
    int line_, engineIn_, engineOut_, stop_;
    pid_t engine_;
    gmp::Session session_;
    gmp::PacketReader probe_;  // while the colour is open: what the board says first
    bool heard_ = false;       // any packet from the board at all
    int32_t colour_ = 0;       // ours, the engine's
    int32_t toMove_ = gmp::BlackColour;
    int passes_ = 0;
    bool asked_ = false;  // genmove sent for the turn under way
    bool resigned_ = false, over_ = false, hasFinalScore_ = false;
    std::optional<int> status_;  // set when Run is to end

    AnswerReader answers_;
    std::deque<Command> queue_;
    std::optional<Command> inFlight_;
    gmp::Time sentAt_{};
    std::string toEngine_;
    std::vector<uint8_t> toLine_;
};

}  // namespace qxj::gtp
