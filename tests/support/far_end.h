// The far end of the cable for window tests: a GMP player on the master side of a pseudo-terminal,
// on a thread of its own, playing random legal moves when it is its turn, on the game's terms
// (handicap, first mover, position check), taking moves back or refusing as told; the link paths
// that the board's COM1 and COM2 name, which can be re-pointed at a new far end as socat's link=
// is; and the board's link, with the far end following each fresh game.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <optional>
#include <random>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "game.h"
#include "gmp_session.h"
#include "link_table.h"
#include "line.h"
#include "moves.h"
#include "position.h"
#include "random_game.h"

namespace qxj::test {

// How the far end plays.
struct Style {
    uint32_t seed = 1;
    double passRate = 0.0;     // a pass instead of a stone
    double illegalRate = 0.0;  // a stone on an occupied point, which the board must refuse
    int passFrom = INT_MAX;    // from this many moves in the game on, it only passes
    std::vector<Point> script{};  // its first moves, in order (passes as (0, 0)), before the rest of the style
    int maxDelayMs = 0;        // thinking time before each move, drawn from 0..maxDelayMs
};

class FarEnd {
public:
    explicit FarEnd(Style style) : style_(style), rng_(style.seed), path_(pty_.path) {
        fcntl(pty_.master, F_SETFL, fcntl(pty_.master, F_GETFL) | O_NONBLOCK);
        thread_ = std::thread([this] { Run(); });
    }
    ~FarEnd() {
        stop_ = true;
        thread_.join();
        Unplug();
    }
    FarEnd(const FarEnd&) = delete;
    FarEnd& operator=(const FarEnd&) = delete;

    // The device the board opens.
    const std::string& Device() const { return path_; }

    // Starts a fresh game as `colour`, with fresh sequence bits, on the terms set: an empty board
    // (or the one StartFrom gave), unless the game's handicap puts stones on it once the two ends
    // agree.
    void NewGame(int32_t colour) {
        std::lock_guard lock(mutex_);
        const auto now = gmp::Clock::now();
        session_.emplace(now);
        session_->SetTerms(terms_);
        if (undos_ != Undos::Refuse) session_->AnswerUndos();
        session_->Begin(colour, now);
        colour_ = colour;
        if (start_) board_ = *start_;
        else ResetGame(board_);
        moves_.clear();
        myTurn_ = false;  // until the terms are agreed
        agreed_.reset();
        confused_ = false;
        passesInRow_ = 0;
        replyAt_ = now + Delay();
        ++games_;
    }

    // Every later game goes on from `game`, as a far end that was given the position of a
    // continued game: its stones count for the moves it picks.
    void StartFrom(const GameData& game) {
        std::lock_guard lock(mutex_);
        start_ = game;
    }

    // The terms of the games it starts from now on (as setterms gives them to the library).
    void SetTerms(const gmp::Terms& terms) {
        std::lock_guard lock(mutex_);
        terms_ = terms;
    }
    // The terms its game got, once the two ends agree.
    std::optional<gmp::Terms> Agreed() const {
        std::lock_guard lock(mutex_);
        return agreed_;
    }

    // What it does when the board asks to take moves back: refuse at once (a far end that knows
    // only the five), or take them back, or deny them as a person would. For the next game.
    enum class Undos { Refuse, Take, Deny };
    void AnswerUndos(Undos how) {
        std::lock_guard lock(mutex_);
        undos_ = how;
    }
    // Asks the board to take back `count` moves, on its own turn (while held); false when that
    // cannot go now. TakeBackAnswer tells, as takebackanswer does.
    bool RequestUndo(int32_t count) {
        std::lock_guard lock(mutex_);
        if (!session_ || !session_->RequestUndo(count, gmp::Clock::now())) return false;
        undoAsked_ = count;
        return true;
    }
    gmp::UndoAnswer TakeBackAnswer() const {
        std::lock_guard lock(mutex_);
        return session_ ? session_->undoAnswer() : gmp::UndoAnswer::None;
    }

    // The cable is pulled: the master side closes, as when the process behind it dies.
    void Unplug() {
        std::lock_guard lock(mutex_);
        pty_.Close();
    }

    // While held, the far end answers the line but does not move.
    void Hold(bool held) { held_ = held; }

    // Every move and pass of the current game, both sides, in the order played.
    std::vector<Move> Moves() const {
        std::lock_guard lock(mutex_);
        return moves_;
    }
    int Games() const {
        std::lock_guard lock(mutex_);
        return games_;
    }
    bool Playing() const {
        std::lock_guard lock(mutex_);
        return session_ && session_->phase() == gmp::Phase::Playing;
    }

private:
    gmp::Clock::duration Delay() {
        if (style_.maxDelayMs <= 0) return {};
        return std::chrono::milliseconds(std::uniform_int_distribution<int>(0, style_.maxDelayMs)(rng_));
    }

