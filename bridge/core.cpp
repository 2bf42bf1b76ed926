#include "core.h"

#include <algorithm>
#include <cstdio>

#include "coords.h"
#include "history.h"
#include "terms.h"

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
    if (options_.position && IsNewGame(options_.position->history)) {
        options_.handicap = HandicapFromProtocol(options_.position->history.handicap);
        if (!options_.komi) options_.komi = options_.position->history.komi;
        options_.position.reset();
    }
    if (options_.handicap < 2) options_.handicap = 0;
    // What the engine is to hold before the exchange: an empty board (a new game's stones come
    // once the two ends agree on them), or the game handed over.
    GameHistory start;
    start.komi = KomiOf({options_.handicap, options_.komi});
    gmp::Terms terms{ProtocolHandicap(options_.handicap), DefaultFirstToMove(options_.handicap), 0};
    if (options_.position) {
        const HandedGame& p = *options_.position;
        const int32_t toMove = SideToMove(p.history);
        terms = {ProtocolHandicap(p.history.handicap), toMove, PositionCheck(p.board, toMove)};
        start = p.history;
        start.komi = options_.komi.value_or(p.history.komi);
    }
    session_.SetTerms(terms);
    // The bridge answers the board's requests to take moves back, by the engine's word.
    session_.AnswerUndos();
    Ask("boardsize 19", Purpose::Setup);
    Sync(start, Purpose::Setup);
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
        abilities_.finalScore = answer.ok && answer.text == "true";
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
    Sync(NewGameHistory({HandicapFromProtocol(terms.handicap), options_.komi}), Purpose::HandicapStone);
}

size_t Core::Sync(const GameHistory& wanted, Purpose plays, bool fromClearedBoard) {
    size_t undos = 0;
    for (SyncCommand& c : Synchronize(fromClearedBoard ? std::nullopt : held_, wanted, abilities_)) {
        Purpose purpose = plays;
        switch (c.step) {
        case SyncStep::Clear:
        case SyncStep::Komi:
            purpose = Purpose::Setup;
            break;
        case SyncStep::FixedHandicap:
            purpose = Purpose::Handicap;
            handicapPending_ = true;
            break;
        case SyncStep::Undo:
            purpose = Purpose::Undo;
            ++undos;
            break;
        case SyncStep::SetupStone:
        case SyncStep::Move:
            break;
        }
        Ask(std::move(c.text), purpose);
    }
    held_ = wanted;
    return undos;
}

void Core::Played(Point move, int32_t colour) {
    if (held_) held_->moves.push_back({move, colour});
}

void Core::OnHandicap(const Answer& answer, int32_t stones) {
    handicapPending_ = false;
    const std::vector<Point> ours = FixedHandicap(stones);
    if (!answer.ok) {
        // An engine without fixed_handicap gets the same stones as moves of Black.
        abilities_.fixedHandicap = false;
        const GameHistory wanted = *held_;
        held_->setup.clear();
        Sync(wanted, Purpose::HandicapStone);
        return;
    }
    abilities_.fixedHandicap = true;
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
}

void Core::TakeBackForTheBoard(Time now) {
    const int32_t count = session_.peerUndo();
    if (!count || undoLeft_ || beforeUndo_) return;
    // Moves only: the stones set up are no moves to take back.
    const bool tooMany = !held_ || static_cast<size_t>(count) > held_->moves.size();
    if (resigned_ || tooMany || inFlight_ || !queue_.empty()) {
        // After a resignation the engine's moves are the bridge's passes; and the engine must be idle.
        if (resigned_ || tooMany) session_.AnswerUndo(false, now);
        return;
    }
    GameHistory wanted = *held_;
    wanted.moves.resize(wanted.moves.size() - static_cast<size_t>(count));
    beforeUndo_ = held_;
    undosDone_ = 0;
    undoLeft_ = static_cast<int32_t>(Sync(wanted, Purpose::Replay));
    if (undoLeft_ > 0) return;
    // An engine without undo was set up again from a cleared board.
    beforeUndo_.reset();
    session_.AnswerUndo(true, now);
    TakeLineOutput();
}

void Core::OnUndo(const Answer& answer, Time now) {
    --undoLeft_;
    if (answer.ok) {
        abilities_.undo = true;
        ++undosDone_;
    } else {
        queue_.erase(std::remove_if(queue_.begin(), queue_.end(), [](const Command& c) { return c.purpose == Purpose::Undo; }),
                     queue_.end());
        undoLeft_ = 0;
        const GameHistory wanted = *held_, before = *beforeUndo_;
        beforeUndo_.reset();
        // What the engine holds: the moves before the request but those its undo took back.
        held_->moves.assign(before.moves.begin(), before.moves.end() - static_cast<std::ptrdiff_t>(undosDone_));
        if (!abilities_.undo && UnknownCommand(answer.text)) {
            // An engine without undo gets the board's game from a cleared board.
            abilities_.undo = false;
            Say("the engine knows no undo; it is given the game again from a cleared board");
            Sync(wanted, Purpose::Replay, true);
            session_.AnswerUndo(true, now);
            TakeLineOutput();
            return;
        }
        // The engine cannot take back so much: what it took back goes on again, and the board hears
        // DENY.
        Say("the engine refused to take a move back (" + Quote(answer.text) + "); the board's request is refused");
        Sync(before, Purpose::Replay);
        session_.AnswerUndo(false, now);
        TakeLineOutput();
        return;
    }
    if (undoLeft_ > 0) return;
    beforeUndo_.reset();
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
        Played(move, Opponent(colour_));
    }
    NoteEnd();
}

void Core::PlayOwn(Point move, Time now) {
    if (!session_.QueueMove(move, now)) {
        Fail("the line would not take the engine's move " + GtpVertex(move));
        return;
    }
    if (!resigned_) Played(move, colour_);
    TakeLineOutput();
    NoteEnd();
}

void Core::NoteEnd() {
    if (!session_.over() || endNoted_) return;
    endNoted_ = true;
    Say(resigned_ ? "the game is over: two passes after the engine resigned" : "the game is over: two passes");
    if (abilities_.finalScore && !resigned_) Ask("final_score", Purpose::FinalScore);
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
