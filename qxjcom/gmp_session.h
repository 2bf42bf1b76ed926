// One end of a GMP line as a pure state machine: bytes and time in, bytes, received moves and
// notes out, and what became of the far end (silent, hung up as the device says, its last words).
// Knows one 19x19 game, with the local colour fixed by Begin and the game's terms (handicap, first
// mover, position) set before it; takes moves back both ways.
#pragma once

#include <chrono>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "gmp_packet.h"
#include "point.h"
#include "position.h"

namespace qxj::gmp {

using Clock = std::chrono::steady_clock;
using Time = Clock::time_point;

// Timing of the line. Bytes may be lost on the way, so every wait ends in a repeat. GNU Go repeats
// only when bytes arrive: from the second arrival that falls in a later second of its clock than its
// own last send, once per arrival, and it gives up after 60 such repeats. So for QuickPeriod our
// repeats come quickly, to draw out a lost packet of its within about two seconds, and then they
// back off, so that few pile up while a peer thinks.
inline constexpr Clock::duration QuickPeriod = std::chrono::milliseconds(2000);
// An unacknowledged command goes out again every ResendFirst for QuickPeriod, then after twice as
// long each time up to ResendInterval. The OK comes back within milliseconds, so a short wait costs
// little.
inline constexpr Clock::duration ResendFirst = std::chrono::milliseconds(250);
inline constexpr Clock::duration ResendInterval = std::chrono::milliseconds(2000);
// While Black offers a game, newgame gives up after NegotiationSilence: resend at this fixed pace
// so that many tries fit in that time.
inline constexpr Clock::duration NegotiationResendInterval = std::chrono::milliseconds(250);
// A peer that repeats its last command while we wait has not seen ours: send ours again at once,
// but not more often than this, so that two ends repeating to each other cannot race.
inline constexpr Clock::duration RepeatResendGap = std::chrono::milliseconds(100);
// White, before the peer's NEWGAME: an OK this often makes a peer that offered before we listened
// offer again.
inline constexpr Clock::duration NudgeInterval = std::chrono::milliseconds(1000);
// Black, after a bare OK to its NEWGAME, waits this long for the peer's questions before it asks the
// colour itself, and meanwhile repeats the NEWGAME: should noise have made the peer's first question
// into that OK, the repeats draw it out again (GNU Go answers bytes only once its clock's second has
// turned), and a question of ours crossing the peer's would be dropped by GNU Go for good.
inline constexpr Clock::duration ColourQueryDelay = std::chrono::milliseconds(2000);
// White, once its questions are over, sends its first move only when the peer has closed a round of
// questions of its own (GNU Go asks after our OK), has moved, or has sent nothing new for this long:
// a move of ours crossing a question of the peer's would be lost.
inline constexpr Clock::duration SettleQuiet = std::chrono::milliseconds(1000);
// Black, once the peer's questions seem over, sends its first move only after this long with no
// further question, and meanwhile repeats its last answer: noise may have made the peer's next
// question into the OK that seemed to close its round, and a move crossing a question is lost to
// GNU Go and CGoban for good (GNU Go even places it on a board whose size it does not know yet).
// The repeats draw the question out of a peer that speaks only when bytes arrive.
inline constexpr Clock::duration OpeningQuiet = std::chrono::milliseconds(1500);
inline constexpr Clock::duration NegotiationSilence = std::chrono::milliseconds(3000);
inline constexpr Clock::duration NegotiationLimit = std::chrono::milliseconds(10000);
// On the peer's turn with nothing heard, our last command goes out again (a harmless repeat) after
// IdleRepeatFirst for QuickPeriod, then after twice as long each time up to IdleRepeatInterval.
// A peer whose move or whose OK was lost hears bytes and repeats itself; for GNU Go, that takes two
// of them after its clock's second has turned.
inline constexpr Clock::duration IdleRepeatFirst = std::chrono::milliseconds(500);
inline constexpr Clock::duration IdleRepeatInterval = std::chrono::seconds(8);
// In a game, the far end counts as gone when nothing at all has come from it for this long while
// we wait for it: for the OK of a command of ours, or for its move. A peer that listens answers
// our repeats within a second, so only a dead or deaf one stays quiet; but GNU Go in GMP mode does
// not read the line while it thinks, so the limit lies well past a long think, and past the
// bridge's own limit on its engine (2 minutes), whose reason is worth more than ours.
inline constexpr Clock::duration SilenceLimit = std::chrono::seconds(180);
// Noise can turn a packet into another one whose checksum fits: a garbled packet passes the 7-bit
// checksum once in 128. So an answer that says nothing, an OK to a QUERY of ours or a COLOR answer
// that names no colour, is asked again, up to this many times in all, before it counts as the far
// end's word.
inline constexpr int AskLimit = 3;
// The far end's words are kept to this many characters.
inline constexpr size_t MaxWords = 200;

// The wait before repeat number `done` + 1: `first` for the quick ones, then doubling up to `cap`.
constexpr Clock::duration RepeatWait(int done, Clock::duration first, Clock::duration cap) {
    const auto quick = static_cast<int>(QuickPeriod / first);
    if (done < quick) return first;
    const int doublings = done - quick + 1;
    return doublings >= 16 || first * (1 << doublings) >= cap ? cap : first * (1 << doublings);
}

enum class Phase {
    NoGame,           // line open, no colour yet: only a NEWGAME is noted
    Offering,         // Black: NEWGAME sent, waiting for the peer to take the game
    AwaitingNewGame,  // White: waiting for the peer's NEWGAME, nudging the line
    Playing,
    Refused,  // Black: the peer did not take the game; nothing more is sent
              // (after silence, nothing more is heard either until OfferAgain).
              // White: it refused the peer's game for one of its answers
};

// Why an offer came to nothing: the far end's own word, or only silence (which noise on the line
// can also make of an exchange, so an end that may offer again does).
enum class Refusal {
    None,
    Silence,      // no answer within NegotiationSilence, or no agreement within NegotiationLimit
    SameColour,   // it answered COLOR with Black, or offered a game of its own as Black
    Denied,       // it denied our NEWGAME or our question
    NoColour,     // it answered COLOR with neither colour, AskLimit times
    OtherPosition,  // its position check differs from ours (told by White with a DENY)
    OtherSize,      // White: it answered BOARD SIZE with another size than 19
    TooManyStones,  // White: it answered HANDICAP with more stones than the board places
    HungUp,         // Black: the line hung up before the game was agreed
    // Black, on a line that carried a game: the far end only OKed our NEWGAME. To a far end still in
    // that game, our fresh bits may look like a repeat of our last command, which GMP has it OK; and
    // none that takes a game in mid-game starts afresh (CGoban asks its questions again and keeps
    // its stones, GNU Go aborts, our own board ignores it). So it is no consent.
    StillInGame,
    OtherHandicap,  // both ends chose a handicap, and not the same (told by White with a DENY)
    HandicapNotTaken,  // White: its handicap stands against a Black that offered none, which
                       // never asked it and played on as in an even game
};

// The game two ends agree on before the first move. The handicap of whichever end chose one holds:
// White learns Black's from the answer to its question; Black, offering none, asks White's once
// White's questions are over (when White asked the position check, as this library does; GNU Go
// asks of its own accord). Two different handicaps refuse the game.
struct Terms {
    int32_t handicap = 1;           // 1 none, 2..9 stones on the fixed points
    int32_t firstColour = Black;    // the colour that moves first
    int32_t check = 0;              // PositionCheck of a continued game; 0 for a new game
    friend bool operator==(const Terms&, const Terms&) = default;
};

// Why `terms` cannot start a game, in the words comerror gives it; "" when they can. A new game
// (check 0) starts with Black, or with White after a handicap.
std::string TermsFault(const Terms& terms);

// Where a request of ours to take moves back stands.
enum class UndoAnswer { None, Pending, Taken, Refused };

// What the far end's absence is put down to, in the words farend gives it.
inline constexpr const char* HungUpCause = "the line hung up";
inline constexpr const char* SilentCause = "the far end fell silent";
inline constexpr const char* OtherPositionCause = "the far end holds another position";

class Session;
// Why the last offer of `session` came to nothing, in the words comerror gives it: one short line
// in lower case without a final stop, naming `device` when nothing answered on it; "" when the
// offer was not refused.
std::string RefusalCause(const Session& session, const std::string& device);

class Session {
public:
    explicit Session(Time now, Clock::duration silenceLimit = SilenceLimit);

