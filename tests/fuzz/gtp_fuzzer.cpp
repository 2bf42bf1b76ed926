// Whatever an engine prints, for libFuzzer: the bridge's core (bridge/core.h) between a board, a
// real GMP session on a clean line, and an engine whose output the input writes.
//
// Input: one byte of settings, then one byte per event (high nibble the event, low nibble its
// argument; some events take the next byte too).
//   settings: bits 0-1 the bridge's colour (0 and 3 auto, 1 Black, 2 White); bit 2 the board's
//   colour when the bridge picks (0 Black, the board offering; 1 White); bit 3 a board of the
//   bridge's own colour; bit 4 --time; bit 5 --level; bit 6 a board that moves as soon as it may
//   (else only when told); bit 7 a limit of 2 s on an answer (else 10 s: the default of 120 s
//   would only cost time, at a tick every 100 ms).
//   events:
//     0  a well formed answer to what the engine was asked last (a vertex, pass, resign, a point
//        off the board, no move, several lines; the next byte picks the point and the spelling)
//     1  a "?" answer
//     2  1-16 of the following bytes, as they are
//     3  a huge line: 4 to 64 KB (the reader keeps 1 KB), with or without a mark, an end, in one
//        piece or in pieces of 1000 bytes
//     4  the first bytes of a well formed answer (the rest waits for event 5)
//     5  the rest of it
//     6  an answer that never ends: no empty line, or no newline at all
//     7  the engine's output ends (how it ended: unknown, an exit, a crash); the run ends
//     8  1-16 ticks of 50 ms
//     9  past the limit on an answer, ticking every 100 ms (the longest the session allows)
//     10 the board moves, if it is its turn (0 a pass)
//     11 the line hangs up; the run ends
//     12 chatter: a line outside any answer
//     13 nothing readable (a wake-up with no bytes)
//     14 one tick
//     15 the board asks to take back 1 or 2 moves (bit 0), if it may; the engine's answers to
//        "undo" come as any other (event 0 takes, event 1 refuses)
//
// What must hold, besides no crash, no undefined behaviour and no leak:
//   - the answers the bridge's reader cuts are the ones a plainly written reader cuts;
//   - the engine is asked one thing at a time: the set-up first, then "play" with exactly the
//     board's moves in order, "genmove" for the bridge's colour only on its turn, "final_score"
//     only after the end and only if the engine said it knows it;
//   - the board receives only moves the engine answered genmove with, in order (and passes once it
//     resigned), and none after two passes;
//   - an answer that does not come within the limit, an answer to nothing, a refusal, no move or a
//     point off the board, the engine's end: each stops the bridge with status 1 and one message,
//     which the board gets as the last words on the line;
//   - the talk on the line and each message stay short and on one line, whatever the engine said;
//   - "undo" only after the board asked to take moves back. From then on the plain model of the
//     game no longer follows the order of play and genmove, and is not held to it; every other
//     invariant still holds.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "coords.h"
#include "core.h"
#include "gmp_session.h"
#include "gtp.h"

namespace {

using namespace std::chrono_literals;
using qxj::Point;
using qxj::gmp::Time;
namespace gtp = qxj::gtp;
namespace gmp = qxj::gmp;

[[noreturn]] void Fail(const char* what) {
    std::fprintf(stderr, "invariant broken: %s\n", what);
    std::abort();
}

void Check(bool ok, const char* what) {
    if (!ok) Fail(what);
}

// GTP_FUZZ_TRACE=1 shows what passes, to see what an input does.
const bool Tracing = std::getenv("GTP_FUZZ_TRACE") != nullptr;

void Trace(const char* what, std::string_view text) {
    if (Tracing) std::fprintf(stderr, "%-8s %.*s\n", what, static_cast<int>(std::min<size_t>(text.size(), 120)), text.data());
}

// The answer rules written out plainly, to compare the reader with: lines end at '\n' and lose
// their '\r's; outside an answer only a line starting with '=' or '?' counts, and opens one (after
// the mark and a number, the rest trimmed); an empty line closes it; its other lines join with
// '\n', trimmed. A line longer than MaxLine is cut and ends in "...", so is the text of an answer,
// which then takes no more lines.
class ReferenceAnswers {
public:
    static constexpr size_t MaxLine = gtp::AnswerReader::MaxLine;

