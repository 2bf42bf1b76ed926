// The turn cycle without a window or a line: a scripted table of entry points, a recording
// window, a recording board view and a clock moved by hand. Link calls and window calls go to one log, so their order can be checked.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <deque>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "board_diagram.h"
#include "match.h"
#include "moves.h"

namespace qxj::test {

// What the entry points answer; each test sets it up afresh through Script::Reset().
struct Script {
    int32_t initcom = QXJCOM_DONE;
    int32_t newgame = QXJCOM_DONE;
    std::deque<int32_t> sends;  // results of the next sendxy calls; 1 once empty
    std::deque<std::optional<Point>> received;  // one per receivexy call
    // What farend reports, once the far end has gone: its cause and last words. initcom and
    // closecom bring it back, as the library's do.
    struct Gone {
        std::string cause, words;
    };
    std::optional<Gone> gone;
    std::string failure;  // what comerror tells; "" when it tells nothing
    int32_t setterms = QXJCOM_DONE;
    // What getterms answers, one per call (the last one stays), and the terms it writes (setterms
    // sets them, as a Black board's are its own).
    std::deque<int32_t> agreed{QXJCOM_TERMS_AGREED};
    int32_t handicap = 1, firstColour = Black;
    bool farEndsTerms = false;  // getterms gives the terms above, not setterms' (a White board's)
    std::vector<std::string>* log = nullptr;

    static Script& Get() {
        static Script s;
        return s;
    }
    static void Reset(std::vector<std::string>& log) {
        Get() = Script{};
        Get().log = &log;
    }
};

inline void Log(const std::string& line) {
    if (Script::Get().log) Script::Get().log->push_back(line);
}

inline int32_t ScriptInitcom(int32_t port) {
    Log("initcom " + std::to_string(port));
    Script::Get().gone.reset();
    return Script::Get().initcom;
}
inline int32_t ScriptNewgame(int32_t colour) {
    Log("newgame " + std::to_string(colour));
    return Script::Get().newgame;
}
inline int32_t ScriptSendxy(int32_t x, int32_t y) {
    Log("sendxy " + std::to_string(x) + "," + std::to_string(y));
    auto& sends = Script::Get().sends;
    if (sends.empty()) return QXJCOM_DONE;
    const int32_t r = sends.front();
    sends.pop_front();
    return r;
}
inline int32_t ScriptReceivexy(int32_t* x, int32_t* y) {
    Log("receivexy");
    auto& received = Script::Get().received;
    if (received.empty()) return QXJCOM_NO_MOVE;
    const auto next = received.front();
    received.pop_front();
    if (!next) return QXJCOM_NO_MOVE;
    *x = next->x;
    *y = next->y;
    return QXJCOM_MOVE;
}
inline int32_t ScriptClosecom() {
    Log("closecom");
    Script::Get().gone.reset();
    return QXJCOM_DONE;
}
// The optional sixth entry point; a test puts it into the table when it wants it.
inline int32_t ScriptFarend(char* cause, int32_t causeSize, char* words, int32_t wordsSize) {
    Log("farend");
    const auto& gone = Script::Get().gone;
    if (!gone) return QXJCOM_FAR_END_THERE;
    if (cause && causeSize > 0) std::snprintf(cause, static_cast<size_t>(causeSize), "%s", gone->cause.c_str());
    if (words && wordsSize > 0) std::snprintf(words, static_cast<size_t>(wordsSize), "%s", gone->words.c_str());
    return QXJCOM_FAR_END_GONE;
}

// The optional comerror, likewise.
inline int32_t ScriptComerror(char* text, int32_t size) {
    Log("comerror");
    const std::string& failure = Script::Get().failure;
    if (text && size > 0) std::snprintf(text, static_cast<size_t>(size), "%s", failure.c_str());
    return failure.empty() ? QXJCOM_NO_CAUSE : QXJCOM_CAUSE;
}

// The optional setterms and getterms, likewise.
inline int32_t ScriptSetterms(int32_t handicap, int32_t firstColour, int32_t check) {
    Log("setterms " + std::to_string(handicap) + "," + std::to_string(firstColour) + "," + std::to_string(check));
    // What a Black board's getterms gives back.
    if (!Script::Get().farEndsTerms) {
        Script::Get().handicap = handicap;
        Script::Get().firstColour = firstColour;
    }
    return Script::Get().setterms;
}
inline int32_t ScriptGetterms(int32_t* handicap, int32_t* firstColour) {
    auto& s = Script::Get();
    const int32_t r = s.agreed.empty() ? QXJCOM_TERMS_PENDING : s.agreed.front();
    if (s.agreed.size() > 1) s.agreed.pop_front();
    Log("getterms " + std::to_string(r));
    if (r == QXJCOM_TERMS_AGREED) {
        if (handicap) *handicap = s.handicap;
        if (firstColour) *firstColour = s.firstColour;
    }
    return r;
}

inline LinkTable ScriptedLink() {
    LinkTable t;
    t.initcom = ScriptInitcom;
    t.newgame = ScriptNewgame;
    t.sendxy = ScriptSendxy;
    t.receivexy = ScriptReceivexy;
    t.closecom = ScriptClosecom;
    return t;
}

constexpr double SecondsPerDay = 86400.0;

inline const char* ReadoutName(Readout r) {
    switch (r) {
        case Readout::Moves: return "Moves";
        case Readout::BlackPosition: return "BlackPosition";
        case Readout::BlackHama: return "BlackHama";
        case Readout::WhitePosition: return "WhitePosition";
        case Readout::WhiteHama: return "WhiteHama";
    }
    return "?";
}

// Logs every call; time read-outs as whole milliseconds, the precision the tests care about.
class RecordingWindow final : public MatchWindow {
public:
    std::function<void()> onMessage;  // runs inside the "modal box", as a nested event loop would

