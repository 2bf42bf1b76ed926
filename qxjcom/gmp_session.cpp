#include "gmp_session.h"

#include <algorithm>
#include <cstdio>
#include <utility>

#include "coords.h"

namespace qxj::gmp {
namespace {

// "3 s", "0.5 s": a timing constant as a person reads it.
std::string Seconds(Clock::duration d) {
    char text[32];
    std::snprintf(text, sizeof text, "%g s", std::chrono::duration<double>(d).count());
    return text;
}

// White's questions on the game's terms, in the order asked.
std::deque<uint16_t> TermsQuestions() { return {QueryHandicap, QueryBoardSize, QueryCheckLow, QueryCheckHigh}; }

}  // namespace

std::string RefusalCause(const Session& session, const std::string& device) {
    switch (session.refusal()) {
    case Refusal::None:
        return {};
    case Refusal::Silence:
        if (!session.heardInOffer()) return "nothing answered on " + device + " within " + Seconds(NegotiationSilence);
        if (session.offerRanOut()) return "the far end agreed to no game within " + Seconds(NegotiationLimit);
        return "the far end went quiet for " + Seconds(NegotiationSilence) + " before agreeing to a game";
    case Refusal::SameColour:
        return "the far end also plays Black";
    case Refusal::Denied:
        return "the far end refused the game";
    case Refusal::NoColour:
        return "the far end did not tell its colour";
    case Refusal::OtherPosition:
        return OtherPositionCause;
    case Refusal::OtherSize: {
        const std::string n = std::to_string(session.peerSize());
        return "the far end plays on a " + n + " x " + n + " board, not 19 x 19";
    }
    case Refusal::TooManyStones:
        return "the far end wants a handicap of " + std::to_string(session.peerHandicap()) +
               " stones; the board places 2 to 9";
    case Refusal::HungUp:
        return "the line hung up before a game was agreed";
    case Refusal::StillInGame:
        return "the far end still holds the last game: it took the new one for a repeat";
    case Refusal::OtherHandicap:
        // Black is told by a DENY only, without White's number.
        if (session.colour() != White) return "the far end chose another handicap";
        return "the far end chose a handicap of " + std::to_string(session.peerHandicap()) + " stones, this board " +
               std::to_string(session.handicap());
    case Refusal::HandicapNotTaken:
        return "the far end did not take the handicap of " + std::to_string(session.handicap()) +
               " stones chosen here";
    }
    return {};
}

std::string TermsFault(const Terms& terms) {
    if (terms.handicap < 1 || terms.handicap > 9)
        return "no handicap " + std::to_string(terms.handicap) + ": 1 is none, 2 to 9 stones";
    if (terms.firstColour != Black && terms.firstColour != White)
        return "no colour " + std::to_string(terms.firstColour) + " to move first: 1 is Black, 2 White";
    if (terms.check < 0 || terms.check >= (1 << 20) ||
        (terms.check && (CheckLow(terms.check) == 0 || CheckHigh(terms.check) == 0)))
        return "no position check " + std::to_string(terms.check);
    if (!terms.check && terms.firstColour != (terms.handicap >= 2 ? White : Black))
        return terms.handicap >= 2 ? "a new game with a handicap starts with White"
                                   : "a new game without a handicap starts with Black";
    return {};
}

Session::Session(Time now, Clock::duration silenceLimit)
    : lastHeard_(now),
      lastNudge_(now),
      silenceLimit_(silenceLimit),
      quietSince_(now),
      lastNewCommand_(now) {
    offer_.start = offer_.ackedAt = now;
}

void Session::Begin(int32_t colour, Time now) {
    colour_ = colour;
    refusal_ = Refusal::None;
    received_.clear();
    outgoing_.clear();
    waiting_.reset();
    stalled_.reset();
    failed_ = false;
    passesInRow_ = 0;
    played_.clear();
    terms_ = wanted_;
    ourTurn_ = colour == terms_.firstColour;
    questions_.clear();
    round_ = Round::None;
    rechecked_ = false;
    settled_ = false;
    undos_.Restart();
    offer_.Restart(peerNewGamePending_);
    peerSize_ = peerHandicap_ = 0;
    doubted_.reset();
    ownHandicap_ = {};
    lastHeard_ = quietSince_ = now;
    goneCause_.clear();
    if (colour == White) {
        if (peerNewGamePending_) {
            phase_ = Phase::Playing;
            AskNext(now);
        } else {
            phase_ = Phase::AwaitingNewGame;
            lastNudge_ = now;
        }
    } else {
        phase_ = Phase::Offering;
        offer_.start = now;
        SendCommand(Command::NewGame, 0, now);
    }
    peerNewGamePending_ = false;
}

void Session::Receive(const uint8_t* data, size_t size, Time now) {
    if (size > 0) quietSince_ = now;
    for (size_t i = 0; i < size; ++i) {
        if (!IsStartByte(data[i]) && !IsBodyByte(data[i])) Hear(data[i]);
        if (auto packet = reader_.Feed(data[i])) OnPacket(*packet, now);
    }
}

void Session::Hear(uint8_t talk) {
    if (talk == '\n' || talk == '\r') {
        if (!talk_.empty()) lastWords_ = std::exchange(talk_, {});
    } else if (talk >= 0x20 && talk < 0x7F && talk_.size() < MaxWords) {
        talk_ += static_cast<char>(talk);
    }
}

void Session::HungUp() {
    // Said at once: waiting out the silence would only put it down to the wrong cause.
    if (phase_ == Phase::Offering) return Refuse(Refusal::HungUp);
    Gone(HungUpCause);
}

void Session::Resume(Time now) {
    goneCause_.clear();
    quietSince_ = now;
}

void Session::Gone(const char* cause) {
    // Only a game under way has a far end to lose, and White waiting for its NEWGAME, which no line
    // that hung up brings (silence is no fault there: WatchSilence counts only in a game). The
    // first cause found is the one told.
    const bool inGame = phase_ == Phase::Playing || phase_ == Phase::AwaitingNewGame;
    if (!inGame || over() || !goneCause_.empty()) return;
    goneCause_ = cause;
    // A far end may go in mid-sentence, or lose the end of its line on the way.
    if (!talk_.empty()) lastWords_ = std::exchange(talk_, {});
    Note(std::string("the far end is gone: ") + cause);
}

void Session::WatchSilence(Time now) {
    const bool waitingForPeer = waiting_ || (!ourTurn_ && !failed_ && outgoing_.empty());
    if (phase_ != Phase::Playing || over() || !waitingForPeer) {
        quietSince_ = now;
    } else if (now - quietSince_ >= silenceLimit_) {
        Gone(SilentCause);
    }
}

void Session::OnPacket(const Packet& p, Time now) {
    // Talk comes between packets: what came before this one and did not end its line is noise.
    talk_.clear();
    packetsHeard_ = std::min(packetsHeard_ + 1, 100);
    if (phase_ == Phase::Offering) offer_.heard = true;
    lastHeard_ = now;
    switch (phase_) {
    case Phase::NoGame:
        return OnPacketWithoutColour(p);
    case Phase::AwaitingNewGame:
        return OnPacketAwaitingNewGame(p, now);
    case Phase::Refused:
        // An offer paused for silence keeps its bits as they were, for OfferAgain.
        if (refusal_ == Refusal::Silence) return;
        return OnPacketInGame(p, now);
    default:
        return OnPacketInGame(p, now);
    }
}

void Session::OnPacketWithoutColour(const Packet& p) {
    // Listen only: a NEWGAME is answered once we know our colour.
    if (p.command == Command::NewGame && p.s != bits_.his) {
        bits_.Take(p.s);
        peerNewGamePending_ = true;
    }
}

void Session::OnPacketAwaitingNewGame(const Packet& p, Time now) {
    // Only a NEWGAME starts our game, whatever bits a fresh peer starts with. Anything else is
    // left over from an earlier game and must not move our bits.
    if (p.command != Command::NewGame) return;
    bits_.Take(p.s);
    phase_ = Phase::Playing;
    AskNext(now);
}

void Session::OnPacketInGame(const Packet& p, Time now) {
    if (p.command == Command::NewGame && phase_ != Phase::Offering && p.s != bits_.his) {
        // A new game in mid-game (a repeat of the one that started ours is OKed again below).
        // Restarting would cost the game on the board, which starts anew after Reset. Neither an
        // answer nor a change of bits: a DENY would acknowledge whatever the peer has outstanding,
        // and if this packet is line noise or another program's, a move we never saw would be
        // lost for good.
        Note("NEWGAME during a game ignored");
        return;
    }
    if (p.command == Command::Ok) {
        if (waiting_ && p.a == bits_.ours && !NotThePeersOk(p) && !SaysNothing()) Acknowledged(p, now);
        Evaluate(now);
        Pump(now);
        return;
    }
    if (!(waiting_ ? TakeWhileWaiting(p, now) : TakeWhileIdle(p))) return;
    bits_.Take(p.s);
    lastNewCommand_ = now;
    // Only something new from the peer starts the idle repeats' quick pace again: a peer that
    // answers each repeat with an OK is alive and has our last command.
    idleRepeats_ = 0;
    Act(p, now);
    Evaluate(now);
    Pump(now);
}

bool Session::TakeWhileWaiting(const Packet& p, Time now) {
    if (p.s == bits_.his) {
        // The peer repeats itself because ours has not reached it.
        if (now - waiting_->sentAt >= RepeatResendGap) Resend(now);
        return false;
    }
    if (p.a == bits_.ours) {
        Acknowledged(p, now);
        return true;
    }
    if (WithdrawQuestion(p) || YieldQuestionToMove(p)) return true;
    if (p.command == Command::NewGame && phase_ == Phase::Offering) {
        // Crossing NEWGAMEs. Take the peer's bits so that a peer without a colour of its own can
        // continue with our game; ours stays outstanding.
        bits_.Take(p.s);
        offer_.peerOffered = true;
        SendOk();
        Evaluate(now);
        return false;
    }
    Note("a command crossed ours and was ignored");
    return false;
}

bool Session::TakeWhileIdle(const Packet& p) {
    if (p.a != bits_.ours) {
        // Sent before the peer saw our last command; a question repeated so has not had our
        // answer, which goes again.
        const bool answered = lastCommand_ && (((*lastCommand_)[2] >> 4) & 7) == static_cast<int>(Command::Answer);
        if (p.command == Command::Query && p.s == bits_.his && answered) Write(*lastCommand_);
        return false;
    }
    if (p.s == bits_.his) {
        // Our OK was lost; but a request to take moves back waits for the host's word.
        if (!undos_.peerAsks) SendOk();
        return false;
    }
    if (p.command == Command::Answer && phase_ == Phase::Playing) {
        // No question of ours waits: noise made this of other packets (bytes lost from two of
        // them, the rest joined into one whose sum fits). Taking its bits would make the
        // peer's next command look like a repeat, and a move would be lost for good.
        Note("an answer to no question of ours ignored");
        return false;
    }
    return true;
}

bool Session::NotThePeersOk(const Packet& ok) const {
    // An OK carries the bit of the sender's last command, which we took: one with the other bit is
    // a command that noise made into an OK (GNU Go checks the same). A far end that still holds the
    // last game on this line has kept its bits from that game: its first OK may carry either.
    if (lineUsed_ && !bits_.hisTaken) return false;
    return ok.s != bits_.his;
}

bool Session::SaysNothing() {
    // An OK for our QUERY: its answer garbled on the way, or a stale OK. The question stays
    // outstanding and goes again as it was, so that a far end that answered it takes it for a repeat
    // and answers again.
    if (waiting_->packet.command != Command::Query || ++unanswered_ >= AskLimit) return false;
    Note("our question was OKed, not answered; it goes again");
    return true;
}

bool Session::WithdrawQuestion(const Packet& p) {
    // Black asks the colour only when the far end took the NEWGAME with a bare OK. Should that OK
    // have been its first question, garbled, the question's repeat crosses ours (it acknowledges the
    // NEWGAME, not our question): the far end checks the colours itself, so ours is taken back,
    // unseen, before either end waits on the other for ever. So with the handicap Black asks once
    // White's round seemed closed by an OK that was White's next question: it goes after the round.
    if (phase_ != Phase::Offering || p.command != Command::Query || p.a == bits_.ours ||
        waiting_->packet.command != Command::Query)
        return false;
    const uint16_t ours = waiting_->packet.value;
    if (ours != QueryColour && ours != QueryHandicap) return false;
    bits_.Flip();
    waiting_.reset();
    if (ours == QueryHandicap) offer_.askedHandicap = offer_.answerClosed = false;
    Note(ours == QueryColour ? "our colour question crossed the far end's and was taken back"
                             : "our handicap question crossed the far end's and goes after its round");
    return true;
}

bool Session::YieldQuestionToMove(const Packet& p) {
    // White's questions end before Black's first move. Should noise have made one of them into an
    // OK that closed Black's part, Black's move crosses our next question (it acknowledges the one
    // before): the move is taken, and the question goes again on our turn, when nothing crosses it.
    if (phase_ != Phase::Playing || round_ != Round::Asking || p.command != Command::Move || p.a == bits_.ours ||
        waiting_->packet.command != Command::Query)
        return false;
    bits_.Flip();
    questions_.push_front(waiting_->packet.value);
    waiting_.reset();
    Note("the far end moved across our question; it is asked again on our turn");
    return true;
}

void Session::AskColour(Time now) {
    offer_.askedColour = true;
    ++offer_.colourAsks;
    offer_.colourAnswer.reset();
    SendCommand(Command::Query, QueryColour, now);
}

void Session::RepeatOffer(Time now) {
    if (now - std::max(offer_.ackedAt, lastRepeat_) < NegotiationResendInterval || !lastCommand_) return;
    Write(*lastCommand_);  // the NEWGAME, a harmless repeat to a peer that took it
    lastRepeat_ = now;
}

void Session::AskTermsAgain() {
    // A check that differs may be a garbled answer (of the check or of the handicap it follows
    // from): the terms are asked once more before the game is refused.
    rechecked_ = true;
    doubted_.reset();
    ownHandicap_.mustLearn = false;
    terms_ = wanted_;
    TurnFromTerms();
    questions_ = TermsQuestions();
    Note("the far end's position check differs; the terms are asked again");
}

void Session::Acknowledged(const Packet& by, Time now) {
    const Packet ours = waiting_->packet;
    waiting_.reset();
    if (ours.command == Command::Query && round_ == Round::Asking) {
        OnAnswer(ours.value, by.command == Command::Answer ? by.value : uint16_t{0});
    } else if (ours.command == Command::Query && ours.value == QueryHandicap && phase_ == Phase::Offering) {
        // Black, offering no handicap, learns White's; 0 ("unknown") or none leaves the game even,
        // and so does a bare OK once it came AskLimit times (SaysNothing).
        offer_.heardHandicap = true;
        settled_ = true;  // White answered, so its round of questions is over: our move may go
        const uint16_t value = by.command == Command::Answer ? by.value : uint16_t{0};
        if (value >= 2 && value <= 9) {
            terms_.handicap = value;
            terms_.firstColour = White;
            ourTurn_ = false;
        }
    }
    if (ours.command == Command::Undo) {
        // A DENY refuses; an OK or the peer's next command takes the moves back.
        undos_.ours = by.command == Command::Deny ? UndoAnswer::Refused : UndoAnswer::Taken;
        if (undos_.ours == UndoAnswer::Taken) TakeBack(ours.value);
        return;
    }
    if (by.command == Command::Deny) {
        if (ours.command == Command::Move) {
            failed_ = true;
            Note("the peer refused our move");
        } else if (phase_ == Phase::Offering &&
                   (ours.command == Command::NewGame || ours.command == Command::Query)) {
            Refuse(Refusal::Denied);
        } else if (phase_ == Phase::Offering && ours.command == Command::Answer) {
            // White refuses the game after our answer to one of its questions.
            const bool check = lastAnswered_ == QueryCheckLow || lastAnswered_ == QueryCheckHigh;
            Refuse(check                             ? Refusal::OtherPosition
                   : lastAnswered_ == QueryHandicap ? Refusal::OtherHandicap
                                                    : Refusal::Denied);
        }
        return;
    }
    switch (ours.command) {
    case Command::NewGame:
        offer_.acked = true;
        offer_.ackedAt = now;
        break;
    case Command::Query:
        if (ours.value == QueryColour)
            offer_.colourAnswer = by.command == Command::Answer ? by.value : uint16_t{0};
        break;
    case Command::Answer:
        if (lastAnswered_ == QueryHandicap && ownHandicap_.mustLearn) ownHandicap_.learned = true;
        if (by.command == Command::Ok) {
            offer_.answerClosed = true;
            offer_.answerClosedAt = now;
            // White: the peer's own round of questions is over
            if (round_ == Round::Closed && !ownHandicap_.Owed()) settled_ = true;
        }
        break;
    default:
        break;
    }
}

void Session::Act(const Packet& p, Time now) {
    switch (p.command) {
    case Command::NewGame:
        switch (phase_) {
        case Phase::Offering:
            offer_.peerOffered = true;
            SendOk();
            break;
        default:
            break;
        }
        break;
    case Command::Query:
        if (phase_ == Phase::Offering) {
            offer_.peerQueried = true;
            if (p.value == QueryCheckLow || p.value == QueryCheckHigh) offer_.peerAskedCheck = true;
        }
        lastAnswered_ = p.value;
        SendCommand(Command::Answer, AnswerTo(p.value), now);
        break;
    case Command::Move:
        if (phase_ == Phase::Playing && colour_ == White && ownHandicap_.Owed()) {
            // Black moves first, as in an even game: it did not take our handicap.
            Refuse(Refusal::HandicapNotTaken);
            SendCommand(Command::Deny, 0, now);
            break;
        }
        if (phase_ == Phase::Playing && ourTurn_ && !over()) {
            // The peer believes it has moved on our turn. An OK would leave the two boards apart
            // for the rest of the game, so we refuse it; GNU Go takes the refusal as an OK and
            // keeps its stone, so nothing can mend the game: it ends here, as after a refused move.
            Note("a move out of turn was refused; the game cannot go on");
            failed_ = true;
            outgoing_.clear();
            SendCommand(Command::Deny, 0, now);
            break;
        }
        SendOk();
        Deliver(p.value);
        break;
    case Command::Answer:
    case Command::Deny:
        // White's questions go on, each acknowledging the answer before it; the last is OKed.
        if (round_ == Round::Asking) {
            AskNext(now);
        } else if (phase_ == Phase::Refused && colour_ == White) {
            SendCommand(Command::Deny, 0, now);  // an answer of its refused the game: say so
        } else {
            SendOk();
        }
        break;
    case Command::Undo:
        // The peer asks on its own turn, when we wait for its move; then the host has its say.
        if (!undos_.hostAnswers || phase_ != Phase::Playing || ourTurn_ || over() || failed_ || undos_.peerAsks ||
            p.value < 1 || p.value > played_.size()) {
            Note("UNDO refused");
            // A second request while the person weighs the first is not worth a word of its own.
            if (undos_.hostAnswers && !undos_.peerAsks && p.value >= 1) undos_.refusedAtOnce = p.value;
            SendCommand(Command::Deny, 0, now);
        } else {
            undos_.peerAsks = p.value;
        }
        break;
    case Command::Extended:
        SendCommand(Command::Deny, 0, now);
        break;
    case Command::Ok:
        break;
    }
}

void Session::Deliver(uint16_t value) {
    const int32_t mover = (value & MoveWhiteBit) ? White : Black;
    const int32_t number = value & MovePointMask;
    const std::optional<Point> point = PointOfGmpValue(number);
    if (phase_ != Phase::Playing) {
        Note("a move before the game started was not delivered");
    } else if (mover == colour_) {
        Note("a move of our own colour was not delivered");
    } else if (!point) {
        Note("a move to point " + std::to_string(number) + " was not delivered");
    } else if (passesInRow_ >= 2) {
        Note("a move after the end of the game was not delivered");
    } else if (ourTurn_) {
        Note("a second move of the far end's in a row was not delivered");
    } else {
        received_.push_back(*point);
        ourTurn_ = true;
        settled_ = true;
        CountMove(point->IsPass());
    }
}

void Session::Evaluate(Time now) {
    if (phase_ != Phase::Offering || !offer_.acked) return;
    if (offer_.colourAnswer) {
        if (*offer_.colourAnswer == AnswerWhite) {
            phase_ = Phase::Playing;
            settled_ = true;  // the peer asks nothing
        } else if (*offer_.colourAnswer == AnswerBlack) {
            Refuse(Refusal::SameColour);
        } else if (offer_.colourAsks < AskLimit) {
            if (!waiting_) AskColour(now);  // an answer that names no colour says nothing yet
        } else {
            Refuse(Refusal::NoColour);
        }
    } else if (offer_.peerQueried) {
        // The peer checked the colours and agreed; Black without a handicap asks White's first.
        if (!offer_.answerClosed) return;
        if (!MustAskHandicap()) {
            phase_ = Phase::Playing;
        } else if (!offer_.askedHandicap && !waiting_) {
            offer_.askedHandicap = true;
            SendCommand(Command::Query, QueryHandicap, now);
        }
    } else if (offer_.peerOffered) {
        Refuse(Refusal::SameColour);
    } else if (!offer_.askedColour && !waiting_) {
        if (now - offer_.ackedAt < ColourQueryDelay) {
            RepeatOffer(now);
        } else if (lineUsed_) {
            // The repeats drew out no question either: the far end takes them all for repeats.
            Refuse(Refusal::StillInGame);
        } else {
            AskColour(now);
        }
    }
}

void Session::Pump(Time now) {
    if (phase_ != Phase::Playing || waiting_ || round_ == Round::Asking || outgoing_.empty() || !settled_) return;
    const uint16_t value = outgoing_.front();
    outgoing_.pop_front();
    SendCommand(Command::Move, value, now);
}

void Session::Tick(Time now) {
    WatchSilence(now);
    if (phase_ == Phase::Playing && round_ == Round::Asking && !waiting_) AskNext(now);  // questions a move crossed
    Settle(now);
    switch (phase_) {
    case Phase::AwaitingNewGame:
        if (now - lastNudge_ >= NudgeInterval) {
            // A peer that sent NEWGAME before we listened sends it again when bytes arrive.
            SendOk();
            lastNudge_ = now;
        }
        break;
    case Phase::Offering:
        if (now - std::max(offer_.start, lastHeard_) >= NegotiationSilence) {
            Refuse(Refusal::Silence);
        } else if (now - offer_.start >= NegotiationLimit) {
            offer_.ranOut = true;
            Refuse(Refusal::Silence);
        } else {
            Evaluate(now);
        }
        break;
    case Phase::Playing: {
        // The peer may wait for an OK of ours that was lost, and speaks again only when bytes come.
        const auto idleWait = RepeatWait(idleRepeats_, IdleRepeatFirst, IdleRepeatInterval);
        if (!waiting_ && !ourTurn_ && outgoing_.empty() && passesInRow_ < 2 && lastSent_ &&
            now - std::max(lastHeard_, lastRepeat_) >= idleWait) {
            // Our last command rather than an OK: should a garbled packet have passed for its
            // acknowledgement, this is how it still reaches the peer.
            Write(lastCommand_ ? *lastCommand_ : *lastSent_);
            lastRepeat_ = now;
            ++idleRepeats_;
        }
        break;
    }
    default:
        break;
    }
    // After the deadlines: a refused offer is not sent again.
    if (waiting_ && now - waiting_->sentAt >= ResendWait()) Resend(now);
}

bool Session::QueueMove(Point move, Time now) {
    const int32_t point = GmpValue(move);
    // While our request to take moves back waits, the turn is not known: no move goes.
    if (point < 0 || failed_ || phase_ == Phase::NoGame || phase_ == Phase::Refused ||
        undos_.ours == UndoAnswer::Pending)
        return false;
    outgoing_.push_back(MoveValue(colour_, point));
    ourTurn_ = false;
    CountMove(move.IsPass());
    Pump(now);
    return true;
}

bool Session::OfferAgain(Time now) {
    if (phase_ != Phase::Refused || refusal_ != Refusal::Silence) return false;
    phase_ = Phase::Offering;
    refusal_ = Refusal::None;
    offer_.start = now;
    waiting_ = std::exchange(stalled_, std::nullopt);
    if (waiting_) Resend(now);
    return true;
}

void Session::TurnFromTerms() {
    // A move taken across a question (YieldQuestionToMove) already says whose turn it is.
    if (played_.empty()) ourTurn_ = colour_ == terms_.firstColour;
}

void Session::CountMove(bool pass) {
    passesInRow_ = pass ? passesInRow_ + 1 : 0;
    played_.push_back(pass);
}

void Session::Settle(Time now) {
    if (phase_ != Phase::Playing || settled_ || waiting_) return;
    if (colour_ == Black) return SettleBlack(now);
    if (round_ != Round::Closed) return;
    if (ownHandicap_.Owed()) {
        // Our handicap stands only once Black has asked it.
        if (now - lastNewCommand_ >= NegotiationSilence) Refuse(Refusal::HandicapNotTaken);
        return;
    }
    if (now - lastNewCommand_ < SettleQuiet) return;
    settled_ = true;
    Pump(now);
}

bool Session::MustAskHandicap() const {
    // A new game only: a continued one holds its stones, and the position check agrees on them.
    return colour_ == Black && terms_.check == 0 && terms_.handicap == 1 && offer_.peerAskedCheck && !offer_.heardHandicap;
}

void Session::SettleBlack(Time now) {
    if (now - offer_.answerClosedAt >= OpeningQuiet) {
        settled_ = true;
        return Pump(now);
    }
    if (lastCommand_ && now - std::max(offer_.answerClosedAt, lastRepeat_) >= NegotiationResendInterval) {
        Write(*lastCommand_);  // our last answer, a harmless repeat
        lastRepeat_ = now;
    }
}

void Session::AskNext(Time now) {
    // Asked while the peer waits for the acknowledgement of its NEWGAME or of our last question's
    // answer, so that nothing of the peer's can cross them.
    if (round_ == Round::None) {
        round_ = Round::Asking;
        questions_ = TermsQuestions();
    }
    if (questions_.empty()) {
        round_ = Round::Closed;
        lastNewCommand_ = now;
        SendOk();
        return;
    }
    const uint16_t question = questions_.front();
    questions_.pop_front();
    SendCommand(Command::Query, question, now);
}

void Session::OnAnswer(uint16_t query, uint16_t value) {
    // 0 is "unknown" to every GMP end: our own terms stand, and an unknown check is trusted.
    switch (query) {
    case QueryHandicap:
        peerHandicap_ = value;
        if (value > 9) {
            // Stones the board cannot place: the first stone of the far end's would be out of turn.
            if (AnsweredTwice(query, value)) RefuseAnswer(Refusal::TooManyStones);
        } else if (!terms_.check && terms_.handicap >= 2 && value != terms_.handicap) {
            if (value < 2) {
                // Black offers none, or does not know: ours stands once Black has asked it.
                ownHandicap_.mustLearn = true;
            } else if (AnsweredTwice(query, value)) {
                // Both chose a handicap: neither is forced on the other.
                RefuseAnswer(Refusal::OtherHandicap);
            }
        } else if (value >= 1 && value != terms_.handicap && AnsweredTwice(query, value)) {
            terms_.handicap = value;
            if (!terms_.check) terms_.firstColour = value >= 2 ? White : Black;
            TurnFromTerms();
        }
        break;
    case QueryBoardSize:
        peerSize_ = value;
        if (value != 0 && value != BoardSize && AnsweredTwice(query, value)) RefuseAnswer(Refusal::OtherSize);
        break;
    case QueryCheckLow:
    case QueryCheckHigh: {
        // Black, to learn our handicap yet, holds the new game without one.
        const int32_t held = ownHandicap_.mustLearn ? NewGameCheck(1) : check();
        const int32_t ours = query == QueryCheckLow ? CheckLow(held) : CheckHigh(held);
        if (value == 0) {
            questions_.clear();
        } else if (value != ours && !rechecked_) {
            AskTermsAgain();
        } else if (value != ours) {
            RefuseAnswer(Refusal::OtherPosition);
        }
        break;
    }
    default:
        break;
    }
}

bool Session::AnsweredTwice(uint16_t query, uint16_t value) {
    // A game is refused, or its terms changed from ours, on the far end's word, not on noise that
    // passed the checksum: the question goes once more, and only the same answer again counts
    // (a far end that answers the check 0 would not show a garbled handicap either).
    if (doubted_ == std::pair{query, value}) return true;
    doubted_ = {query, value};
    questions_.push_front(query);
    return false;
}

void Session::RefuseAnswer(Refusal why) {
    // The offending ANSWER gets a DENY instead of the next question (Act).
    questions_.clear();
    if (round_ == Round::Asking) round_ = Round::None;
    Refuse(why);
}

std::optional<Terms> Session::agreedTerms() const {
    if (phase_ != Phase::Playing || (colour_ == White && (round_ != Round::Closed || ownHandicap_.Owed())))
        return std::nullopt;
    return terms_;
}

bool Session::RequestUndo(int32_t count, Time now) {
    if (phase_ != Phase::Playing || failed_ || !settled_ || !ourTurn_ || over() || waiting_ ||
        !outgoing_.empty() || !received_.empty() || undos_.ours == UndoAnswer::Pending || undos_.peerAsks ||
        count < 1 || static_cast<size_t>(count) > played_.size())
        return false;
    undos_.ours = UndoAnswer::Pending;
    SendCommand(Command::Undo, static_cast<uint16_t>(count), now);
    return true;
}

bool Session::AnswerUndo(bool take, Time now) {
    if (!undos_.peerAsks) return false;
    const int32_t count = std::exchange(undos_.peerAsks, 0);
    if (take) {
        SendOk();
        TakeBack(count);
    } else {
        Note("UNDO refused");
        SendCommand(Command::Deny, 0, now);
    }
    return true;
}

void Session::TakeBack(int32_t count) {
    for (int32_t i = 0; i < count && !played_.empty(); ++i) {
        played_.pop_back();
        ourTurn_ = !ourTurn_;
    }
    passesInRow_ = 0;
    for (auto it = played_.rbegin(); it != played_.rend() && *it; ++it) ++passesInRow_;
}

std::optional<Point> Session::TakeMove() {
    if (received_.empty()) return std::nullopt;
    Point m = received_.front();
    received_.pop_front();
    return m;
}

std::vector<uint8_t> Session::TakeOutput() { return std::exchange(output_, {}); }
std::vector<std::string> Session::TakeNotes() { return std::exchange(notes_, {}); }

void Session::SendCommand(Command command, uint16_t value, Time now) {
    bits_.Flip();
    idleRepeats_ = 0;  // a new command of ours to chase
    unanswered_ = 0;
    const Packet p{bits_.ours, bits_.his, command, value};
    lastCommand_ = Encode(p);
    Write(*lastCommand_);
    waiting_ = Outstanding{p, now};
}

void Session::Resend(Time now) {
    Write(Encode(waiting_->packet));
    waiting_->sentAt = now;
    ++waiting_->resent;
}

Clock::duration Session::ResendWait() const {
    if (phase_ == Phase::Offering) return NegotiationResendInterval;
    return RepeatWait(waiting_->resent, ResendFirst, ResendInterval);
}

void Session::SendOk() { Write(Encode(Packet{bits_.ours, bits_.his, Command::Ok, 0})); }

void Session::Write(const PacketBytes& bytes) {
    output_.insert(output_.end(), bytes.begin(), bytes.end());
    lastSent_ = bytes;
}

void Session::Refuse(Refusal why) {
    phase_ = Phase::Refused;
    refusal_ = why;
    stalled_.reset();
    if (why == Refusal::Silence) stalled_ = waiting_;
    waiting_.reset();
    static constexpr const char* reasons[] = {"",
                                              "no answer to NEWGAME",
                                              "the peer also plays Black",
                                              "the peer refused the game",
                                              "the peer did not tell its colour",
                                              "the peer holds another position",
                                              "the peer plays on another board size",
                                              "the peer wants more handicap stones than 9",
                                              "the line hung up",
                                              "a bare OK on a line that carried a game: the peer is still in it",
                                              "the peer chose another handicap",
                                              "the peer did not take our handicap"};
    Note(std::string("game refused: ") + reasons[static_cast<int>(why)]);
}

uint16_t Session::AnswerTo(uint16_t query) const {
    switch (query) {
    case QueryGame:
        return 1;  // Go
    case QueryRules:
        return 1;  // Japanese
    case QueryHandicap:
        return static_cast<uint16_t>(terms_.handicap);
    case QueryCheckLow:
        return static_cast<uint16_t>(CheckLow(check()));
    case QueryCheckHigh:
        return static_cast<uint16_t>(CheckHigh(check()));
    case QueryBoardSize:
        return BoardSize;
    case QueryColour:
        return colour_ == Black ? AnswerBlack : colour_ == White ? AnswerWhite : 0;
    default:
        return 0;  // unknown
    }
}

}  // namespace qxj::gmp