    void Feed(std::string_view bytes, std::vector<gtp::Answer>& out) {
        for (const char c : bytes) {
            if (c != '\n') {
                if (c != '\r' && line_.size() <= MaxLine) line_ += c;  // the rest is cut anyway
                continue;
            }
            std::string line = Cut(line_);
            line_.clear();
            if (!open_) {
                if (!line.empty() && (line[0] == '=' || line[0] == '?')) {
                    size_t body = 1;
                    while (body < line.size() && line[body] >= '0' && line[body] <= '9') ++body;
                    current_ = {line[0] == '=', Trim(line.substr(body))};
                    open_ = true;
                }
            } else if (line.empty()) {
                out.push_back(current_);
                open_ = false;
            } else if (current_.text.size() <= MaxLine) {
                if (!current_.text.empty()) current_.text += '\n';
                current_.text = Cut(current_.text + Trim(line));
            }
        }
    }

private:
    static bool Space(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
    static std::string Cut(const std::string& s) { return s.size() > MaxLine ? s.substr(0, MaxLine) + "..." : s; }
    static std::string Trim(const std::string& s) {
        size_t a = 0, b = s.size();
        while (a < b && Space(s[a])) ++a;
        while (b > a && Space(s[b - 1])) --b;
        return s.substr(a, b - a);
    }

    std::string line_;
    bool open_ = false;
    gtp::Answer current_;
};

const char* ColourName(int32_t colour) { return colour == qxj::Black ? "black" : "white"; }

struct Run {
    explicit Run(uint8_t settings) : now(Time{} + 1h) {
        const int pick = settings & 3;
        if (pick == 1) options.colour = qxj::Black;
        if (pick == 2) options.colour = qxj::White;
        if (options.colour) {
            boardColour = (settings & 8) ? options.colour : qxj::Opponent(options.colour);
        } else {
            boardColour = (settings & 4) ? qxj::White : qxj::Black;
        }
        if (settings & 16) options.time = "300 30 5";
        if (settings & 32) options.level = 7;
        eagerBoard = settings & 64;
        options.answerLimit = (settings & 128) ? 2s : 10s;
        for (const char* c : {"boardsize 19", "clear_board", "komi 5.5"}) setup.push_back(c);
        if (!options.time.empty()) setup.push_back("time_settings " + options.time);
        if (options.level) setup.push_back("level " + std::to_string(*options.level));
        setup.push_back("known_command final_score");
        core.emplace(options, now);
        board.emplace(now);
        board->Begin(boardColour, now);
        core->Start(now);
        Settle();
    }

    // --- the engine's side ---

    struct Asked {
        std::string text;
        Time at;
    };

    // Commands the bridge wrote since the last look, checked one by one.
    void TakeCommands() {
        inbox += core->toEngine();
        core->WroteToEngine(core->toEngine().size());
        for (size_t end; (end = inbox.find('\n')) != std::string::npos;) {
            const std::string command = inbox.substr(0, end);
            inbox.erase(0, end + 1);
            OnCommand(command);
        }
        Check(inbox.size() < 64, "a command without its newline");
    }

    void OnCommand(const std::string& command) {
        Trace("command", command);
        Check(!asked, "a command while another awaits its answer");
        Check(!over, "a command after the bridge ended");
        for (const char c : command) Check(c >= 0x20 && c < 0x7F, "a command that is no plain text");
        if (setupDone < setup.size()) {
            Check(command == setup[setupDone], "the set-up out of order");
            ++setupDone;
        } else if (command == "undo") {
            Check(lenient, "an undo the board did not ask for");
        } else if (command == "clear_board" || command.rfind("komi ", 0) == 0) {
            // An engine that knows no undo is given the game again from a cleared board.
            Check(lenient, "the engine's board cleared without a request to take moves back");
        } else if (lenient && (command.rfind("play ", 0) == 0 || command.rfind("genmove ", 0) == 0)) {
            Check(!resigned, "a move asked of the engine after it resigned");
            if (command.rfind("genmove ", 0) == 0)
                Check(command == std::string("genmove ") + ColourName(qxj::Opponent(boardColour)),
                      "a genmove for the board's colour");
        } else if (command.rfind("play ", 0) == 0) {
            Check(!resigned, "a play after the engine resigned");
            Check(playsSent < boardMoves.size(), "a play for a move the board did not make");
            const Point m = boardMoves[playsSent++];
            Check(command == std::string("play ") + ColourName(boardColour) + " " + qxj::GtpVertex(m),
                  "a play that is not the board's move");
            enginePasses = m.IsPass() ? enginePasses + 1 : 0;
        } else if (command.rfind("genmove ", 0) == 0) {
            Check(command == std::string("genmove ") + ColourName(qxj::Opponent(boardColour)),
                  "a genmove for the board's colour");
            Check(!resigned, "a genmove after the engine resigned");
            Check(!GameOver() && enginePasses < 2, "a genmove after the end");
            Check(playsSent == boardMoves.size(), "a genmove before the board's move was played");
            Check(EnginesTurn(), "a genmove out of turn");
        } else if (command == "final_score") {
            Check(lenient || enginePasses >= 2, "final_score before the end");
            Check(knowsFinalScore, "final_score to an engine that does not know it");
            Check(!resigned, "final_score after a resignation");
        } else {
            Fail("a command the bridge never sends");
        }
        asked = Asked{command, now};
    }