    // The terms of the next game (TermsFault must find nothing in them); kept until set again.
    void SetTerms(const Terms& terms) { wanted_ = terms; }
    // Starts a game as colour (Black or White) on the terms set. Black sends NEWGAME; White waits
    // for the peer's, then asks the handicap and the position check. Drops received moves not yet
    // taken and moves not yet sent.
    void Begin(int32_t colour, Time now);
    void Receive(const uint8_t* data, size_t size, Time now);
    // Resends, nudges and deadlines; call at least every 100 ms.
    void Tick(Time now);
    // Hands a local move or pass over for sending. False for a point off the board, before Begin,
    // after a refused game, while our request to take moves back waits for its answer, or once the
    // game cannot go on (the peer refused one of our moves, or moved out of turn).
    bool QueueMove(Point move, Time now);
    // After an offer refused for silence, offers again where the offer stood: the command it
    // waited on goes out again with the same sequence bits, so that a far end that took part of
    // the offer (whose answers noise ate) carries on, and one that heard nothing takes the NEWGAME
    // as the first one. A fresh session would start the bits anew, and a far end that took our
    // QUERY ignores a NEWGAME that differs from the last it accepted. False after any other
    // refusal: the far end's own word stands.
    bool OfferAgain(Time now);

    // The device reports that the other end has gone away: in a game, the far end is gone; while
    // Black offers, the offer is refused at once.
    void HungUp();
    // The far end on this line took part in an exchange before this session (Reset, then Start on
    // the same device): its sequence bits may not be fresh, and a bare OK to our NEWGAME refuses the
    // game (Refusal::StillInGame). Set before Begin.
    void SetLineUsed(bool used) { lineUsed_ = used; }
    // Takes the far end for present again and starts the silence count afresh.
    void Resume(Time now);

