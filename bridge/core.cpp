#include "core.h"

#include <algorithm>
#include <cstdio>

#include "coords.h"
#include "history.h"

namespace qxj::gtp {

namespace {

// An engine's words inside a message: on one line and short, however many lines or bytes it
// printed, so that a fault stays one line on standard error and one line of talk.
std::string Quote(std::string_view text) {
    constexpr size_t Most = 60;
    std::string quoted;
    for (const char c : text.substr(0, Most)) quoted += c == '\n' ? ' ' : c >= 0x20 && c < 0x7F ? c : '?';
    return text.size() > Most ? quoted + "..." : quoted;
}

}  // namespace

// `text` as one line of GMP talk: printable ASCII only, since bytes 0-3 and 128-255 would pass for
// parts of a packet.
std::string TalkLine(std::string_view text) {
    std::string line;
    for (const char c : text) line += c >= 0x20 && c < 0x7F ? c : '?';
    return line + "\r\n";
}

Core::Core(const Options& options, Time now) : options_(options), session_(now) {
    // A new game handed over carries the board's terms: its handicap and komi are offered as if
    // given on the command line, and the engine gets the handicap by fixed_handicap.
    if (options_.position && IsNewGame(*options_.position)) {
        options_.handicap = std::max(1, options_.position->handicap);
        if (!options_.komi) options_.komi = options_.position->komi;
        options_.position.reset();
    }
    gmp::Terms terms{options_.handicap, options_.handicap >= 2 ? White : Black, 0};
    double komi = options_.handicap >= 2 ? HandicapKomi : DefaultKomi;
    if (options_.position) {
        const Position& p = *options_.position;
        terms = {p.handicap, p.toMove, PositionCheck(Replay(p).value(), p.toMove)};
        komi = p.komi.value_or(p.handicap >= 2 ? HandicapKomi : DefaultKomi);
    }
    session_.SetTerms(terms);
    // The bridge answers the board's requests to take moves back, by the engine's word.
    session_.AnswerUndos();
    Ask("boardsize 19", Purpose::Setup);
    Ask("clear_board", Purpose::Setup);
    komiSent_ = options_.komi.value_or(komi);
    Ask("komi " + KomiText(komiSent_), Purpose::Setup);
    if (options_.position) {
        for (const auto* stones : {&options_.position->setup, &options_.position->moves})
            for (const Stone& s : *stones) {
                Ask("play " + Name(s.colour) + " " + GtpVertex(s.point), Purpose::Setup);
                played_.push_back(s);
            }
    }
    if (!options_.time.empty()) Ask("time_settings " + options_.time, Purpose::Setup);
    if (options_.level) Ask("level " + std::to_string(*options_.level), Purpose::Setup);
    Ask("known_command final_score", Purpose::KnownCommand);
}

std::string Core::Name(int32_t colour) const { return colour == Black ? "black" : "white"; }

void Core::Start(Time now) {
    if (options_.colour) {
        colour_ = options_.colour;
        session_.Begin(colour_, now);
    }
    SendNext(now);
}

void Core::FromLine(const uint8_t* data, size_t size, Time now) {
    if (status_) return;
    session_.Receive(data, size, now);
    if (!colour_) ChooseColour(now);
}

void Core::LineHungUp() {
    if (status_) return;
    const bool over = session_.over();
    Say(over ? "the line hung up after the game" : "the line hung up: the board is gone");
    status_ = over ? 0 : 1;
    toLine_.clear();
}

void Core::ChooseColour(Time now) {
    // The session has noted a NEWGAME of the board's and, as White, takes the game at once. A board
    // that waits as White OKs the line until someone offers a game: its second OK, since noise may
    // have made the first of a NEWGAME (which an offering board repeats within 250 ms).
    if (!session_.peerOffered() && session_.packetsHeard() < 2) return;
    colour_ = session_.peerOffered() ? White : Black;
    session_.Begin(colour_, now);
}

void Core::FromEngine(std::string_view bytes, Time now) {
    if (status_) return;
    answers_.Feed(bytes.data(), bytes.size());
    while (auto a = answers_.Take()) {
        OnAnswer(*a, now);
        if (status_) return;
    }
    SendNext(now);
}

void Core::EngineClosed(std::string_view bytes, Time now, const HowEnded& howEnded) {
    if (status_) return;
    answers_.Feed(bytes.data(), bytes.size());
    while (auto a = answers_.Take()) OnAnswer(*a, now);
    if (status_) return;
    Fail("the engine " + howEnded().value_or("closed its output") + "; the game stops and the line closes");
}

void Core::Tick(Time now) {
    if (status_) return;
    session_.Tick(now);
    HandleRefusedOffer(now);
    if (status_) return;
    Drive(now);
    SendNext(now);
    for (const auto& note : session_.TakeNotes()) Say("line: " + note);
    TakeLineOutput();
    if (inFlight_ && now - sentAt_ >= options_.answerLimit) {
        const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(options_.answerLimit).count();
        Fail("the engine gave no answer to \"" + inFlight_->text + "\" within " + std::to_string(seconds) +
             " s; the game stops and the line closes");
    }
}

void Core::HandleRefusedOffer(Time now) {
    if (session_.phase() != gmp::Phase::Refused) return;
    // What the session said last (a DENY that tells the board why) goes out before the close.
    TakeLineOutput();
    // Only the board's own word refuses the game: a COLOR of Black, a DENY, a NEWGAME of its own.
    // Silence, from a board whose port is not open yet or from an exchange that noise ate, is no
    // answer: the offer goes on where it stood, as long as the line is up.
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
    case gmp::Refusal::OtherPosition:
        Fail("the board holds another position than the one handed to the engine");
        break;
    case gmp::Refusal::OtherSize:
    case gmp::Refusal::TooManyStones:
        Fail("the board's game cannot be played here: " + gmp::RefusalCause(session_, ""));
        break;
    case gmp::Refusal::OtherHandicap:
        Fail("the board chose another handicap than the bridge's " + std::to_string(options_.handicap));
        break;
    case gmp::Refusal::HandicapNotTaken:
        Fail("the board did not take the handicap of " + std::to_string(options_.handicap) + " stones");
        break;
    default:
        Fail("the board did not take the game (it wants the same colour?)");
        break;
    }
}