    // Bytes from the engine: the reader against the reference, and each answer taken as the bridge
    // must take it.
    void Engine(std::string_view bytes, bool closes = false, std::optional<std::string> how = {}) {
        if (over) return;
        std::vector<gtp::Answer> expected;
        reference.Feed(bytes, expected);
        reader.Feed(bytes.data(), bytes.size());
        std::optional<gtp::Answer> a;
        for (const auto& e : expected) {
            a = reader.Take();
            Check(a && a->ok == e.ok && a->text == e.text, "the reader and the reference disagree");
        }
        Check(!reader.Take(), "the reader cut an answer the reference did not");
        Check(reader.held() <= 2 * (ReferenceAnswers::MaxLine + 3), "the reader holds on to what the engine printed");

        bool fault = false;
        for (const auto& answer : expected) {
            Trace(answer.ok ? "answer =" : "answer ?", answer.text);
            if (fault) break;
            if (!asked) {
                fault = true;  // an answer to nothing
                break;
            }
            const Asked command = *asked;
            asked.reset();
            const std::string& c = command.text;
            if (c.rfind("genmove ", 0) == 0) {
                if (!answer.ok) {
                    fault = true;
                    break;
                }
                const auto v = gtp::ParseVertex(answer.text);
                if (v.kind == gtp::VertexKind::Resign) {
                    resigned = true;
                } else if (v.kind == gtp::VertexKind::Point || v.kind == gtp::VertexKind::Pass) {
                    allowed.push_back(v.point);
                    enginePasses = v.point.IsPass() ? enginePasses + 1 : 0;
                } else {
                    fault = true;
                }
            } else if (c == "known_command final_score") {
                knowsFinalScore = answer.ok && answer.text == "true";
            } else if (c != "final_score" && c != "undo") {
                fault = fault || !answer.ok;  // the set-up or a play refused; a refused undo is no fault
            }
        }
        expectedFault = fault || closes;
        if (closes) core->EngineClosed(bytes, now, [&] { return how; });
        else core->FromEngine(bytes, now);
        if (expectedFault) Check(core->status() == 1, "an engine fault did not stop the bridge");
        Messages();
        Step();
    }

    // What the engine answers the command it was asked last, well formed.
    std::string WellFormed(int arg, uint8_t extra) const {
        std::string text;
        const std::string c = asked ? asked->text : "genmove black";
        if (c.rfind("genmove ", 0) == 0) {
            const int value = 1 + (extra >> 2 | arg << 6) % 361;
            const Point p = *qxj::PointOfGmpValue(value);
            if (arg < 10) text = qxj::GtpVertex(p);
            else if (arg < 12) text = arg == 10 ? "pass" : "PASS";
            else if (arg == 12) text = "resign";
            else if (arg == 13) text = "Z25";
            else if (arg == 14) text = "hello";
            else text = qxj::GtpVertex(p) + "\n" + qxj::GtpVertex(p);
        } else if (c == "known_command final_score") {
            text = arg & 1 ? "true" : "false";
        } else if (c == "final_score") {
            text = "W+12.5";
        }
        switch (extra & 3) {
        case 0:
            return "= " + text + "\n\n";
        case 1:
            return "= " + text + "\r\n\r\n";
        case 2:
            return "=" + std::to_string(extra) + " " + text + "\n\n";
        default: {
            std::string lower;
            for (const char ch : text) lower += static_cast<char>(ch >= 'A' && ch <= 'Z' ? ch + 32 : ch);
            return "=  \t" + lower + " \t\n\n";
        }
        }
    }

