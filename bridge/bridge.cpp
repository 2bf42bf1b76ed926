#include "bridge.h"

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <thread>

#include "coords.h"
#include "engine.h"

namespace qxj::gtp {

namespace {

using gmp::Clock;
using gmp::Time;

// The session's timers want a call at least every 100 ms.
constexpr int TickMilliseconds = 50;

void Say(const std::string& text) { std::fprintf(stderr, "gtp2gmp: %s\n", text.c_str()); }

// After its reason the line stays open this long, so that the board reads it before the hang-up
// (a hang-up throws away what the line still holds).
constexpr auto LingerAfterReason = std::chrono::milliseconds(300);

}  // namespace

// `text` as one line of GMP talk: printable ASCII only, since bytes 0-3 and 128-255 would pass for
// parts of a packet.
std::string TalkLine(std::string_view text) {
    std::string line;
    for (const char c : text) line += c >= 0x20 && c < 0x7F ? c : '?';
    return line + "\r\n";
}

namespace {

}  // namespace

Bridge::Bridge(const Options& options, int line, int engineIn, int engineOut, pid_t engine, int stop)
    : options_(options),
      line_(line),
      engineIn_(engineIn),
      engineOut_(engineOut),
      stop_(stop),
      engine_(engine),
      session_(Clock::now()) {
    Ask("boardsize 19", Purpose::Setup);
    Ask("clear_board", Purpose::Setup);
    Ask("komi 5.5", Purpose::Setup);
    if (!options_.time.empty()) Ask("time_settings " + options_.time, Purpose::Setup);
    if (options_.level) Ask("level " + std::to_string(*options_.level), Purpose::Setup);
    Ask("known_command final_score", Purpose::KnownCommand);
}

std::string Bridge::Name(int32_t colour) const { return colour == Black ? "black" : "white"; }

int Bridge::Run() {
    const Time start = Clock::now();
    if (options_.colour) {
        colour_ = options_.colour;
        session_.Begin(colour_, start);
    }
    SendNext(start);
    while (!status_) {
        pollfd fds[4] = {{stop_, POLLIN, 0},
                         {line_, static_cast<short>(POLLIN | (toLine_.empty() ? 0 : POLLOUT)), 0},
                         {engineOut_, POLLIN, 0},
                         {engineIn_, static_cast<short>(toEngine_.empty() ? 0 : POLLOUT), 0}};
        int wait = TickMilliseconds;
        if (inFlight_) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                sentAt_ + options_.answerLimit - Clock::now());
            wait = static_cast<int>(std::clamp<int64_t>(left.count() + 1, 0, wait));
        }
        poll(fds, 4, wait);
        if (fds[0].revents) return 0;
        const Time now = Clock::now();
        if (fds[1].revents & (POLLIN | POLLHUP | POLLERR)) ReadLine(now);
        if (status_) break;
        if (fds[2].revents & (POLLIN | POLLHUP | POLLERR)) ReadEngine(now);
        if (status_) break;

        session_.Tick(now);
        if (session_.phase() == gmp::Phase::Refused) {
            // Only the board's own word refuses the game: a COLOR of Black, a DENY, a NEWGAME of
            // its own. Silence, from a board whose port is not open yet or from an exchange that
            // noise ate, is no answer: the offer goes on where it stood, as long as the line is up.
            switch (session_.refusal()) {
            case gmp::Refusal::Silence:
                session_.TakeNotes();  // no fault
                session_.OfferAgain(now);
                break;
            case gmp::Refusal::Denied:
                Fail("the board refused the game");
                break;
            case gmp::Refusal::NoColour:
                Fail("the board did not take the game: it did not say its colour");
                break;
            default:
                Fail("the board did not take the game (it wants the same colour?)");
                break;
            }
            if (status_) break;
        }
        Drive(now);
        SendNext(now);
        if (fds[3].revents & POLLOUT) FlushEngine();
        for (const auto& note : session_.TakeNotes()) Say("line: " + note);
        const auto out = session_.TakeOutput();
        toLine_.insert(toLine_.end(), out.begin(), out.end());
        FlushLine();
        if (inFlight_ && now - sentAt_ >= options_.answerLimit) {
            const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(options_.answerLimit).count();
            Fail("the engine gave no answer to \"" + inFlight_->text + "\" within " + std::to_string(seconds) +
                 " s; the game stops and the line closes");
        }
    }
    // What the board is owed (the OK of its last move, our last move) goes out before the close.
    for (int i = 0; i < 20 && !toLine_.empty(); ++i) {
        pollfd p{line_, POLLOUT, 0};
        if (poll(&p, 1, 10) > 0 && (p.revents & (POLLHUP | POLLERR))) break;
        FlushLine();
    }
    if (saidWhy_) std::this_thread::sleep_for(LingerAfterReason);
    return *status_;
}

