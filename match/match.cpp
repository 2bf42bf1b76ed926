#include "match.h"

#include <algorithm>
#include <cassert>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <string_view>
#include <utility>

#include "position.h"

namespace qxj {
namespace {

std::string Num(int32_t v) { return std::to_string(v); }

std::string PointText(Point p) { return "X,Y=" + Num(p.x) + "," + Num(p.y); }

// Our request to take moves back asks for a pair: our last move and the far end's answer to it.
constexpr int32_t RequestMoves = 2;

std::string Points(double v) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", v);
    return text;
}

}  // namespace

std::string CountText(const Count& count) {
    return "B " + Points(count.territory[Black]) + "+" + Points(count.prisoners[Black]) + "  W " +
           Points(count.territory[White]) + "+" + Points(count.prisoners[White]) + "+" + Points(count.komi) + "  " +
           count.Result();
}

std::string ResultWords(const Count& count) {
    const double margin = count.total[Black] - count.total[White];
    if (margin == 0) return "A draw";
    return std::string(margin > 0 ? "Black" : "White") + " wins by " + Points(std::abs(margin));
}

std::string CountExplained(const Count& count) {
    const bool area = count.counting == Counting::Area;
    const auto side = [&](int32_t colour) {
        std::string line = std::string(colour == Black ? "Black" : "White") + ": territory " +
                           Points(count.territory[colour]) + " + " + (area ? "stones " : "prisoners ") +
                           Points(area ? count.stones[colour] : count.prisoners[colour]);
        if (colour == White) line += " + komi " + Points(count.komi);
        return line + " = " + Points(count.total[colour]);
    };
    std::string text = (area ? std::string() : CountText(count) + "\n") + side(Black) + "\n" + side(White) + "\n";
    text += area ? "Stones: the living stones on the board.\n"
                 : "Prisoners: the stones taken during the game and the dead stones taken off.\n";
    return text + "Territory: the empty points that only one side's living stones surround, a dead stone's point "
                  "included.";
}