    void SetReadout(Readout which, const std::string& text) override {
        Log(std::string(ReadoutName(which)) + " " + text);
    }
    void SetTimeReadout(int32_t colour, double days) override {
        Log(std::string(colour == Black ? "BlackTime " : "WhiteTime ") +
            std::to_string(std::llround(days * SecondsPerDay * 1000)) + "ms");
    }
    void SetStatus(const std::string& text) override { Log("status " + text); }
    void ShowMessage(const std::string& text) override {
        Log("message " + text);
        if (onMessage) onMessage();
    }
    // The cause, when there is one, on the same line after " | ".
    void ShowFailure(const std::string& text, const std::string& cause) override {
        ShowMessage(cause.empty() ? text : text + " | " + cause);
    }
    void Beep() override { Log("beep"); }
    void SetTimer(bool on) override { Log(on ? "timer on" : "timer off"); }
    void Sleep(int milliseconds) override { Log("sleep " + std::to_string(milliseconds)); }
    void DrawBoard() override { Log("DrawBoard"); }
    std::function<void()> onSave;  // runs inside the "save dialog"
    void SaveGameRecord() override {
        Log("save");
        if (onSave) onSave();
    }
    void ShowCount(const FinalCount* count) override { Log(count ? "count" : "count off"); }
    bool logHandOver = false;  // "handover" in the log, for the tests that look for it
    void HandOver() override {
        if (logHandOver) Log("handover");
    }
    int awaits = 0;  // calls of AwaitFreshLine, kept out of the log
    std::string noFreshLine;  // what AwaitFreshLine tells: why none came
    std::string AwaitFreshLine() override {
        ++awaits;
        return noFreshLine;
    }
    std::string lineGone;  // what LineGoneCause tells
    std::string LineGoneCause() override { return lineGone; }
    bool answer = false;  // the person's Yes or No
    bool Ask(const std::string& text) override {
        Log("ask " + text);
        return answer;
    }
    std::function<void(RecordEvent)> onRecord;  // kept out of the log
    void RecordChanged(RecordEvent event) override {
        if (onRecord) onRecord(event);
    }
};

// Records the calls like RecordingObserver and keeps the picture they leave: each tile holds the
// cell value drawn there, plus 10 where a last-move marker was drawn.
class ScreenView final : public BoardObserver {
public:
    explicit ScreenView(const GameData& game) : game_(game) {}
    std::vector<std::string> calls;
    decltype(GameData::Board) screen{};