    // --- the board's side ---

    bool GameOver() const { return passesInRow >= 2; }
    // The board's record so far: the engine is to move when the last move was the board's, or
    // when there is none and the engine is Black.
    bool EnginesTurn() const {
        return lastMover == boardColour || (lastMover == 0 && boardColour == qxj::White);
    }

    void Record(Point m, int32_t colour) {
        passesInRow = m.IsPass() ? passesInRow + 1 : 0;
        lastMover = colour;
    }

    bool BoardMove(std::optional<Point> wanted) {
        if (board->phase() != gmp::Phase::Playing || board->toMove() != boardColour || GameOver()) return false;
        Point m = wanted.value_or(*qxj::PointOfGmpValue(nextPoint));
        nextPoint = (nextPoint + 37) % 362;
        if (!board->QueueMove(m, now)) return false;
        boardMoves.push_back(m);
        Trace("board", qxj::GtpVertex(m));
        Record(m, boardColour);
        return true;
    }

    // The board asks to take back `count` moves, when its session lets it.
    void BoardUndo(int32_t count) {
        if (over || !board->RequestUndo(count, now)) return;
        Trace("undo", std::to_string(count));
        lenient = true;
    }

    // Bytes both ways until the line is quiet; the board takes what it receives.
    void Settle() {
        for (int round = 0; round < 16; ++round) {
            TakeCommands();
            bool moved = false;
            if (!core->toLine().empty()) {
                const std::vector<uint8_t> bytes = core->toLine();
                core->WroteToLine(bytes.size());
                for (const uint8_t b : bytes) talk += b >= 4 && b < 0x80;
                Check(talk <= 2 * MaxTalkLine, "the talk on the line runs long");
                board->Receive(bytes.data(), bytes.size(), now);
                moved = true;
            }
            board->TakeNotes();
            while (const auto m = board->TakeMove()) {
                Check(lenient || !GameOver(), "a move reached the board after the end");
                if (!allowed.empty() && allowed.front() == *m) {
                    allowed.pop_front();
                } else {
                    Check(resigned && m->IsPass(), "a move reached the board that the engine did not play");
                }
                Trace("received", qxj::GtpVertex(*m));
                Record(*m, qxj::Opponent(boardColour));
            }
            if (eagerBoard && BoardMove(std::nullopt)) moved = true;
            const auto out = board->TakeOutput();
            if (!out.empty() && !over) {
                core->FromLine(out.data(), out.size(), now);
                core->Tick(now);
                Messages();
                moved = true;
            }
            if (!moved) break;
        }
        TakeCommands();
    }

    // What the bridge wrote and said after a call; why it stopped, if it did.
    void Messages() {
        TakeCommands();
        for (auto& m : core->TakeMessages()) {
            Trace("message", m);
            Check(m.size() <= MaxTalkLine, "a message runs long");
            for (const char c : m) Check(c != '\n' && c != '\r', "a message of more than one line");
            lastMessage = m;
            ++messages;
        }
        core->TakeReports();
        if (core->status() && !over) {
            over = true;
            if (*core->status() == 1) {
                Check(messages > 0, "a fault without a message");
                const bool sameColour = options.colour == boardColour;
                Check(expectedFault || hungUp || limitPassed || sameColour, "the bridge stopped without a fault");
            }
        }
    }

    // The bridge's beat after an event, then the line.
    void Step() {
        limitPassed = limitPassed || (asked && now - asked->at >= options.answerLimit);
        if (!over) core->Tick(now);
        Messages();
        if (!over && asked && now - asked->at >= options.answerLimit)
            Fail("an answer that never came went unnoticed");
        Settle();
        Messages();
    }

    void Advance(std::chrono::milliseconds by, std::chrono::milliseconds tick) {
        for (auto t = 0ms; t < by && ticks < MaxTicks; t += tick) {
            now += tick;
            ++ticks;
            board->Tick(now);
            Step();
        }
    }

    void Finish() {
        Settle();
        if (core->status()) Trace("status", std::to_string(*core->status()));
        if (!over || core->status() != 1 || hungUp) return;
        // The board's last words are the bridge's reason.
        const std::string said = qxj::gtp::TalkLine("gtp2gmp: " + lastMessage);
        const std::string words = said.substr(0, std::min(said.size() - 2, gmp::MaxWords));
        Check(board->lastWords() == words, "the board did not get the reason as the last words");
    }

