// The turn cycle of one match and the two player clocks. No widgets: the window is reached
// through MatchWindow, the opponent through the link table, time through a clock source.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "game.h"
#include "link_table.h"

namespace qxj {

// The read-outs that the turn cycle writes as text.
enum class Readout { Moves, BlackPosition, BlackHama, WhitePosition, WhiteHama };

// What the turn cycle needs of the window.
class MatchWindow {
public:
    virtual ~MatchWindow() = default;
    virtual void SetReadout(Readout which, const std::string& text) = 0;
    // BlackTime or WhiteTime shows the time text of `days`.
    virtual void SetTimeReadout(int32_t colour, double days) = 0;
    virtual void SetStatus(const std::string& text) = 0;   // status panel 1
    virtual void ShowMessage(const std::string& text) = 0;  // modal box captioned "QXJBOARD"
    virtual void Beep() = 0;
    virtual void SetTimer(bool on) = 0;                     // Timer1, 100 ms
    virtual void Sleep(int milliseconds) = 0;               // holds the thread, handles nothing
    virtual void DrawBoard() = 0;                           // all 361 points
    virtual void SaveGameRecord() = 0;                      // dialog, then write
};

// Current time in days from a monotonic source.
using ClockSource = std::function<double()>;
double MonotonicDays();

class Match {
public:
    Match(GameData& game, const LinkTable& link, MatchWindow& window, BoardObserver& view,
          ClockSource now = MonotonicDays);

    void Start1Click();
    // A press mapped to point (x, y) by PixelToPoint; anything off the board is ignored.
    void LocalStone(int32_t x, int32_t y);
    void PassBtnClick();
    void Timer1Timer();
    void Reset1Click();

    void StartClocks();
    void ChargeClock(int32_t colour);
    void ShowRunningClock();
    void ShowZeroClocks();

private:
    GameData& game_;
    const LinkTable& link_;
    MatchWindow& window_;
    BoardObserver& view_;
    ClockSource now_;
};

}  // namespace qxj