void Core::WroteToLine(size_t count) {
    toLine_.erase(toLine_.begin(), toLine_.begin() + static_cast<std::ptrdiff_t>(count));
}

std::optional<Core::Time> Core::answerDue() const {
    if (!inFlight_) return std::nullopt;
    return sentAt_ + options_.answerLimit;
}

void Core::OnAnswer(const Answer& answer, Time now) {
    if (!inFlight_) {
        Fail("the engine answered a command that was not asked: \"" + Quote(answer.text) + "\"");
        return;
    }
    const Command asked = std::move(*inFlight_);
    inFlight_.reset();
    switch (asked.purpose) {
    case Purpose::Setup:
        if (!answer.ok) Fail("the engine refused \"" + asked.text + "\": " + Quote(answer.text));
        break;
    case Purpose::KnownCommand:
        hasFinalScore_ = answer.ok && answer.text == "true";
        break;
    case Purpose::Play:
        if (!answer.ok)
            Fail("the engine refused the board's move \"" + asked.text + "\" (" + Quote(answer.text) +
                 "); the game stops and the line closes");
        break;
    case Purpose::Genmove: {
        asked_ = false;
        if (!answer.ok) {
            Fail("the engine refused \"" + asked.text + "\" (" + Quote(answer.text) +
                 "); the game stops and the line closes");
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
            Fail("the engine answered \"" + asked.text + "\" with \"" + Quote(answer.text) + "\", " +
                 (v.kind == VertexKind::OffBoard ? "a point off the board" : "which is no move") +
                 "; nothing is sent for it, the game stops and the line closes");
            break;
        }
        break;
    }
    case Purpose::FinalScore:
        if (answer.ok) reports_.push_back("the engine counts the game: " + Quote(answer.text));
        break;
    case Purpose::Handicap:
        OnHandicap(answer, session_.agreedTerms() ? session_.agreedTerms()->handicap : 0);
        break;
    case Purpose::HandicapStone:
        if (!answer.ok) Fail("the engine refused the handicap stone \"" + asked.text + "\": " + Quote(answer.text));
        break;
    case Purpose::Undo:
        OnUndo(answer, now);
        break;
    case Purpose::Replay:
        if (!answer.ok)
            Fail("the engine refused to play again \"" + asked.text + "\" after an undo it could not finish (" +
                 Quote(answer.text) + "); the game stops and the line closes");
        break;
    }
}

void Core::TakeTerms(const gmp::Terms& terms) {
    termsTaken_ = true;
    // A continued game holds its stones and its komi already; a new one gets the engine's fixed
    // handicap, and the komi that goes with the handicap the board decided unless one was chosen.
    if (options_.position) return;
    const double komi = terms.handicap >= 2 ? HandicapKomi : DefaultKomi;
    if (!options_.komi && komi != komiSent_) {
        komiSent_ = komi;
        Ask("komi " + KomiText(komi), Purpose::Setup);
    }
    if (terms.handicap >= 2) {
        handicapPending_ = true;
        Ask("fixed_handicap " + std::to_string(terms.handicap), Purpose::Handicap);
    }
}

void Core::OnHandicap(const Answer& answer, int32_t stones) {
    handicapPending_ = false;
    const std::vector<Point> ours = FixedHandicap(stones);
    if (!answer.ok) {
        // An engine without fixed_handicap gets the same stones as moves of Black.
        for (const Point p : ours) {
            Ask("play black " + GtpVertex(p), Purpose::HandicapStone);
            played_.push_back({p, Black});
        }
        return;
    }
    std::vector<Point> theirs;
    for (size_t at = 0; at < answer.text.size();) {
        const size_t end = std::min(answer.text.find_first_of(" \t\n", at), answer.text.size());
        if (end > at) theirs.push_back(PointOfGtpVertex(answer.text.substr(at, end - at)).value_or(Point{-1, -1}));
        at = end + 1;
    }
    const auto same = [&] {
        if (theirs.size() != ours.size()) return false;
        for (const Point p : ours)
            if (std::find(theirs.begin(), theirs.end(), p) == theirs.end()) return false;
        return true;
    };
    if (!same()) {
        Fail("the engine put its " + std::to_string(stones) + " handicap stones elsewhere than the board (\"" +
             Quote(answer.text) + "\"); the game stops and the line closes");
        return;
    }
    for (const Point p : ours) played_.push_back({p, Black});
}