void Bridge::ReadLine(Time now) {
    uint8_t buffer[256];
    for (;;) {
        const ssize_t n = read(line_, buffer, sizeof buffer);
        if (n > 0) {
            session_.Receive(buffer, static_cast<size_t>(n), now);
            if (!colour_) ChooseColour(now);
            continue;
        }
        if (n < 0 && (errno == EAGAIN || errno == EINTR)) return;
        // A pty whose other end closed reads EIO, or 0 bytes with poll saying HUP.
        if (n == 0) {
            pollfd p{line_, POLLIN, 0};
            if (poll(&p, 1, 0) <= 0 || !(p.revents & (POLLHUP | POLLERR))) return;
        }
        const bool over = session_.over();
        Say(over ? "the line hung up after the game" : "the line hung up: the board is gone");
        status_ = over ? 0 : 1;
        toLine_.clear();
        return;
    }
}

void Bridge::ChooseColour(Time now) {
    // The session has noted a NEWGAME of the board's and, as White, takes the game at once. A board
    // that waits as White OKs the line until someone offers a game.
    if (!session_.heard()) return;
    colour_ = session_.peerOffered() ? White : Black;
    session_.Begin(colour_, now);
}

void Bridge::ReadEngine(Time now) {
    char buffer[4096];
    for (;;) {
        const ssize_t n = read(engineOut_, buffer, sizeof buffer);
        if (n > 0) {
            answers_.Feed(buffer, static_cast<size_t>(n));
            continue;
        }
        if (n < 0 && (errno == EAGAIN || errno == EINTR)) break;
        // End of its output: the engine is gone.
        while (auto a = answers_.Take()) OnAnswer(*a, now);
        if (status_) return;
        const auto end = engine_ > 0 ? EndOf(engine_, std::chrono::milliseconds(500)) : std::nullopt;
        Fail("the engine " + end.value_or("closed its output") + "; the game stops and the line closes");
        return;
    }
    while (auto a = answers_.Take()) {
        OnAnswer(*a, now);
        if (status_) return;
    }
    SendNext(now);
}