    // Asks the far end to take back `count` moves (at least 1, at most as many as were played on
    // this line): on our turn only, with every move the peer sent taken and nothing of ours on the way,
    // so that the request crosses nothing. False when it cannot go now.
    bool RequestUndo(int32_t count, Time now);
    UndoAnswer undoAnswer() const { return undos_.ours; }
    // Whoever drives the session answers the far end's requests to take moves back; until it says
    // so, they are refused at once.
    void AnswerUndos() { undos_.hostAnswers = true; }
    // The moves the far end asks to take back, waiting for AnswerUndo; 0 when none.
    int32_t peerUndo() const { return undos_.peerAsks; }
    // The moves of the far end's latest request that was refused at once, without the host's word
    // (more than were played, or out of its turn), once; 0 when none since the last call. The far
    // end may have taken them back already, so the host must tell its person.
    int32_t TakeRefusedUndo() { return std::exchange(undos_.refusedAtOnce, 0); }
    // Takes the far end's request (OK; the moves no longer count for the turn) or refuses it
    // (DENY). False when none waits.
    bool AnswerUndo(bool take, Time now);

    std::optional<Point> TakeMove();
    std::vector<uint8_t> TakeOutput();
    std::vector<std::string> TakeNotes();  // protocol faults worth a line in a log

