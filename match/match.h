// The turn cycle of one match and the two player clocks. No widgets: the window is reached
// through MatchWindow, the opponent through the link table, time through a clock source.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "game.h"
#include "link_table.h"
#include "score.h"
#include "terms.h"

namespace qxj {

// The read-outs that the turn cycle writes as text.
enum class Readout { Moves, BlackPosition, BlackHama, WhitePosition, WhiteHama };

// What happened to the game record, for a window that keeps a copy of it on disk.
enum class RecordEvent {
    Started,  // a Start that opened the line and the game
    Changed,  // a move or pass reached the board
    Ended,    // the game is over, before its message
    Cleared,  // Reset: the next game is a new one
};

// The count of a game that ended by two passes: the stones taken off as dead, and the totals.
struct FinalCount {
    DeadMarks dead{};
    DeadMarks unsettled{};  // of the dead, those whose group lives only if its side moves first
    Count count;
};

// The count as status panel 1 shows it: "B 61+7  W 55+9+5.5  W+1.5", territory + prisoners (+ komi).
std::string CountText(const Count& count);

// Who won, in words: "Black wins by 19.5", "White wins by 0.5", or "A draw".
std::string ResultWords(const Count& count);

// What the figures of CountText are, a line each, for a player who reads the status bar:
//   B 88+4  W 67+0+5.5  B+19.5
//   Black: territory 88 + prisoners 4 = 92
//   White: territory 67 + prisoners 0 + komi 5.5 = 72.5
// and what prisoners and territory take in.
std::string CountExplained(const Count& count);

// What the turn cycle needs of the window.
class MatchWindow {
public:
    virtual ~MatchWindow() = default;
    virtual void SetReadout(Readout which, const std::string& text) = 0;
    // BlackTime or WhiteTime shows the time text of `days`.
    virtual void SetTimeReadout(int32_t colour, double days) = 0;
    virtual void SetStatus(const std::string& text) = 0;   // status panel 1
    virtual void ShowMessage(const std::string& text) = 0;  // modal box captioned "QXJBOARD"
    // The same box, its text `text` as ever, with `cause` beneath it; "" shows none.
    virtual void ShowFailure(const std::string& text, const std::string& cause) = 0;
    virtual void Beep() = 0;
    virtual void SetTimer(bool on) = 0;                     // Timer1, 100 ms
    virtual void Sleep(int milliseconds) = 0;               // holds the thread, handles nothing
    virtual void DrawBoard() = 0;                           // all 361 points
    virtual void SaveGameRecord() = 0;                      // dialog, then write
    virtual void RecordChanged(RecordEvent) {}              // nothing unless the window keeps a copy
    virtual void ShowCount(const FinalCount*) {}            // the count's marks; null takes them off
    // Start is about to open the line: a window that hands the game to a fresh opponent writes it
    // now (the game so far, or nothing for a new game).
    virtual void HandOver() {}
    // Start is about to open a line this board let go of (or whose far end hung up) since it last
    // opened it: a window whose launcher lays a fresh opponent at the line each time waits for it.
    // Why none came, when none did: Start then opens nothing.
    virtual std::string AwaitFreshLine() { return {}; }
    // Why the line cannot open, when the window knows more than the library (the other board of a
    // pair has gone with its cable); "" when it does not.
    virtual std::string LineGoneCause() { return {}; }
    // A box captioned "QXJBOARD" with Yes and No; true for Yes.
    virtual bool Ask(const std::string&) { return false; }
};

// The terms chosen for the next games: the handicap (0 or 1 for none) and the komi, or none for the
// usual one; KomiOf and ValidKomi (terms.h) read them.
using NextTerms = GameTerms;

// Shown once when the far end says no to our request to take moves back.
inline constexpr const char* TakeBackRefusedMessage = "the opponent refused to take the move back";

// The status after the person said no to the far end's request to take moves back.
inline constexpr const char* UndoDeniedStatus = "Take back refused: Waiting...";

// Current time in days from a monotonic source.
using ClockSource = std::function<double()>;
double MonotonicDays();

// A clock value as the time read-outs show it: whole seconds, hours counted past 24.
struct ClockReading {
    int64_t hours = 0;
    int32_t minutes = 0;
    int32_t seconds = 0;
};
// Splits a value in days; negative or not-a-number values read as zero.
ClockReading SplitDays(double days);

// The library's cause (farend) when the line hung up, as against a far end that fell silent.
inline constexpr const char* FarEndHungUpCause = "the line hung up";

// Status panel 1 once the far end has gone during a game.
inline constexpr const char* OpponentGoneStatus = "Opponent gone";

// Shown instead of starting when the port or the colour holds no valid choice.
inline constexpr const char* NoSettingsMessage = "Choose COM1 or COM2 and your colour before starting";

// Asked at Start, Yes for Reset, when the opponent cannot be given the game under way.
inline constexpr const char* FarEndForgetsMessage =
    "The opponent starts every game from an empty board and cannot continue this one.\n\n"
    "Reset the board for a new game?";

class Match {
public:
    Match(GameData& game, const LinkTable& link, MatchWindow& window, BoardObserver& view,
          ClockSource now = MonotonicDays);