void Bridge::OnAnswer(const Answer& answer, Time now) {
    if (!inFlight_) {
        Fail("the engine answered a command that was not asked: \"" + answer.text + "\"");
        return;
    }
    const Command asked = std::move(*inFlight_);
    inFlight_.reset();
    switch (asked.purpose) {
    case Purpose::Setup:
        if (!answer.ok) Fail("the engine refused \"" + asked.text + "\": " + answer.text);
        break;
    case Purpose::KnownCommand:
        hasFinalScore_ = answer.ok && answer.text == "true";
        break;
    case Purpose::Play:
        if (!answer.ok)
            Fail("the engine refused the board's move \"" + asked.text + "\" (" + answer.text +
                 "); the game stops and the line closes");
        break;
    case Purpose::Genmove: {
        asked_ = false;
        if (!answer.ok) {
            Fail("the engine refused \"" + asked.text + "\" (" + answer.text + "); the game stops and the line closes");
            break;
        }
        const ParsedVertex v = ParseVertex(answer.text);
        switch (v.kind) {
        case VertexKind::Point:
        case VertexKind::Pass:
            PlayOwn(v.point, now);
            break;
        case VertexKind::Resign:
            Say("the engine resigns; GMP cannot say so, so the bridge passes for it until the game ends");
            Talk("gtp2gmp: the engine resigns; the bridge passes for it until the game ends");
            resigned_ = true;
            PlayOwn(PassPoint, now);
            break;
        case VertexKind::Malformed:
        case VertexKind::OffBoard:
            Fail("the engine answered \"" + asked.text + "\" with \"" + answer.text + "\", " +
                 (v.kind == VertexKind::OffBoard ? "a point off the board" : "which is no move") +
                 "; nothing is sent for it, the game stops and the line closes");
            break;
        }
        break;
    }
    case Purpose::FinalScore:
        if (answer.ok) {
            std::printf("gtp2gmp: the engine counts the game: %s\n", answer.text.c_str());
            std::fflush(stdout);
        }
        break;
    }
}

void Bridge::Drive(Time now) {
    if (!colour_ || session_.phase() != gmp::Phase::Playing) return;
    while (auto m = session_.TakeMove()) OnBoardMove(*m);
    if (status_ || session_.over() || session_.toMove() != colour_) return;
    if (resigned_) {
        PlayOwn(PassPoint, now);
    } else if (!asked_) {
        asked_ = true;
        Ask("genmove " + Name(colour_), Purpose::Genmove);
        SendNext(now);
    }
}

void Bridge::OnBoardMove(Point move) {
    if (!resigned_) Ask("play " + Name(Opponent(colour_)) + " " + GtpVertex(move), Purpose::Play);
    NoteEnd();
}

void Bridge::PlayOwn(Point move, Time now) {
    if (!session_.QueueMove(move, now)) {
        Fail("the line would not take the engine's move " + GtpVertex(move));
        return;
    }
    const auto out = session_.TakeOutput();
    toLine_.insert(toLine_.end(), out.begin(), out.end());
    FlushLine();
    NoteEnd();
}

void Bridge::NoteEnd() {
    if (!session_.over() || endNoted_) return;
    endNoted_ = true;
    Say(resigned_ ? "the game is over: two passes after the engine resigned" : "the game is over: two passes");
    if (hasFinalScore_ && !resigned_) Ask("final_score", Purpose::FinalScore);
}

void Bridge::Ask(std::string text, Purpose purpose) { queue_.push_back({std::move(text), purpose}); }

void Bridge::SendNext(Time now) {
    if (inFlight_ || queue_.empty() || status_) return;
    inFlight_ = std::move(queue_.front());
    queue_.pop_front();
    toEngine_ += inFlight_->text + "\n";
    sentAt_ = now;
    FlushEngine();
}

void Bridge::FlushEngine() {
    if (toEngine_.empty()) return;
    const ssize_t n = write(engineIn_, toEngine_.data(), toEngine_.size());
    if (n > 0) toEngine_.erase(0, static_cast<size_t>(n));
    // A closed pipe (EPIPE) shows up as the end of the engine's output as well.
}

void Bridge::FlushLine() {
    if (toLine_.empty()) return;
    const ssize_t n = write(line_, toLine_.data(), toLine_.size());
    if (n > 0) toLine_.erase(toLine_.begin(), toLine_.begin() + n);
}

void Bridge::Talk(std::string_view text) {
    // Whole packets only wait in toLine_: the talk goes between two of them.
    const std::string line = TalkLine(text);
    toLine_.insert(toLine_.end(), line.begin(), line.end());
    FlushLine();
}

void Bridge::Fail(const std::string& message) {
    if (status_) return;
    Say(message);
    // The board hears why before the line closes.
    Talk("gtp2gmp: " + message);
    saidWhy_ = true;
    status_ = 1;
}

}  // namespace qxj::gtp