    Phase phase() const { return phase_; }
    int32_t colour() const { return colour_; }
    bool failed() const { return failed_; }
    // Why the last offer was refused; None unless the phase is Refused.
    Refusal refusal() const { return refusal_; }
    // For a refusal by silence: whether the far end sent anything whole during the offer, and
    // whether it talked on until NegotiationLimit rather than falling quiet.
    bool heardInOffer() const { return offer_.heard; }
    bool offerRanOut() const { return offer_.ranOut; }
    // Why the far end is gone, once it is gone in a game under way; "" while it is there.
    const std::string& goneCause() const { return goneCause_; }
    // The far end's last line of talk (ended by CR or LF, or cut short by its going), printable
    // ASCII only; "" before any.
    const std::string& lastWords() const { return lastWords_; }
    // What the peer has done so far, for an end that picks its colour from it.
    bool heard() const { return packetsHeard_ > 0; }  // any whole packet
    int packetsHeard() const { return packetsHeard_; }
    bool peerOffered() const { return offer_.peerOffered || peerNewGamePending_; }
    // White: what the far end answered to our BOARD SIZE and HANDICAP questions; 0 before.
    uint16_t peerSize() const { return peerSize_; }
    uint16_t peerHandicap() const { return peerHandicap_; }
    // The game's terms once both ends agree on them: Black's when the game is on, White's when its
    // questions are answered; nullopt before.
    std::optional<Terms> agreedTerms() const;
    // The handicap this end holds for the game: the one set, or the one learned.
    int32_t handicap() const { return terms_.handicap; }
    // The check this end holds for the game: the one set, or that of the new game's position.
    int32_t check() const { return terms_.check ? terms_.check : NewGameCheck(terms_.handicap); }
    // The colour to move, and whether two passes in a row have ended the game.
    int32_t toMove() const { return ourTurn_ ? colour_ : Opponent(colour_); }
    bool over() const { return passesInRow_ >= 2; }

private:
    struct Outstanding {
        Packet packet;
        Time sentAt;
        int resent = 0;
    };

    // A whole packet from the peer: one handler for each phase of the session.
    void Hear(uint8_t talk);
    void WatchSilence(Time now);
    void Gone(const char* cause);
    void OnPacket(const Packet& p, Time now);
    void OnPacketWithoutColour(const Packet& p);
    void OnPacketAwaitingNewGame(const Packet& p, Time now);
    void OnPacketInGame(const Packet& p, Time now);
    // A command other than OK in a game, with a command of ours outstanding or not: true when it
    // is new and to be acted on.
    bool TakeWhileWaiting(const Packet& p, Time now);
    bool TakeWhileIdle(const Packet& p);
    // The guards against a packet that noise made of another one (see AskLimit).
    bool NotThePeersOk(const Packet& ok) const;
    bool SaysNothing();
    bool WithdrawQuestion(const Packet& p);
    bool YieldQuestionToMove(const Packet& p);
    void AskColour(Time now);
    void RepeatOffer(Time now);
    void AskTermsAgain();
    void Acknowledged(const Packet& by, Time now);
    void Act(const Packet& p, Time now);
    void Deliver(uint16_t value);
    void Evaluate(Time now);
    void Pump(Time now);
    void SendCommand(Command command, uint16_t value, Time now);
    void SendOk();
    void Write(const PacketBytes& bytes);
    void Resend(Time now);
    Clock::duration ResendWait() const;
    void Refuse(Refusal why);
    // Whose turn it is by the terms, while no move has been played on the line.
    void TurnFromTerms();
    void CountMove(bool pass);
    uint16_t AnswerTo(uint16_t query) const;
    void AskNext(Time now);
    void OnAnswer(uint16_t query, uint16_t value);
    bool AnsweredTwice(uint16_t query, uint16_t value);
    void RefuseAnswer(Refusal why);
    void TakeBack(int32_t count);
    void Settle(Time now);
    bool MustAskHandicap() const;
    void SettleBlack(Time now);
    void Note(std::string text) { notes_.push_back(std::move(text)); }

    PacketReader reader_;
    Phase phase_ = Phase::NoGame;
    Refusal refusal_ = Refusal::None;
    int32_t colour_ = 0;
    // The sequence bits, which Begin keeps.
    struct SequenceBits {
        bool ours = false;      // flipped for every command of ours but OK
        bool his = false;       // the peer's bit we accepted last
        bool hisTaken = false;  // from a command of the peer's in this session
        void Flip() { ours = !ours; }
        void Take(bool bit) {
            his = bit;
            hisTaken = true;
        }
    };
    SequenceBits bits_;
    std::optional<Outstanding> waiting_;
    std::optional<Outstanding> stalled_;  // what an offer refused for silence waited on
    std::deque<uint16_t> outgoing_;  // MOVE values waiting for the line
    std::deque<Point> received_;
    std::vector<uint8_t> output_;
    std::vector<std::string> notes_;
    std::optional<PacketBytes> lastSent_;     // the last packet of any kind
    std::optional<PacketBytes> lastCommand_;  // the last one that wants an answer
    Time lastHeard_;
    Time lastNudge_;
    Time lastRepeat_{};
    int idleRepeats_ = 0;  // since we last heard the peer
    int unanswered_ = 0;   // OKs that came for the QUERY outstanding
    bool failed_ = false;  // the game cannot go on: the peer refused our move, or moved out of turn
    bool peerNewGamePending_ = false;  // a NEWGAME came before Begin
    int packetsHeard_ = 0;  // whole packets, up to a few
    bool lineUsed_ = false;  // see SetLineUsed