    // During a game, or after the far end went, goes on with the game on the board; after a game's
    // end (two passes, a refused move, a finished game read from its record) begins the next one,
    // as Reset then Start.
    void Start1Click();
    // A press mapped to point (x, y) by PixelToPoint; anything off the board is ignored. While a
    // count is shown, a press on a stone toggles its group between dead and alive instead.
    void LocalStone(int32_t x, int32_t y);
    void PassBtnClick();
    void Timer1Timer();
    void Reset1Click();

    // Asks the far end to take back our last move and its answer. On our turn the request goes at
    // once; while the far end is thinking it waits for its move and goes then. Nothing without the
    // library's entry points for it (CanTakeBack), outside a game, or before a pair was played.
    void TakeBackClick();
    // The library can take moves back: it has takeback, takebackanswer, undoasked and answerundo.
    bool CanTakeBack() const;

    // The terms of the next games. While no game is under way and nothing is played, the board
    // shows the handicap's stones at once; Reset keeps the terms. False (nothing changed) otherwise.
    bool SetNextTerms(const NextTerms& terms);
    const NextTerms& Terms() const { return terms_; }

    // The game on the board was read from a record, to go on from where it stands: the read-outs
    // show it (the next move's number, each side's latest move and prisoners, the clocks at zero).
    // A game that ended by two passes shows its count instead, and Start begins the next game.
    void Resumed();

    // The far end starts every game from an empty board (GNU Go's GMP mode): Start does not
    // continue a game under way but offers Reset.
    void SetFarEndForgets(bool forgets) { farEndForgets_ = forgets; }

    // Ends the turn cycle for good, before the library is unloaded: every later event is ignored
    // and the table of entry points is never read again.
    void Close();

    // The count of the game that ended by two passes, until Start or Reset; null otherwise.
    const FinalCount* CurrentCount() const { return count_ ? &*count_ : nullptr; }

    void StartClocks();
    void ChargeClock(int32_t colour);
    void ShowRunningClock();
    void ShowZeroClocks();

private:
    // Calls an entry point; a missing one (or any after Close) answers 0, as a failed call would.
    template <typename Entry, typename... Args>
    int32_t Call(Entry LinkTable::*entry, Args... args) const {
        const Entry fn = link_ ? link_->*entry : nullptr;
        return fn ? fn(args...) : 0;
    }

    // Says that Start failed with `text`, and why when the window (for a line that did not open)
    // or the library can tell, then closes the port; a game that was running rests, its clocks
    // stopped.
    void StartFailed(const char* text, bool opening = false);
    // Closes the port; a line that was open is let go of.
    void CloseLine();
    // The line open since initcom is let go of (closed, or its far end hung up): the next Start
    // waits for a fresh cable where the launcher lays one.
    void LineLetGo();
    // Plays the local move; on a failed send takes it back and says so. True when sent.
    bool PlayAndSend(Point p);
    // The steps of a move that reached the board, the person's or the far end's, once it counts:
    // the clock, the read-outs, the kept copy, then the end by two passes or the other side's turn.
    // True when the game ended here.
    bool Accepted(Point p, int32_t colour);

