// The far end of the cable for window tests: a GMP player on the master side of a pseudo-terminal,
// on a thread of its own, playing random legal moves when it is its turn; and the link path that
// the board's COM1 names, which can be re-pointed at a new far end as socat's link= is.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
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
#include "random_game.h"

namespace qxj::robust {

struct PlayedMove {
    int32_t x, y, colour;
    friend bool operator==(const PlayedMove&, const PlayedMove&) = default;
};

// How the far end plays.
struct Style {
    uint32_t seed = 1;
    double passRate = 0.0;     // a pass instead of a stone
    double illegalRate = 0.0;  // a stone on an occupied point, which the board must refuse
    int passFrom = INT_MAX;    // from this many moves in the game on, it only passes
    int maxDelayMs = 0;        // thinking time before each move, drawn from 0..maxDelayMs
};

class FarEnd {
public:
    explicit FarEnd(Style style) : style_(style), rng_(style.seed) {
        termios raw{};
        cfmakeraw(&raw);
        char name[256];
        if (openpty(&master_, &slave_, name, &raw, nullptr) != 0) throw std::runtime_error("openpty failed");
        path_ = name;
        fcntl(master_, F_SETFD, FD_CLOEXEC);
        fcntl(slave_, F_SETFD, FD_CLOEXEC);
        fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK);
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

    // Starts a fresh game as `colour`, with an empty board and fresh sequence bits.
    void NewGame(int32_t colour) {
        std::lock_guard lock(mutex_);
        const auto now = gmp::Clock::now();
        session_.emplace(now);
        session_->Begin(colour, now);
        colour_ = colour;
        ResetGame(board_);
        moves_.clear();
        myTurn_ = colour == Black;
        confused_ = false;
        passesInRow_ = 0;
        replyAt_ = now + Delay();
        ++games_;
    }

    // The cable is pulled: the master side closes, as when the process behind it dies.
    void Unplug() {
        std::lock_guard lock(mutex_);
        if (master_ >= 0) close(master_);
        if (slave_ >= 0) close(slave_);
        master_ = slave_ = -1;
    }

    // While held, the far end answers the line but does not move.
    void Hold(bool held) { held_ = held; }

    // Every move and pass of the current game, both sides, in the order played.
    std::vector<PlayedMove> Moves() const {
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
                fd = master_;
            }
            if (fd < 0) {
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
                continue;
            }
            pollfd p{fd, POLLIN, 0};
            poll(&p, 1, 10);
            std::lock_guard lock(mutex_);
            if (master_ < 0) continue;
            uint8_t buffer[256];
            ssize_t n;
            const auto now = gmp::Clock::now();
            while ((n = read(master_, buffer, sizeof buffer)) > 0)
                if (session_) session_->Receive(buffer, static_cast<size_t>(n), now);
            if (!session_) continue;
            session_->Tick(now);
            while (auto move = session_->TakeMove()) Take(move->x, move->y, now);
            if (myTurn_ && !confused_ && !held_ && passesInRow_ < 2 && now >= replyAt_ &&
                session_->phase() == gmp::Phase::Playing)
                Play(now);
            const std::vector<uint8_t> out = session_->TakeOutput();
            // A full or dead line loses bytes here; the session sends again what matters.
            if (!out.empty()) {
                [[maybe_unused]] const ssize_t written = write(master_, out.data(), out.size());
            }
        }
    }

    void Take(int32_t x, int32_t y, gmp::Clock::time_point now) {
        const int32_t colour = 3 - colour_;
        moves_.push_back({x, y, colour});
        NullObserver none;
        // A board that went on from a game we never saw: stop playing rather than guess.
        if (!PlayMove(board_, none, x, y, colour)) confused_ = true;
        ++board_.MovesPlayed;
        passesInRow_ = (x == 0 && y == 0) ? passesInRow_ + 1 : 0;
        myTurn_ = true;
        replyAt_ = now + Delay();
    }

    void Play(gmp::Clock::time_point now) {
        std::uniform_real_distribution<double> unit(0.0, 1.0);
        std::pair<int32_t, int32_t> move{0, 0};
        NullObserver none;
        if (static_cast<int>(moves_.size()) >= style_.passFrom || unit(rng_) < style_.passRate) {
            PlayMove(board_, none, 0, 0, colour_);
        } else if (unit(rng_) < style_.illegalRate && board_.RecordLength > 3) {
            move = {board_.MoveRecord[board_.RecordLength - 2], board_.MoveRecord[board_.RecordLength - 1]};
            // After a pass there is no stone to hit; otherwise the board ends the game here.
            if (move.first == 0) move = test::PlayRandomMove(board_, rng_, colour_);
            else confused_ = true;
        } else {
            move = test::PlayRandomMove(board_, rng_, colour_);
        }
        if (!session_->QueueMove(move.first, move.second, now)) return;
        moves_.push_back({move.first, move.second, colour_});
        ++board_.MovesPlayed;
        passesInRow_ = (move.first == 0 && move.second == 0) ? passesInRow_ + 1 : 0;
        myTurn_ = false;
    }

    const Style style_;
    std::mt19937 rng_;
    int master_ = -1, slave_ = -1;
    std::string path_;
    mutable std::mutex mutex_;
    std::optional<gmp::Session> session_;
    int32_t colour_ = 0;
    GameData board_;
    std::vector<PlayedMove> moves_;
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
class Cable {
public:
    Cable() {
        char pattern[] = "/tmp/qxj-robust-XXXXXX";
        if (!mkdtemp(pattern)) throw std::runtime_error("mkdtemp failed");
        dir_ = pattern;
        link_ = dir_ + "/com1";
        setenv("QXJCOM_COM1", link_.c_str(), 1);
        setenv("QXJCOM_COM2", (dir_ + "/no-cable").c_str(), 1);
    }
    ~Cable() { std::filesystem::remove_all(dir_); }
    Cable(const Cable&) = delete;
    Cable& operator=(const Cable&) = delete;

    void Plug(const FarEnd& end) {
        std::filesystem::remove(link_);
        std::filesystem::create_symlink(end.Device(), link_);
    }

private:
    std::string dir_, link_;
};

}  // namespace qxj::robust
