#include "match.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <utility>

namespace qxj {
namespace {

// A stone move appends its x, y, -1 and two entries for each of at most four captured groups.
constexpr int32_t MaxEntriesPerMove = 3 + 2 * 4;

std::string Num(int32_t v) { return std::to_string(v); }

std::string PointText(int32_t x, int32_t y) { return "X,Y=" + Num(x) + "," + Num(y); }

int32_t SideToMove(const GameData& game) { return game.MovesPlayed % 2 == 0 ? Black : White; }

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
    if (Call(&LinkTable::initcom, game_.ComPort) == 0) {
        window_.ShowMessage("initcom error!!");
        Call(&LinkTable::closecom);
        return;
    }
    window_.Sleep(100);
    if (Call(&LinkTable::newgame, game_.MyColor) == 0) {
        window_.ShowMessage("newgame error!!");
        Call(&LinkTable::closecom);
        return;
    }
    ClearCount();
    window_.Beep();
    window_.SetReadout(Readout::Moves, "Moves=" + Num(game_.MovesPlayed + 1));
    StartClocks();
    window_.SetTimer(true);
    // The side to move follows the moves recorded so far, so a restarted game keeps alternating.
    if (SideToMove(game_) == game_.MyColor) {
        game_.GameState = MyTurn;
        window_.SetStatus("GAME STARTED!!   My Turn");
    } else {
        game_.GameState = OpponentTurn;
        window_.SetStatus("GAME STARTED!!   Waiting...");
    }
    window_.RecordChanged(RecordEvent::Started);
}

void Match::LocalStone(int32_t x, int32_t y) {
    if (link_ && count_ && OnBoard({x, y}) && game_.Board[x][y] != Empty) {
        ToggleDeadGroup(game_.Board, count_->dead, {x, y});
        Recount();
        return;
    }
    if (!link_ || game_.GameState != MyTurn || x < 1 || x > BoardSize || y < 1 || y > BoardSize) return;
    if (!PlayAndSend(x, y)) return;
    ChargeClock(game_.MyColor);
    ShowPosition(game_.MyColor, PointText(x, y));
    ShowHama(game_.MyColor);
    game_.PassCount = 0;
    ++game_.MovesPlayed;
    ShowMoveNumber();
    game_.GameState = OpponentTurn;
    window_.SetStatus("Waiting...");
    window_.RecordChanged(RecordEvent::Changed);
}

void Match::PassBtnClick() {
    if (!link_ || game_.GameState != MyTurn) return;
    if (!PlayAndSend(0, 0)) return;
    ChargeClock(game_.MyColor);
    ShowPosition(game_.MyColor, "PASS");
    ++game_.MovesPlayed;
    ShowMoveNumber();
    ++game_.PassCount;
    window_.RecordChanged(RecordEvent::Changed);
    if (game_.PassCount == 2) {
        EndByPasses();
        return;
    }
    game_.GameState = OpponentTurn;
    window_.SetStatus("Waiting");
}

void Match::Timer1Timer() {
    if (!link_) return;
    if (game_.GameState == OpponentTurn) {
        int32_t x = 0, y = 0;
        if (Call(&LinkTable::receivexy, &x, &y) != 0) {
            const int32_t colour = Opponent(game_.MyColor);
            ChargeClock(colour);
            // A point off the board is refused like an illegal move, before it can reach the board.
            if (!IsMovePoint(x, y) || !PlayMove(game_, view_, x, y, colour)) {
                EndByRefusedMove(x, y);
                return;
            }
            if (x == 0 && y == 0) {
                ShowPosition(colour, "PASS");
                ++game_.PassCount;
            } else {
                ShowPosition(colour, PointText(x, y));
                ShowHama(colour);
                game_.PassCount = 0;
            }
            ++game_.MovesPlayed;
            ShowMoveNumber();
            window_.RecordChanged(RecordEvent::Changed);
            if (game_.PassCount == 2) {
                EndByPasses();
                return;
            }
            game_.GameState = MyTurn;
            window_.SetStatus("My Turn");
        }
    }
    ShowRunningClock();
}

void Match::Reset1Click() {
    if (!link_) return;
    window_.SetTimer(false);
    Call(&LinkTable::closecom);
    ClearCount();
    ResetGame(game_);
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

bool Match::PlayAndSend(int32_t x, int32_t y) {
    const Undo undo = Remember();
    if (!PlayMove(game_, view_, x, y, game_.MyColor)) return false;
    if (Call(&LinkTable::sendxy, x, y) != 0) return true;
    // The opponent never got the move: keeping it would let this side play twice in a row.
    TakeBack(undo);
    window_.ShowMessage("sendxy error!!");
    return false;
}

Match::Undo Match::Remember() const {
    Undo undo{game_.Board, game_.RecordLength, {}, game_.Hama, 0, 0, false};
    const auto from = static_cast<size_t>(game_.RecordLength) + 1;
    const auto to = std::min(game_.MoveRecord.size(), from + MaxEntriesPerMove);
    if (from < to) undo.tail.assign(game_.MoveRecord.begin() + from, game_.MoveRecord.begin() + to);
    if (const auto previous = game_.MovesPlayed > 0 ? LastMove(game_) : std::nullopt) {
        undo.hasPrevious = true;
        undo.previousX = previous->x;
        undo.previousY = previous->y;
    }
    return undo;
}

void Match::TakeBack(const Undo& undo) {
    const auto changed = game_.Board;
    game_.Board = undo.board;
    game_.RecordLength = undo.recordLength;
    std::copy(undo.tail.begin(), undo.tail.end(), game_.MoveRecord.begin() + undo.recordLength + 1);
    game_.Hama = undo.hama;
    for (int32_t x = 1; x <= BoardSize; ++x)
        for (int32_t y = 1; y <= BoardSize; ++y)
            if (changed[x][y] != game_.Board[x][y]) view_.DrawPoint(x, y);
    // The move took the marker off the previous stone; a pass had none.
    if (undo.hasPrevious && (undo.previousX != 0 || undo.previousY != 0))
        view_.DrawLastMove(undo.previousX, undo.previousY);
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
    window_.SetTimer(false);
    game_.GameState = OpponentTurn;
    window_.RecordChanged(RecordEvent::Ended);
    countDue_ = true;
    window_.Beep();
    window_.ShowMessage("2 Passes!! Game Over!!");
    window_.SaveGameRecord();
    // Reset or Start while the box or the dialog was open: that game is no longer on the board.
    if (!link_ || !countDue_) return;
    countDue_ = false;
    count_.emplace();
    count_->dead = FindDeadStones(game_.Board, SideToMove(game_));
    Recount();
}

void Match::Recount() {
    count_->count = CountPosition(game_.Board, game_.Hama, count_->dead);
    window_.SetStatus(CountText(count_->count));
    window_.ShowCount(&*count_);
}

void Match::ClearCount() {
    countDue_ = false;
    if (!count_) return;
    count_.reset();
    window_.ShowCount(nullptr);
}

void Match::EndByRefusedMove(int32_t x, int32_t y) {
    window_.SetTimer(false);
    window_.RecordChanged(RecordEvent::Ended);
    window_.ShowMessage("Irregal Move (X,Y)=" + Num(x) + "," + Num(y) + " recieved!!  Game Over!!");
    window_.SaveGameRecord();
}

}  // namespace qxj