    void DrawPoint(int32_t x, int32_t y) override {
        calls.push_back("P " + Pt(x, y));
        if (x != 0 || y != 0) screen[x][y] = game_.Board[x][y];
    }
    void DrawLastMove(int32_t x, int32_t y) override {
        calls.push_back("L " + Pt(x, y));
        if ((x != 0 || y != 0) && (game_.Board[x][y] == Black || game_.Board[x][y] == White))
            screen[x][y] = game_.Board[x][y] + 10;
    }
    // What a repaint shows: every point, then the marker of the latest move.
    void Repaint() {
        for (int32_t x = 1; x <= BoardSize; ++x)
            for (int32_t y = 1; y <= BoardSize; ++y) DrawPoint(x, y);
        if (const auto last = LastMove(game_)) DrawLastMove(last->x, last->y);
        calls.clear();
    }

private:
    static std::string Pt(int32_t x, int32_t y) { return std::to_string(x) + "," + std::to_string(y); }
    const GameData& game_;
};

// A time source the test moves by hand.
struct FakeClock {
    double days = 0.25;
    void Advance(double seconds) { days += seconds / SecondsPerDay; }
    ClockSource Source() {
        return [this] { return days; };
    }
};

// What a person or the timer does to the turn cycle.
enum class Event { Start, Press, Pass, Tick, Reset };

// One match over the scripted link, the recording window and a recording board view.
struct Rig {
    std::vector<std::string> log;
    GameData game;
    LinkTable link = ScriptedLink();
    RecordingWindow window;
    ScreenView view{game};
    FakeClock clock;
    Match match{game, link, window, view, clock.Source()};

    explicit Rig(int32_t myColor = Black) {
        Script::Reset(log);
        ResetGame(game);
        game.ComPort = 1;
        game.MyColor = myColor;
    }
    ~Rig() { Script::Get().log = nullptr; }
    Rig(const Rig&) = delete;
    Rig& operator=(const Rig&) = delete;

    bool Logged(const std::string& line) const { return std::find(log.begin(), log.end(), line) != log.end(); }
    // The boxes shown, in order, and whether the timer was left on.
    std::vector<std::string> Messages() const {
        std::vector<std::string> messages;
        for (const std::string& line : log)
            if (line.rfind("message ", 0) == 0) messages.push_back(line.substr(8));
        return messages;
    }
    bool TimerLeftOn() const {
        bool on = false;
        for (const std::string& line : log)
            if (line == "timer on" || line == "timer off") on = line == "timer on";
        return on;
    }

    // `event` reaches the match; `press` is the point pressed on the board.
    void Do(Event event, Point press = {0, 0}) {
        switch (event) {
            case Event::Start: match.Start1Click(); break;
            case Event::Press: match.LocalStone(press.x, press.y); break;
            case Event::Pass: match.PassBtnClick(); break;
            case Event::Tick: match.Timer1Timer(); break;
            case Event::Reset: match.Reset1Click(); break;
        }
    }

    // Moves as if played earlier in the game: colours alternate from Black, (0, 0) passes.
    void Replay(const std::vector<Point>& moves) {
        for (const auto& [x, y] : moves) {
            const int32_t colour = game.MovesPlayed % 2 == 0 ? Black : White;
            if (!Play(game, view, x, y, colour)) throw std::logic_error("replay refused");
        }
        view.Repaint();
    }
};

}  // namespace qxj::test