double MonotonicDays() {
    using Days = std::chrono::duration<double, std::ratio<86400>>;
    return std::chrono::duration_cast<Days>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

ClockReading SplitDays(double days) {
    // Far beyond any game; keeps the conversion to an integer defined.
    constexpr double MaxDays = 1e9;
    if (!(days > 0.0)) return {};
    days = std::min(days, MaxDays);
    // Whole milliseconds first, so that 5 s stored as a fraction of a day does not read 4 s.
    const int64_t ms = std::llround(days * 86400000.0);
    const int64_t s = ms / 1000;
    return {s / 3600, static_cast<int32_t>(s / 60 % 60), static_cast<int32_t>(s % 60)};
}

Match::Match(GameData& game, const LinkTable& link, MatchWindow& window, BoardObserver& view, ClockSource now)
    : game_(game), link_(&link), window_(window), view_(view), now_(std::move(now)) {}

void Match::Start1Click() {
    if (!link_) return;
    // A failed image load at start-up leaves both settings at zero; the library must not see them.
    if (game_.ComPort < 1 || game_.ComPort > 2 || game_.MyColor < Black || game_.MyColor > White) {
        window_.ShowMessage(NoSettingsMessage);
        return;
    }
    // Start after an end is a person asking for another game: the finished one stays in its kept
    // copy, and the line is let go of so that the far end begins afresh, as after Reset.
    if (Ended()) Reset1Click();
    if (farEndForgets_ && IsContinued(HistoryOf(game_))) {
        if (window_.Ask(FarEndForgetsMessage)) Reset1Click();
        return;
    }
    if (line_ == LinePhase::LetGo) {
        // The old far end may still be at the line: opened now, it would wait for a game forever.
        if (const std::string none = window_.AwaitFreshLine(); !none.empty()) {
            window_.ShowFailure("initcom error!!", none);
            return;
        }
    }
    // Before the line opens: a fresh opponent starts when it does.
    window_.HandOver();
    if (Call(&LinkTable::initcom, game_.ComPort) == QXJCOM_FAILED) return StartFailed("initcom error!!", true);
    LineTo(LinePhase::Open);
    window_.Sleep(100);
    if (link_->setterms) {
        // A continued game tells the far end where it stands, so that a far end holding another
        // position is found out before the first move.
        const GameHistory history = HistoryOf(game_);
        const int32_t toMove = SideToMove(history);
        const int32_t check = IsContinued(history) ? PositionCheck(PositionOf(game_), toMove) : 0;
        if (Call(&LinkTable::setterms, ProtocolHandicap(history.handicap), toMove, check) == QXJCOM_FAILED)
            return StartFailed("newgame error!!");
    }
    if (Call(&LinkTable::newgame, game_.MyColor) == QXJCOM_FAILED) return StartFailed("newgame error!!");
    // From the first move on, the far end's requests to take moves back come to the person.
    if (CanTakeBack()) Call(&LinkTable::undoasked);
    ClearCount();
    // The library takes back only moves played on this line since newgame.
    movesAtStart_ = game_.MovesPlayed;
    request_ = Request::None;
    window_.Beep();
    window_.SetReadout(Readout::Moves, "Moves=" + Num(game_.MovesPlayed + 1));
    StartClocks();
    // White learns the terms from the far end's answers, after newgame: no turn until they come.
    Enter(link_->getterms ? GamePhase::AwaitingTerms : GamePhase::Playing);
    if (phase_ == GamePhase::Playing) {
        ShowStartedTurn();
    } else if (TermsArrived()) {
        return;
    } else if (phase_ == GamePhase::AwaitingTerms) {
        // The far end's turn, as ever for White, but nothing is received until the terms come.
        game_.GameState = OpponentTurn;
        window_.SetStatus("GAME STARTED!!   Waiting...");
    }
    window_.RecordChanged(RecordEvent::Started);
}

void Match::ShowStartedTurn() {
    // The side to move is the history's, so a restarted or resumed game goes on with it.
    if (SideToMove(game_) == game_.MyColor) {
        game_.GameState = MyTurn;
        window_.SetStatus("GAME STARTED!!   My Turn");
    } else {
        game_.GameState = OpponentTurn;
        window_.SetStatus("GAME STARTED!!   Waiting...");
    }
}

bool Match::TermsArrived() {
    int32_t handicap = 0, first = 0;
    const int32_t agreed = Call(&LinkTable::getterms, &handicap, &first);
    if (agreed == QXJCOM_TERMS_PENDING) return false;
    if (agreed <= QXJCOM_TERMS_REFUSED) {
        Enter(GamePhase::Waiting);
        game_.GameState = Idle;
        window_.SetStatus("Game Waiting to Start");
        StartFailed("newgame error!!");
        return true;
    }
    Enter(GamePhase::Playing, Timer::AsItIs);
    // A new game takes the handicap and first mover both ends agreed, which the far end may have
    // chosen (White learns Black's, Black with none learns White's); a continued one keeps its own.
    const int32_t learned = HandicapFromProtocol(handicap);
    if (!IsContinued(HistoryOf(game_))) {
        bool changed = false;
        if (learned != game_.Tree.info.handicap) {
            const double stamp = game_.LastStamp;
            PlaceHandicap(game_, learned);
            game_.LastStamp = stamp;
            changed = true;
        }
        if ((first == Black || first == White) && first != SideToMove(game_)) {
            game_.Tree.info.firstToMove = first;
            changed = true;
        }
        if (changed) window_.DrawBoard();
    }
    ShowStartedTurn();
    return false;
}

void Match::StartFailed(const char* text, bool opening) {
    // Before closecom, which a library might take as leave to forget the cause.
    char cause[256] = {};
    if (Call(&LinkTable::comerror, cause, int32_t{sizeof cause}) != QXJCOM_CAUSE) cause[0] = '\0';
    cause[sizeof cause - 1] = '\0';
    std::string why = opening ? window_.LineGoneCause() : std::string();
    if (why.empty()) why = cause;
    // Once the port closes nothing can come: a game that was running waits for Start again with
    // its clocks stopped, as after its far end went.
    if (UnderWay()) {
        Enter(GamePhase::Waiting);
        game_.GameState = OpponentTurn;
        window_.SetStatus("Game Waiting to Start");
    }
    window_.ShowFailure(text, why);
    CloseLine();
}

void Match::CloseLine() {
    Call(&LinkTable::closecom);
    LineLetGo();
}

void Match::LineLetGo() { LineTo(LinePhase::LetGo); }

void Match::LineTo(LinePhase next) {
    if (next != LinePhase::LetGo || line_ == LinePhase::Open) line_ = next;
}

void Match::Enter(GamePhase next, Timer timer) {
    assert(timer == Timer::Switch || UnderWay(next) == UnderWay());
    phase_ = next;
    if (timer == Timer::Switch) window_.SetTimer(UnderWay());
}

void Match::LocalStone(int32_t x, int32_t y) {
    const Point p{x, y};
    if (link_ && count_ && OnBoard(p) && game_.Board[x][y] != Empty) {
        ToggleDeadGroup(game_.Board, count_->dead, p, &count_->unsettled);
        Recount();
        return;
    }
    // While our request to take moves back waits the library sends no move: the turn stays.
    if (!link_ || game_.GameState != MyTurn || request_ == Request::Asked || !OnBoard(p)) return;
    if (PlayAndSend(p)) Accepted(p, game_.MyColor);
}

void Match::PassBtnClick() {
    if (!link_ || game_.GameState != MyTurn || request_ == Request::Asked) return;
    if (PlayAndSend(PassPoint)) Accepted(PassPoint, game_.MyColor);
}

void Match::Timer1Timer() {
    // A tick while the person answers the far end's request: that answer comes first.
    if (!link_ || askingPerson_) return;
    if (phase_ == GamePhase::AwaitingTerms) {
        if (TermsArrived()) return;
        // The kept copy takes the stones of a handicap learned just now.
        if (phase_ != GamePhase::AwaitingTerms) window_.RecordChanged(RecordEvent::Changed);
    } else if (UnderWay() && TakeBackAnswered()) {
        return;
    } else if (game_.GameState == OpponentTurn) {
        Point p;
        if (Call(&LinkTable::receivexy, &p.x, &p.y) != QXJCOM_NO_MOVE) {
            const int32_t colour = Opponent(game_.MyColor);
            // A point off the board is refused like an illegal move, before it can reach the board.
            if (!IsMovePoint(p) || !AcceptMove(game_, view_, p, colour)) {
                ChargeClock(colour);
                EndByRefusedMove(p);
                return;
            }
            if (Accepted(p, colour)) return;
            if (request_ == Request::Due) AskTakeBack();
        }
    }
    if (EndIfFarEndGone()) return;
    ShowRunningClock();
}

bool Match::Accepted(Point p, int32_t colour) {
    ChargeClock(colour);
    ShowPosition(colour, p.IsPass() ? "PASS" : PointText(p));
    if (!p.IsPass()) ShowHama(colour);
    ShowMoveNumber();
    window_.RecordChanged(RecordEvent::Changed);
    if (game_.PassCount >= 2) {
        EndByPasses();
        return true;
    }
    const bool mine = colour == game_.MyColor;
    game_.GameState = mine ? OpponentTurn : MyTurn;
    window_.SetStatus(!mine ? "My Turn" : p.IsPass() ? "Waiting" : "Waiting...");
    return false;
}

void Match::Reset1Click() {
    if (!link_) return;
    Enter(GamePhase::Waiting);
    CloseLine();
    ClearCount();
    BeginNextGame();
    window_.RecordChanged(RecordEvent::Cleared);
    window_.DrawBoard();
    window_.SetStatus("Game Waiting to Start");
    window_.SetReadout(Readout::Moves, "Turn");
    window_.SetReadout(Readout::BlackPosition, "X,Y=");
    window_.SetReadout(Readout::WhitePosition, "X,Y=");
    window_.SetReadout(Readout::BlackHama, "Hama=0");
    window_.SetReadout(Readout::WhiteHama, "Hama=0");
    ShowZeroClocks();
}

void Match::Resumed() {
    if (!link_) return;
    ClearCount();
    movesAtStart_ = game_.MovesPlayed;
    game_.GameState = Idle;
    ShowMoveReadouts();
    ShowZeroClocks();
    window_.SetStatus("Game Waiting to Start");
    const bool over = EndedByPasses(HistoryOf(game_));
    Enter(over ? GamePhase::Over : GamePhase::Waiting, Timer::AsItIs);
    if (!over) return;
    count_.emplace();
    count_->dead = FindDeadStones(game_.Board, SideToMove(game_), &count_->unsettled);
    Recount();
}

void Match::Close() { link_ = nullptr; }

void Match::StartClocks() { game_.LastStamp = now_(); }

void Match::ChargeClock(int32_t colour) {
    game_.NowStamp = now_();
    game_.UsedTime[colour] = (game_.UsedTime[colour] + game_.NowStamp) - game_.LastStamp;
    game_.LastStamp = game_.NowStamp;
}

void Match::ShowRunningClock() {
    const int32_t side = SideToMove(game_);
    game_.ShownTime = (now_() + game_.UsedTime[side]) - game_.LastStamp;
    window_.SetTimeReadout(side, game_.ShownTime);
}

void Match::ShowZeroClocks() {
    window_.SetTimeReadout(Black, 0.0);
    window_.SetTimeReadout(White, 0.0);
}

bool Match::PlayAndSend(Point p) {
    if (!AcceptMove(game_, view_, p, game_.MyColor)) return false;
    if (Call(&LinkTable::sendxy, p.x, p.y) != QXJCOM_FAILED) return true;
    // The opponent never got the move: keeping it would let this side play twice in a row.
    TakeBack(game_, view_);
    window_.ShowMessage("sendxy error!!");
    return false;
}

void Match::ShowPosition(int32_t colour, const std::string& text) {
    window_.SetReadout(colour == Black ? Readout::BlackPosition : Readout::WhitePosition, text);
}

void Match::ShowHama(int32_t colour) {
    window_.SetReadout(colour == Black ? Readout::BlackHama : Readout::WhiteHama,
                       "Hama=" + Num(game_.Hama[Opponent(colour)]));
}

void Match::ShowMoveNumber() { window_.SetReadout(Readout::Moves, "Turn " + Num(game_.MovesPlayed + 1)); }

void Match::EndByPasses() {
    Enter(GamePhase::CountDue);
    game_.GameState = OpponentTurn;
    window_.RecordChanged(RecordEvent::Ended);
    window_.Beep();
    window_.ShowMessage("2 Passes!! Game Over!!");
    window_.SaveGameRecord();
    // Reset or Start while the box or the dialog was open: that game is no longer on the board.
    if (!link_ || phase_ != GamePhase::CountDue) return;
    Enter(GamePhase::Over, Timer::AsItIs);
    count_.emplace();
    count_->dead = FindDeadStones(game_.Board, SideToMove(game_), &count_->unsettled);
    Recount();
}

void Match::Recount() {
    count_->count = CountPosition(game_.Board, game_.Hama, count_->dead, Counting::Territory, game_.Tree.info.komi);
    window_.SetStatus(CountText(count_->count));
    window_.ShowCount(&*count_);
}

void Match::ClearCount() {
    if (phase_ == GamePhase::CountDue) Enter(GamePhase::Over, Timer::AsItIs);
    if (!count_) return;
    count_.reset();
    window_.ShowCount(nullptr);
}

void Match::EndByRefusedMove(Point p) {
    Enter(GamePhase::Over);
    window_.RecordChanged(RecordEvent::Ended);
    // "Irregal", "recieved" and the two spaces are the board's own text, which users and tests know:
    // not to be corrected.
    window_.ShowMessage("Irregal Move (X,Y)=" + Num(p.x) + "," + Num(p.y) + " recieved!!  Game Over!!");
    window_.SaveGameRecord();
}

bool Match::EndIfFarEndGone() {
    if (!UnderWay() || (phase_ != GamePhase::AwaitingTerms && game_.GameState != MyTurn && game_.GameState != OpponentTurn))
        return false;
    // Room for the longest cause and the 200 characters of last words the library hands over.
    char cause[128] = {}, words[256] = {};
    if (Call(&LinkTable::farend, cause, int32_t{sizeof cause}, words, int32_t{sizeof words}) != QXJCOM_FAR_END_GONE) return false;
    cause[sizeof cause - 1] = words[sizeof words - 1] = '\0';
    Enter(GamePhase::Waiting);
    // A far end that hung up has let go of the line: whatever comes next at it is a new cable. One
    // that fell silent may still hold it, and Start goes on on the same line.
    if (std::string_view(cause) == FarEndHungUpCause) LineLetGo();
    game_.GameState = OpponentTurn;
    window_.SetStatus(OpponentGoneStatus);
    window_.RecordChanged(RecordEvent::Ended);
    std::string message = std::string("The opponent is gone: ") + cause + ".";
    if (words[0] != '\0') message += std::string("\n") + words;
    window_.ShowMessage(message);
    return true;
}

void Match::BeginNextGame() {
    BeginNewGame(game_, terms_);
    movesAtStart_ = game_.MovesPlayed;
    request_ = Request::None;
}

bool Match::SetNextTerms(const NextTerms& terms) {
    if (!link_ || game_.GameState != Idle) return false;
    terms_ = terms;
    // A game on the board, played or read from a record, keeps its own terms until Reset.
    if (game_.MovesPlayed != 0 || Ended() || !HistoryOf(game_).moves.empty()) return true;
    BeginNextGame();
    window_.DrawBoard();
    return true;
}

bool Match::CanTakeBack() const {
    return link_ && link_->takeback && link_->takebackanswer && link_->undoasked && link_->answerundo;
}

void Match::TakeBackClick() {
    if (!CanTakeBack() || !UnderWay() || request_ == Request::Asked) return;
    if (game_.GameState == OpponentTurn) {
        // Our move is still with the far end: ask once its answer is here, for the pair.
        if (MovesSinceStart() == 0) return;
        request_ = Request::Due;
        window_.SetStatus("Take back: after the opponent's move");
        return;
    }
    if (game_.GameState == MyTurn) AskTakeBack();
}

void Match::AskTakeBack() {
    request_ = Request::None;
    if (game_.GameState != MyTurn || MovesSinceStart() < 2) return;
    if (Call(&LinkTable::takeback, RequestMoves) != QXJCOM_DONE) return;
    request_ = Request::Asked;
    window_.SetStatus("Take back asked...");
}

bool Match::TakeBackAnswered() {
    if (!CanTakeBack()) return false;
    if (request_ == Request::Asked) {
        const int32_t answer = Call(&LinkTable::takebackanswer);
        if (answer == QXJCOM_TAKEBACK_TAKEN) {
            request_ = Request::None;
            TakeBackMoves(RequestMoves);
            return true;
        }
        if (answer != QXJCOM_TAKEBACK_WAITING) {
            request_ = Request::None;
            window_.SetStatus("My Turn");
            if (answer == QXJCOM_TAKEBACK_REFUSED) window_.ShowMessage(TakeBackRefusedMessage);
            return answer == QXJCOM_TAKEBACK_REFUSED;
        }
    }
    const int32_t asked = Call(&LinkTable::undoasked);
    if (asked < 0) {
        // The library refused it at once; the far end may have taken the moves back already.
        TellRefusedUndo(-asked);
        return false;
    }
    if (asked == 0 || game_.GameState != OpponentTurn) return false;
    // Never more than this board played on the line: those it cannot take back, it refuses.
    if (asked > MovesSinceStart()) {
        Call(&LinkTable::answerundo, int32_t{0});
        TellRefusedUndo(asked);
        return false;
    }
    askingPerson_ = true;
    const bool yes = window_.Ask("The opponent asks to take back " + Num(asked) +
                                      (asked == 1 ? " move" : " moves") + ". Allow it?");
    askingPerson_ = false;
    // Reset, Exit or the far end's end while the question was open: that game is over.
    if (!link_ || !UnderWay() || game_.GameState != OpponentTurn) return true;
    if (Call(&LinkTable::answerundo, int32_t{yes ? 1 : 0}) != QXJCOM_DONE) return true;
    if (yes) TakeBackMoves(asked);
    else window_.SetStatus(UndoDeniedStatus);
    return true;
}

void Match::TellRefusedUndo(int32_t asked) {
    const std::string moves = Num(asked) + (asked == 1 ? " move" : " moves");
    const int32_t played = MovesSinceStart();
    const std::string why = asked > played
                                ? ", but only " + Num(played) + (played == 1 ? " was" : " were") +
                                      " played since Start"
                                : " when it was not its turn";
    askingPerson_ = true;
    window_.ShowMessage("The opponent asked to take back " + moves + why +
                        "; the request was refused, and its board may now differ from this one.");
    askingPerson_ = false;
}

void Match::TakeBackMoves(int32_t count) {
    // The clocks keep the time spent: the time since the last move is charged to the side that
    // was to move, and the taken moves' time stays on their clocks.
    ChargeClock(SideToMove(game_));
    TakeBack(game_, view_, std::min(count, MovesSinceStart()));
    ShowMoveReadouts();
    window_.RecordChanged(RecordEvent::Changed);
    const bool mine = SideToMove(game_) == game_.MyColor;
    game_.GameState = mine ? MyTurn : OpponentTurn;
    window_.SetStatus(mine ? "My Turn" : "Waiting...");
}

int32_t Match::MovesSinceStart() const { return std::max(0, game_.MovesPlayed - movesAtStart_); }

void Match::ShowMoveReadouts() {
    ShowMoveNumber();
    for (const int32_t colour : {Black, White}) {
        const std::vector<PlayedMove> moves = HistoryOf(game_).moves;
        const auto last = std::find_if(moves.rbegin(), moves.rend(), [&](const PlayedMove& m) { return m.colour == colour; });
        ShowPosition(colour, last == moves.rend() ? "X,Y=" : last->point.IsPass() ? "PASS" : PointText(last->point));
        ShowHama(colour);
    }
}

}  // namespace qxj