    // The far end's state.
    Clock::duration silenceLimit_;
    Time quietSince_;  // nothing heard since, while we wait for the far end
    std::string goneCause_;
    std::string talk_;       // the line of talk under way since the last packet
    std::string lastWords_;  // the last line ended

    // Black's negotiation.
    struct Offer {
        Time start;
        Time ackedAt;
        bool acked = false;
        bool peerOffered = false;  // the peer sent a NEWGAME of its own
        bool peerQueried = false;  // the peer checks the colours itself
        bool answerClosed = false; // the peer OKed one of our answers
        Time answerClosedAt{};
        bool askedColour = false;
        int colourAsks = 0;
        // For a refusal by silence: whether the far end sent anything whole, and whether it
        // talked on until NegotiationLimit.
        bool heard = false;
        bool ranOut = false;
        std::optional<uint16_t> colourAnswer;
        bool peerAskedCheck = false;  // the peer's questions held the position check
        bool askedHandicap = false;   // Black with no handicap asked White's
        bool heardHandicap = false;   // and was answered
        // A game begins: all but the times, which are set where the facts they date are.
        void Restart(bool offered) {
            acked = peerQueried = answerClosed = askedColour = heard = ranOut = false;
            colourAsks = 0;
            colourAnswer.reset();
            peerAskedCheck = askedHandicap = heardHandicap = false;
            peerOffered = offered;
        }
    };
    Offer offer_;

    // The game's terms: as wanted for the next game, and as they stand in this one.
    Terms wanted_;
    Terms terms_;
    uint16_t lastAnswered_ = 0;  // the peer's last question we answered
    uint16_t peerSize_ = 0;
    uint16_t peerHandicap_ = 0;
    std::optional<std::pair<uint16_t, uint16_t>> doubted_;  // a question and its answer, heard once
    // White kept its own handicap against a Black that offered none: the game is agreed only once
    // Black has asked it.
    struct OwnHandicap {
        bool mustLearn = false;  // Black has to learn it
        bool learned = false;    // Black asked it and OKed our answer (kept when the terms are asked again)
        bool Owed() const { return mustLearn && !learned; }
    };
    OwnHandicap ownHandicap_;

    // White's questions: those still to ask, and where the round stands.
    enum class Round {
        None,    // not begun, or broken off by a refusal
        Asking,
        Closed,  // our last question was answered and OKed
    };
    std::deque<uint16_t> questions_;
    Round round_ = Round::None;
    bool settled_ = false;  // our moves may go (see SettleQuiet)
    bool rechecked_ = false;  // the terms were asked again after a check that differed
    Time lastNewCommand_;   // from the peer

    // Taking moves back.
    struct Undos {
        UndoAnswer ours = UndoAnswer::None;  // our request
        bool hostAnswers = false;  // the host answers the far end's requests (AnswerUndos)
        int32_t peerAsks = 0;      // the far end's request waiting for the host; 0 when none
        int32_t refusedAtOnce = 0; // see TakeRefusedUndo
        // A game begins; the host's way of answering stays.
        void Restart() {
            ours = UndoAnswer::None;
            peerAsks = refusedAtOnce = 0;
        }
    };
    Undos undos_;

    // Turn order: moves alternate from the first mover, and two passes in a row end the game.
    bool ourTurn_ = false;
    int passesInRow_ = 0;
    std::vector<bool> played_;  // each move on this line since Begin: true for a pass
};

}  // namespace qxj::gmp