    void Run() {
        while (!stop_) {
            int fd;
            {
                std::lock_guard lock(mutex_);
                fd = pty_.master;
            }
            if (fd < 0) {
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
                continue;
            }
            pollfd p{fd, POLLIN, 0};
            poll(&p, 1, 10);
            std::lock_guard lock(mutex_);
            if (pty_.master < 0) continue;
            uint8_t buffer[256];
            ssize_t n;
            const auto now = gmp::Clock::now();
            while ((n = read(pty_.master, buffer, sizeof buffer)) > 0)
                if (session_) session_->Receive(buffer, static_cast<size_t>(n), now);
            if (!session_) continue;
            session_->Tick(now);
            if (!agreed_ && (agreed_ = session_->agreedTerms())) {
                // A new game's handicap stones go on its board; the first mover is the agreed one.
                if (!agreed_->check) PlaceHandicap();
                myTurn_ = colour_ == agreed_->firstColour;
            }
            while (auto move = session_->TakeMove()) Take(move->x, move->y, now);
            if (const int32_t count = session_->peerUndo(); count && undos_ != Undos::Refuse) {
                session_->AnswerUndo(undos_ == Undos::Take, now);
                if (undos_ == Undos::Take) Rewind(count);
            }
            if (undoAsked_ && session_->undoAnswer() != gmp::UndoAnswer::Pending) {
                if (session_->undoAnswer() == gmp::UndoAnswer::Taken) Rewind(undoAsked_);
                undoAsked_ = 0;
            }
            if (myTurn_ && !confused_ && !held_ && passesInRow_ < 2 && now >= replyAt_ &&
                session_->phase() == gmp::Phase::Playing)
                Play(now);
            const std::vector<uint8_t> out = session_->TakeOutput();
            // A full or dead line loses bytes here; the session sends again what matters.
            if (!out.empty()) {
                [[maybe_unused]] const ssize_t written = write(pty_.master, out.data(), out.size());
            }
        }
    }

    void PlaceHandicap() {
        for (const Point p : FixedHandicap(agreed_ ? agreed_->handicap : 1)) board_.Board[p.x][p.y] = Black;
    }

    // The last `count` moves are taken back: its board is played again without them.
    void Rewind(int32_t count) {
        moves_.resize(moves_.size() - std::min(moves_.size(), static_cast<size_t>(count)));
        ResetGame(board_);
        if (agreed_ && !agreed_->check) PlaceHandicap();
        NullObserver none;
        passesInRow_ = 0;
        for (const Move& m : moves_) {
            PlayMove(board_, none, m.point.x, m.point.y, m.colour);
            passesInRow_ = (m.point.x == 0 && m.point.y == 0) ? passesInRow_ + 1 : 0;
        }
        if (count % 2) myTurn_ = !myTurn_;
    }

    void Take(int32_t x, int32_t y, gmp::Clock::time_point now) {
        const int32_t colour = Opponent(colour_);
        moves_.push_back({x, y, colour});
        NullObserver none;
        // A board that went on from a game we never saw: stop playing rather than guess.
        if (!PlayMove(board_, none, x, y, colour)) confused_ = true;
        passesInRow_ = (x == 0 && y == 0) ? passesInRow_ + 1 : 0;
        myTurn_ = true;
        replyAt_ = now + Delay();
    }

    void Play(gmp::Clock::time_point now) {
        std::uniform_real_distribution<double> unit(0.0, 1.0);
        Point move{0, 0};
        NullObserver none;
        const size_t scripted = static_cast<size_t>(std::count_if(moves_.begin(), moves_.end(),
                                                                  [&](const Move& m) { return m.colour == colour_; }));
        if (scripted < style_.script.size()) {
            move = style_.script[scripted];
            PlayMove(board_, none, move.x, move.y, colour_);
        } else if (static_cast<int>(moves_.size()) >= style_.passFrom || unit(rng_) < style_.passRate) {
            PlayMove(board_, none, 0, 0, colour_);
        } else if (unit(rng_) < style_.illegalRate && board_.MovesPlayed > 1) {
            const RecordedMove last = *LastMove(board_);
            move = {last.x, last.y};
            // After a pass there is no stone to hit; otherwise the board ends the game here.
            if (last.IsPass()) move = PlayRandomMove(board_, rng_, colour_);
            else confused_ = true;
        } else {
            move = PlayRandomMove(board_, rng_, colour_);
        }
        if (!session_->QueueMove({move.x, move.y}, now)) return;
        moves_.push_back({move.x, move.y, colour_});
        passesInRow_ = (move.x == 0 && move.y == 0) ? passesInRow_ + 1 : 0;
        myTurn_ = false;
    }

