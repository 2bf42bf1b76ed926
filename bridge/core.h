// The bridge's decisions, pure: the line's bytes, the engine's output and the time go in; GTP text
// for the engine, bytes for the line, messages and the exit status come out. The poll loop
// (bridge.h) only carries bytes between these and the descriptors, so that everything the bridge
// decides can be driven, and fuzzed, without a process or a clock.
#pragma once

#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "gmp_session.h"
#include "gtp.h"
#include "handover.h"
#include "history.h"
#include "sync.h"

namespace qxj::gtp {

// How long the engine may take over any one answer, genmove included, before the bridge gives up on
// it. Generous: an engine may load a large network before its first answer, or think long.
inline constexpr std::chrono::seconds DefaultAnswerLimit{120};

struct Options {
    int32_t colour = 0;  // Black, White, or 0 for the one the board leaves
    std::string time;    // "MAIN BYOYOMI STONES" for time_settings, empty for none
    std::optional<int> level;  // GNU Go's own "level" command
    std::chrono::milliseconds answerLimit = DefaultAnswerLimit;
    std::optional<double> komi;  // chosen; else the position's, else UsualKomi of the handicap
    int32_t handicap = 0;        // 0 for none: offered to the board, which may ask; a board that offers decides
    // A game to continue: handed to the engine before the GMP exchange, and the board's position
    // check compared with it (LoadPosition or Replay made it).
    std::optional<HandedGame> position;
};

// `text` as one line of GMP talk, ended by CR LF, with anything but printable ASCII replaced.
std::string TalkLine(std::string_view text);

class Core {
public:
    using Time = gmp::Time;
    // How the engine ended ("exited with status 3"), or nullopt when that is not known.
    using HowEnded = std::function<std::optional<std::string>()>;

    Core(const Options& options, Time now);

    // Takes the colour if it is fixed, and sends the engine its first command.
    void Start(Time now);
    // Bytes from the line.
    void FromLine(const uint8_t* data, size_t size, Time now);
    // The line hung up: what it is still owed is dropped, and the bridge ends.
    void LineHungUp();
    // All the engine's output that could be read at once: its answers are taken in order before
    // the next command goes out.
    void FromEngine(std::string_view bytes, Time now);
    // The engine's output ended after `bytes`; `howEnded` is asked only when that ends the game.
    void EngineClosed(std::string_view bytes, Time now, const HowEnded& howEnded);
    // The line's timers, the turn, the limit on the engine's answer: at least every 100 ms.
    void Tick(Time now);

    // What waits for the engine and for the line; the loop says how much of it it wrote.
    std::string_view toEngine() const { return toEngine_; }
    void WroteToEngine(size_t count) { toEngine_.erase(0, count); }
    const std::vector<uint8_t>& toLine() const { return toLine_; }
    void WroteToLine(size_t count);
    // Lines for standard error and for standard output, without the program's name.
    std::vector<std::string> TakeMessages() { return std::exchange(messages_, {}); }
    std::vector<std::string> TakeReports() { return std::exchange(reports_, {}); }

    // When the engine's answer is due, while one is awaited.
    std::optional<Time> answerDue() const;
    // Set once the bridge is to end: 0 after a hang-up once the game is over, 1 after a fault.
    std::optional<int> status() const { return status_; }
    // A reason went out to the board as talk: the line should stay open a moment before the close.
    bool saidWhy() const { return saidWhy_; }

private:
    enum class Purpose { Setup, KnownCommand, Play, Genmove, FinalScore, Handicap, HandicapStone, Undo, Replay };
    // Brings the engine to `wanted` (the synchronizer's commands, from a cleared board when told),
    // its plays asked for `plays`; the number of undo commands among them.
    size_t Sync(const GameHistory& wanted, Purpose plays, bool fromClearedBoard = false);
    // The board's history as the engine is to hold it: what it holds, with `move` played.
    void Played(Point move, int32_t colour);
    struct Command {
        std::string text;
        Purpose purpose;
    };

    void OnAnswer(const Answer& answer, Time now);
    // Once the board and the bridge agree on the game: the handicap's stones for the engine.
    void TakeTerms(const gmp::Terms& terms);
    void OnHandicap(const Answer& answer, int32_t stones);
    // The board's request to take moves back: GTP undo, once for each.
    void TakeBackForTheBoard(Time now);
    void OnUndo(const Answer& answer, Time now);
    void ChooseColour(Time now);
    void HandleRefusedOffer(Time now);
    void Drive(Time now);
    void OnBoardMove(Point move);
    void PlayOwn(Point move, Time now);
    void NoteEnd();
    void Ask(std::string text, Purpose purpose);
    void SendNext(Time now);
    void TakeLineOutput();
    void Talk(std::string_view text);
    void Say(std::string text) { messages_.push_back(std::move(text)); }
    void Fail(const std::string& message);
    std::string Name(int32_t colour) const;

    Options options_;
    gmp::Session session_;
    int32_t colour_ = 0;  // ours, the engine's
    bool asked_ = false;  // genmove sent for the turn under way
    bool resigned_ = false;
    bool endNoted_ = false;  // the end of the game was said and counted
    bool saidWhy_ = false;   // a reason went out as talk before the close
    std::optional<int> status_;
    bool termsTaken_ = false;
    bool handicapPending_ = false;  // fixed_handicap asked, not answered

    // What the engine holds once the commands asked so far are done, and what it knows.
    std::optional<GameHistory> held_;
    EngineAbilities abilities_;
    // The taking back of the board's request: the undo commands still to answer, those answered,
    // and the history they started from.
    int32_t undoLeft_ = 0;
    size_t undosDone_ = 0;
    std::optional<GameHistory> beforeUndo_;

    AnswerReader answers_;
    std::deque<Command> queue_;
    std::optional<Command> inFlight_;
    Time sentAt_{};
    std::string toEngine_;
    std::vector<uint8_t> toLine_;
    std::vector<std::string> messages_, reports_;
};

}  // namespace qxj::gtp