    static constexpr size_t MaxTalkLine = 400;
    static constexpr int MaxTicks = 20000;

    gtp::Options options;
    Time now;
    int32_t boardColour = qxj::Black;
    bool eagerBoard = false;
    std::optional<gtp::Core> core;
    std::optional<gmp::Session> board;
    std::vector<std::string> setup;
    size_t setupDone = 0;

    std::string inbox;
    std::optional<Asked> asked;
    ReferenceAnswers reference;
    gtp::AnswerReader reader;
    bool knowsFinalScore = false, resigned = false;
    std::deque<Point> allowed;
    std::vector<Point> boardMoves;
    size_t playsSent = 0;
    int passesInRow = 0;   // as the board saw the game
    int enginePasses = 0;  // as the engine saw it: the plays it got and its own moves
    int32_t lastMover = 0;
    int nextPoint = 1;

    bool over = false;
    bool lenient = false;  // the board asked to take moves back
    bool expectedFault = false, hungUp = false, limitPassed = false;  // reasons to stop
    std::string lastMessage;
    int messages = 0;
    size_t talk = 0;
    int ticks = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    Run run(data[0]);
    std::string pending;  // the rest of a well formed answer begun by event 4
    size_t huge = 0;      // bytes of huge lines so far
    size_t i = 1;
    auto next = [&]() -> uint8_t { return i < size ? data[i++] : 0; };
    while (i < size && !run.over) {
        const uint8_t b = data[i++];
        const int event = b >> 4, arg = b & 15;
        run.now += 1ms;
        switch (event) {
        case 0:
            run.Engine(run.WellFormed(arg, next()));
            break;
        case 1:
            run.Engine(arg & 1 ? "?" + std::to_string(arg) + " illegal move\n\n" : "? unknown command\n\n");
            break;
        case 2: {
            std::string bytes;
            for (int k = 0; k <= arg && i < size; ++k) bytes += static_cast<char>(data[i++]);
            run.Engine(bytes);
            break;
        }
        case 3: {
            const uint8_t how = next();
            if (huge > 256 * 1024) break;  // the fuzzer's own time
            huge += static_cast<size_t>(arg + 1) * 4096;
            std::string line = how & 1 ? "= " : "";
            line.append(static_cast<size_t>(arg + 1) * 4096, static_cast<char>('A' + how % 26));
            if (how & 2) line += "\n\n";
            if (how & 4) {
                for (size_t at = 0; at < line.size() && !run.over; at += 1000)
                    run.Engine(std::string_view(line).substr(at, 1000));
            } else {
                run.Engine(line);
            }
            break;
        }
        case 4: {
            const std::string whole = run.WellFormed(arg, next());
            const size_t cut = std::min(whole.size(), static_cast<size_t>(1 + arg % 6));
            pending += whole.substr(cut);
            run.Engine(whole.substr(0, cut));
            break;
        }
        case 5:
            run.Engine(std::exchange(pending, {}));
            break;
        case 6:
            run.Engine(arg & 1 ? "= D4" : "= D4\n");
            break;
        case 7: {
            std::optional<std::string> how;
            if (arg % 3 == 1) how = "exited with status 3";
            if (arg % 3 == 2) how = "crashed (signal 11, Segmentation fault)";
            run.Engine(arg & 4 ? std::exchange(pending, {}) : "", true, how);
            run.over = true;
            break;
        }
        case 8:
            run.Advance(50ms * (arg + 1), 50ms);
            break;
        case 9:
            run.Advance(run.options.answerLimit + 100ms * arg, 100ms);
            break;
        case 10:
            if (arg == 0) run.BoardMove(qxj::PassPoint);
            else run.BoardMove(qxj::PointOfGmpValue(1 + (arg * 23 + next()) % 361));
            run.Step();
            break;
        case 11:
            if (!run.over) {
                run.core->LineHungUp();
                Check(run.lenient || run.core->status() == (run.GameOver() ? 0 : 1), "a hang-up with the wrong status");
                run.hungUp = true;
                run.Messages();
            }
            break;
        case 12:
            run.Engine("GNU Go is thinking = hard\n");
            break;
        case 13:
            run.Engine("");
            break;
        case 15:
            run.BoardUndo(1 + (arg & 1));
            run.Step();
            break;
        default:
            run.Advance(50ms, 50ms);
            break;
        }
    }
    run.Finish();
    return 0;
}