    const Style style_;
    std::mt19937 rng_;
    Pty pty_;
    const std::string path_;
    mutable std::mutex mutex_;
    std::optional<gmp::Session> session_;
    int32_t colour_ = 0;
    gmp::Terms terms_;
    std::optional<gmp::Terms> agreed_;
    Undos undos_ = Undos::Refuse;
    int32_t undoAsked_ = 0;
    GameData board_;
    std::optional<GameData> start_;
    std::vector<Move> moves_;
    bool myTurn_ = false, confused_ = false;
    int passesInRow_ = 0;
    gmp::Clock::time_point replyAt_{};
    int games_ = 0;
    std::atomic<bool> held_{false};
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

// COM1 names a link in a private folder; Plug points it at a far end's device. COM2 names a device
// that does not exist, so that choosing it fails as a port without a cable does.
class Ports {
public:
    Ports() : link_(dir_.path + "/com1") {
        setenv("QXJCOM_COM1", link_.c_str(), 1);
        setenv("QXJCOM_COM2", (dir_.path + "/no-cable").c_str(), 1);
    }
    Ports(const Ports&) = delete;
    Ports& operator=(const Ports&) = delete;

    void Plug(const FarEnd& end) { Plug(end.Device()); }
    // Any device: a pty of the test's own, or one end of a cable to another program.
    void Plug(const std::string& device) {
        std::filesystem::remove(link_);
        std::filesystem::create_symlink(device, link_);
    }

private:
    TempDir dir_;
    std::string link_;
};

// ---- The link, followed by the far end ----

// The real library with a pass-through in front that has the far end start a fresh game whenever
// the board starts one (after Reset, a failed Start, or another colour), as the person at the
// other board does when asked. Every call goes on to the library unchanged; the optional entry
// points, when the library offers them, are the library's own.
class FollowingLink {
public:
    // `table` is the board's, filled by the loader.
    FollowingLink(LinkTable& table, FarEnd* end) : table_(table), end_(end), real_(table) {
        current() = this;
        table = real_;  // the optional ones are the library's own
        table.initcom = Initcom;
        table.newgame = Newgame;
        table.sendxy = Sendxy;
        table.receivexy = Receivexy;
        table.closecom = Closecom;
    }
    ~FollowingLink() {
        if (table_.initcom == Initcom) table_ = real_;
        current() = nullptr;
    }
    FollowingLink(const FollowingLink&) = delete;
    FollowingLink& operator=(const FollowingLink&) = delete;

    // A new far end at the other end of the cable, or none.
    void Follow(FarEnd* end) { end_ = end; }

    int freshGames = 0;
    double newgameSeconds = 0.0;  // spent waiting in newgame

private:
    static FollowingLink*& current() {
        static FollowingLink* link = nullptr;
        return link;
    }
    static int32_t Initcom(int32_t port) {
        FollowingLink& l = *current();
        if (l.openPort_ != port) l.fresh_ = true;
        const int32_t ok = l.real_.initcom(port);
        l.openPort_ = ok ? port : 0;
        return ok;
    }
    static int32_t Newgame(int32_t colour) {
        FollowingLink& l = *current();
        if (colour != l.colour_) l.fresh_ = true;
        const bool fresh = l.fresh_ && l.openPort_ == 1;
        // Black's newgame waits for the far end, so it must be listening first; White's returns at
        // once and then waits for the far end's offer.
        if (fresh && colour == Black && l.end_) l.end_->NewGame(White);
        const auto began = std::chrono::steady_clock::now();
        const int32_t ok = l.real_.newgame(colour);
        l.newgameSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
        if (fresh && colour == White && l.end_) l.end_->NewGame(Black);
        if (fresh) ++l.freshGames;
        l.fresh_ = !ok;
        l.colour_ = colour;
        return ok;
    }
    static int32_t Sendxy(int32_t x, int32_t y) { return current()->real_.sendxy(x, y); }
    static int32_t Receivexy(int32_t* x, int32_t* y) { return current()->real_.receivexy(x, y); }
    static int32_t Closecom() {
        FollowingLink& l = *current();
        l.openPort_ = 0;
        l.fresh_ = true;
        return l.real_.closecom();
    }

    LinkTable& table_;
    FarEnd* end_;
    const LinkTable real_;
    int32_t openPort_ = 0, colour_ = 0;
    bool fresh_ = true;
};

}  // namespace qxj::test