    // The turn after Start: the side to move's.
    void ShowStartedTurn();
    // Asks the library for the game's terms while they are due; once agreed, a new game takes the
    // handicap and first mover of the far end and the turn is given. True when the start failed.
    bool TermsArrived();

    void ShowPosition(int32_t colour, const std::string& text);
    void ShowHama(int32_t colour);
    // During a game, asks the library whether the far end is still there; once it has gone, ends
    // the game with the library's reason. True when the game ended here.
    bool EndIfFarEndGone();
    void ShowMoveNumber();
    void EndByPasses();
    void EndByRefusedMove(Point p);
    void Recount();
    void ClearCount();
    // Puts the empty board with the next terms' stones and komi in place of the game.
    void BeginNextGame();
    // Sends our request to take back the last two moves, if it can go.
    void AskTakeBack();
    // Polls our request and the far end's; true when the game changed here.
    bool TakeBackAnswered();
    // Tells the person that the far end's request for `asked` moves was refused without them.
    void TellRefusedUndo(int32_t asked);
    // Takes the last `count` accepted moves back on the board and everywhere the game shows.
    void TakeBackMoves(int32_t count);
    // The next move's number, each side's latest move and prisoners, as the history stands.
    void ShowMoveReadouts();
    // The moves accepted since Start (or the game on the board began): what may be taken back.
    int32_t MovesSinceStart() const;

    // Where the game on the board stands, beside whose turn it is (GameData::GameState).
    enum class GamePhase {
        Waiting,        // none under way: before Start, after Reset, or resting since its far end
                        // went or Start failed, until Start goes on with it
        AwaitingTerms,  // started; no turn until getterms agrees
        Playing,        // started, its terms agreed
        CountDue,       // ended by two passes; counted once the box and the save dialog close
        Over,           // ended (or read after its end), until Reset
    };
    // The window's timer runs while a game is under way.
    static bool UnderWay(GamePhase phase) { return phase == GamePhase::AwaitingTerms || phase == GamePhase::Playing; }
    bool UnderWay() const { return UnderWay(phase_); }
    bool Ended() const { return phase_ == GamePhase::CountDue || phase_ == GamePhase::Over; }
    // The only step from one phase to another. The window's timer is told at each, but for the
    // steps that cannot start or stop a game (Timer::AsItIs: the terms arriving, a count no longer
    // due, a game read from its record).
    enum class Timer { Switch, AsItIs };
    void Enter(GamePhase next, Timer timer = Timer::Switch);

    // The line, as initcom and closecom left it.
    enum class LinePhase {
        NeverOpened,  // no initcom succeeded yet
        Open,         // initcom succeeded and no closecom since
        LetGo,        // a line was open and has been closed, or its far end hung up, since
    };
    // The one step of the line's phase: opened by initcom, or let go of (only a line that was open).
    void LineTo(LinePhase next);

    // Our request to take moves back.
    enum class Request {
        None,
        Due,    // asked while the far end thinks: goes after its move
        Asked,  // with the library, waiting for takebackanswer
    };

    GameData& game_;
    const LinkTable* link_;  // null once closed
    GamePhase phase_ = GamePhase::Waiting;
    MatchWindow& window_;
    BoardObserver& view_;
    ClockSource now_;
    std::optional<FinalCount> count_;
    LinePhase line_ = LinePhase::NeverOpened;
    NextTerms terms_;
    // The moves on the board at Start: the library takes back only those played since.
    int32_t movesAtStart_ = 0;
    Request request_ = Request::None;
    bool askingPerson_ = false;   // the far end's request is in front of the person: a modal box
    bool farEndForgets_ = false;  // a setting of the far end's, kept from one game to the next
};

}  // namespace qxj