void Core::TakeBackForTheBoard(Time now) {
    const int32_t count = session_.peerUndo();
    if (!count || undoLeft_ || !undone_.empty()) return;
    if (resigned_ || static_cast<size_t>(count) > played_.size() || inFlight_ || !queue_.empty()) {
        // After a resignation the engine's moves are the bridge's passes; and the engine must be idle.
        if (resigned_ || static_cast<size_t>(count) > played_.size()) session_.AnswerUndo(false, now);
        return;
    }
    undoLeft_ = count;
    for (int32_t i = 0; i < count; ++i) Ask("undo", Purpose::Undo);
}

void Core::OnUndo(const Answer& answer, Time now) {
    --undoLeft_;
    if (answer.ok) {
        undone_.push_back(played_.back());
        played_.pop_back();
    } else {
        // The engine cannot take back so much: what it took back goes on again, and the board hears
        // DENY.
        queue_.erase(std::remove_if(queue_.begin(), queue_.end(), [](const Command& c) { return c.purpose == Purpose::Undo; }),
                     queue_.end());
        undoLeft_ = 0;
        Say("the engine refused to take a move back (" + Quote(answer.text) + "); the board's request is refused");
        for (auto it = undone_.rbegin(); it != undone_.rend(); ++it) {
            Ask("play " + Name(it->colour) + " " + GtpVertex(it->point), Purpose::Replay);
            played_.push_back(*it);
        }
        undone_.clear();
        session_.AnswerUndo(false, now);
        TakeLineOutput();
        return;
    }
    if (undoLeft_ > 0) return;
    undone_.clear();
    session_.AnswerUndo(true, now);
    TakeLineOutput();
}

void Core::Drive(Time now) {
    if (!colour_ || session_.phase() != gmp::Phase::Playing) return;
    if (!termsTaken_) {
        const auto terms = session_.agreedTerms();
        if (!terms) return;
        TakeTerms(*terms);
    }
    // The stones go on before any move: the engine's answer decides how.
    if (handicapPending_) return;
    while (auto m = session_.TakeMove()) OnBoardMove(*m);
    TakeBackForTheBoard(now);
    if (undoLeft_ || session_.peerUndo()) return;
    if (status_ || session_.over() || session_.toMove() != colour_) return;
    if (resigned_) {
        PlayOwn(PassPoint, now);
    } else if (!asked_) {
        asked_ = true;
        Ask("genmove " + Name(colour_), Purpose::Genmove);
        SendNext(now);
    }
}

void Core::OnBoardMove(Point move) {
    if (!resigned_) {
        Ask("play " + Name(Opponent(colour_)) + " " + GtpVertex(move), Purpose::Play);
        played_.push_back({move, Opponent(colour_)});
    }
    NoteEnd();
}

void Core::PlayOwn(Point move, Time now) {
    if (!session_.QueueMove(move, now)) {
        Fail("the line would not take the engine's move " + GtpVertex(move));
        return;
    }
    if (!resigned_) played_.push_back({move, colour_});
    TakeLineOutput();
    NoteEnd();
}

void Core::NoteEnd() {
    if (!session_.over() || endNoted_) return;
    endNoted_ = true;
    Say(resigned_ ? "the game is over: two passes after the engine resigned" : "the game is over: two passes");
    if (hasFinalScore_ && !resigned_) Ask("final_score", Purpose::FinalScore);
}

void Core::Ask(std::string text, Purpose purpose) { queue_.push_back({std::move(text), purpose}); }

void Core::SendNext(Time now) {
    if (inFlight_ || queue_.empty() || status_) return;
    inFlight_ = std::move(queue_.front());
    queue_.pop_front();
    toEngine_ += inFlight_->text + "\n";
    sentAt_ = now;
}

void Core::TakeLineOutput() {
    const auto out = session_.TakeOutput();
    toLine_.insert(toLine_.end(), out.begin(), out.end());
}

void Core::Talk(std::string_view text) {
    // Whole packets only wait in toLine_: the talk goes between two of them.
    const std::string line = TalkLine(text);
    toLine_.insert(toLine_.end(), line.begin(), line.end());
}

void Core::Fail(const std::string& message) {
    if (status_) return;
    Say(message);
    // The board hears why before the line closes.
    Talk("gtp2gmp: " + message);
    saidWhy_ = true;
    status_ = 1;
}

}  // namespace qxj::gtp
