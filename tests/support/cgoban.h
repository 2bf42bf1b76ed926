// CGoban 1 (Debian's cgoban, /usr/games/cgoban) as a GMP board that nobody here wrote: its
// "Go Modem" player on a device, driven by X input (xdotool) on a private Xvfb, with a private HOME
// whose ~/.cgobanrc fixes its settings and layout. The board's picture is read back from the X
// server, so every step waits on what CGoban shows: a window, a stone, a file it writes.
#pragma once

#include <fcntl.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <QCoreApplication>
#include <QImage>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "moves.h"
#include "process.h"

namespace qxj::test {

inline const std::string CGobanPath = "/usr/games/cgoban";

inline bool HaveCGoban() { return access(CGobanPath.c_str(), X_OK) == 0; }

class CGoban {
public:
    // CGoban's own player, clicked by the test, plays `personColour`; the other colour is the far
    // end on a device: one end of a cable (socat joining two ptys) whose other end, BoardDevice,
    // the board opens as COM1. The saved record goes to `dir`/cgoban.sgf.
    CGoban(const std::string& dir, int32_t personColour)
        : dir_(dir), home_(dir + "/cgoban-home"), record_(dir + "/cgoban.sgf"), board_device_(dir + "/board-line") {
        std::filesystem::create_directories(home_);
        const std::string device = dir + "/cgoban-line";
        WriteSettings(device, personColour);
        cable_ = std::make_unique<Child>(std::vector<std::string>{"socat", "PTY,link=" + device + ",raw,echo=0",
                                                                  "PTY,link=" + board_device_ + ",raw,echo=0"},
                                         -1, dir_ + "/socat.log");
        WaitUntil([&] { return std::filesystem::exists(device) && std::filesystem::exists(board_device_); }, Ms(20000));
        const std::string shown = dir_ + "/xvfb-display";
        const int out = open(shown.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        xvfb_ = std::make_unique<Child>(std::vector<std::string>{"Xvfb", "-displayfd", "1", "-screen", "0", "800x600x24",
                                                                 "-nolisten", "tcp", "-noreset"},
                                        out, dir_ + "/xvfb.log");
        close(out);
        std::string number;
        WaitUntil(
            [&] {
                number = ReadFile(shown);
                return number.find('\n') != std::string::npos || !xvfb_->Running();
            },
            Ms(30000));
        if (number.find('\n') == std::string::npos) return;
        display_ = ":" + number.substr(0, number.find('\n'));
        x_ = xcb_connect(display_.c_str(), nullptr);
        if (xcb_connection_has_error(x_)) return;
        // CGoban forks into the background at once; the fork stays in this Child's process group.
        ScopedEnv home("HOME", home_);
        ScopedEnv display("DISPLAY", display_);
        cgoban_ = std::make_unique<Child>(std::vector<std::string>{CGobanPath}, -1, dir_ + "/cgoban.log");
    }
    ~CGoban() {
        cgoban_.reset();
        if (x_) xcb_disconnect(x_);
        xvfb_.reset();
        cable_.reset();
    }
    CGoban(const CGoban&) = delete;
    CGoban& operator=(const CGoban&) = delete;

    const std::string& Record() const { return record_; }
    const std::string& BoardDevice() const { return board_device_; }
    // Up: the X server, its connection and CGoban started.
    bool Ready() const { return x_ && !xcb_connection_has_error(x_) && cgoban_; }

    // The three clicks of a game on the settings of ~/.cgobanrc: Go Modem in the control window,
    // OK in the Go Modem setup, OK in the game setup; true once the board window is up.
    bool OpenGame() {
        if (!ClickIn("CGoban Control", 206, 180)) return false;
        if (!ClickIn("Go Modem Protocol Setup", 363, 202)) return false;
        if (!ClickIn("Game Setup", 406, 286)) return false;
        return Await([&] { return (board_ = Find(" vs. ")).has_value(); }, Ms(30000));
    }
    // Its note "Waiting for go modem handshaking to complete." lies over the board's middle until
    // the two ends agree on a game; true once the wood shows there again.
    bool AwaitHandshake(Ms timeout = Ms(60000)) const {
        return board_ && Await([&] { return Wood(board_->x + 264, board_->y + 254); }, timeout);
    }

    // After our take-back its board says "Player Black requested to undo 2 moves." in a note over
    // the board's middle, until OK: true once the note came and went.
    bool DismissNote(Ms timeout = Ms(30000)) {
        if (!board_) return false;
        if (!Await([&] { return !Wood(board_->x + 264, board_->y + 254); }, timeout)) return false;
        Click(*board_, 268, 289);
        return AwaitHandshake(timeout);
    }

    // A stone of CGoban's own player at `p` (x from the left, y from the top, as the board's
    // points): the click, then the stone on its board.
    // A click that comes while CGoban is still taking the other side's move (its stone already
    // drawn) is lost, so the click is made again until the stone shows; a second click on the
    // point after all is one on an occupied point, which it ignores.
    bool Play(Point p, int32_t colour, Ms timeout = Ms(30000)) {
        return board_ && Again([&] { return Click(*board_, BoardX(p), BoardY(p)); },
                               [&] { return StoneAt(p) == colour; }, timeout);
    }
    // Its Pass, clicked again until `came` (the board has the pass).
    bool Pass(const std::function<bool()>& came, Ms timeout = Ms(30000)) {
        return board_ && Again([&] { return Click(*board_, 462, 86); }, came, timeout);
    }
    // One step back on its board ("<"): its take-back, which goes on the line with its next move;
    // clicked again until `gone` (its latest stone is off its board).
    bool StepBack(const std::function<bool()>& gone, Ms timeout = Ms(30000)) {
        return board_ && Again([&] { return Click(*board_, 447, 164); }, gone, timeout);
    }
    // Its "Save Game": the file selector offers ~/.cgobanrc's local.sgfName; OK writes it. True
    // once the file is there and holds the game to its end.
    bool Save() {
        std::filesystem::remove(record_);
        if (!board_ || !Click(*board_, 462, 384)) return false;
        const auto selector = AwaitWindow("CGoban File Selector", Ms(20000));
        if (!selector || !Click(*selector, 230, 294)) return false;
        return Await([&] { return ReadFile(record_).find(')') != std::string::npos; }, Ms(20000));
    }

    // What its board shows at `p`: Black, White or Empty, from the picture on the X server; -1 when
    // it cannot tell. Three pixels in the lower right quarter of the stone, clear of the grid lines
    // and of the ring that marks the last move: a white stone is light grey there, a black one
    // near black, an empty point the wood's orange.
    int32_t StoneAt(Point p) const {
        if (!board_) return -1;
        int votes[3] = {0, 0, 0};
        for (const auto& [dx, dy] : {std::pair{5, 5}, {6, 3}, {3, 6}}) {
            const auto pixel = Pixel(board_->x + BoardX(p) + dx, board_->y + BoardY(p) + dy);
            if (!pixel) return -1;
            const int r = (*pixel >> 16) & 0xff, g = (*pixel >> 8) & 0xff, b = *pixel & 0xff;
            if (r - b > 60) ++votes[Empty];
            else if (r + g + b < 3 * 0x50) ++votes[Black];
            else if (r + g + b > 3 * 0x90) ++votes[White];
        }
        for (const int32_t v : {Empty, Black, White})
            if (votes[v] >= 2) return v;
        return -1;
    }
    bool AwaitStone(Point p, int32_t colour, Ms timeout = Ms(30000)) const {
        return Await([&] { return StoneAt(p) == colour; }, timeout);
    }

    bool Wood(int x, int y) const {
        const auto pixel = Pixel(x, y);
        if (!pixel) return false;
        const int r = (*pixel >> 16) & 0xff, g = (*pixel >> 8) & 0xff, b = *pixel & 0xff;
        return r > g && g > b && r - b > 60;
    }

    // The whole screen as a picture, for a failure's report: in the folder QXJ_CGOBAN_SHOTS names
    // (the test's own folder goes with the test).
    std::string Screenshot(const std::string& name) const {
        const char* keep = std::getenv("QXJ_CGOBAN_SHOTS");
        const std::string path = (keep ? std::string(keep) : dir_) + "/" + name + ".png";
        if (!x_) return path;
        const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(x_)).data;
        const int w = screen->width_in_pixels, h = screen->height_in_pixels;
        xcb_get_image_reply_t* r = xcb_get_image_reply(
            x_, xcb_get_image(x_, XCB_IMAGE_FORMAT_Z_PIXMAP, screen->root, 0, 0, uint16_t(w), uint16_t(h), ~0u), nullptr);
        if (!r) return path;
        const auto* px = reinterpret_cast<const uint32_t*>(xcb_get_image_data(r));
        QImage image(w, h, QImage::Format_RGB32);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) image.setPixel(x, y, px[y * w + x] | 0xff000000u);
        free(r);
        image.save(QString::fromStdString(path));
        return path;
    }

    // Its windows' names, for a failure's report.
    std::string Windows() const { return Xdo("search --onlyvisible --name . getwindowname %@"); }

private:
    struct Place {
        std::string id;
        int x = 0, y = 0;
    };

    // Grid lines 18 px apart, the first at (39, 101) in its board window (fontHeight 12).
    static int BoardX(Point p) { return 39 + 18 * (p.x - 1); }
    static int BoardY(Point p) { return 101 + 18 * (p.y - 1); }

    void WriteSettings(const std::string& device, int32_t personColour) const {
        const char* mine = personColour == Black ? "B" : "W";
        const char* far = personColour == Black ? "W" : "B";
        std::ofstream rc(home_ + "/.cgobanrc");
        rc << "cgoban.VersionNumber: 1.9.14\n"
              "cgoban.stealth: t\n"
              "cgoban.hiContrast: f\n"
              "cgoban.fontHeight: 12\n"
              "cgoban.play.markLastMove: f\n"
              "cgoban.play.markHotStones: f\n"
              "cgoban.board.showCoords: t\n"
              "cgoban.game.rules: 1\n"
              "cgoban.game.size: 19\n"
              "cgoban.game.komi: 5.5\n"
              "cgoban.game.handicap: 0\n"
              "cgoban.local.wName: White\n"
              "cgoban.local.bName: Black\n"
              "cgoban.local.sgfName: "
           << record_
           << "\n"
              "cgoban.setup.timeType: 0\n"
              "cgoban.setup.mainTime: 30:00\n"
              "cgoban.setup.jBYTime: 1:00\n"
              "cgoban.gmp."
           << mine << "Option: 2\ncgoban.gmp." << far << "Option: 1\ncgoban.gmp." << far << "Device: " << device
           << "\ncgoban.gmp." << mine << "Device: /dev/null\n";
    }

    std::string Xdo(const std::string& args) const {
        std::string output;
        FILE* pipe = popen(("DISPLAY=" + display_ + " xdotool " + args + " 2>/dev/null").c_str(), "r");
        if (!pipe) return output;
        char buffer[4096];
        while (size_t n = fread(buffer, 1, sizeof buffer, pipe)) output.append(buffer, n);
        pclose(pipe);
        return output;
    }

    // The visible window whose name holds `name`, where it is on the screen.
    std::optional<Place> Find(const std::string& name) const {
        if (display_.empty()) return std::nullopt;
        std::istringstream ids(Xdo("search --onlyvisible --name '" + name + "'"));
        std::string id;
        if (!(ids >> id)) return std::nullopt;
        std::istringstream where(Xdo("getwindowgeometry --shell " + id));
        Place place{id};
        for (std::string line; std::getline(where, line);) {
            if (line.rfind("X=", 0) == 0) place.x = std::atoi(line.c_str() + 2);
            if (line.rfind("Y=", 0) == 0) place.y = std::atoi(line.c_str() + 2);
        }
        return place;
    }
    std::optional<Place> AwaitWindow(const std::string& name, Ms timeout) const {
        std::optional<Place> found;
        Await([&] { return (found = Find(name)).has_value(); }, timeout);
        return found;
    }
    // No --sync: it waits for the pointer to move, for seconds when it is there already; the
    // server takes the move before the press anyway.
    // Does `act` until `done`, waiting a while after each (long enough on a busy machine for what
    // the click starts to show), up to `timeout`.
    static bool Again(const std::function<bool()>& act, const std::function<bool()>& done, Ms timeout) {
        const auto end = std::chrono::steady_clock::now() + timeout;
        while (std::chrono::steady_clock::now() < end) {
            if (!act()) return false;
            if (Await(done, Ms(4000))) return true;
        }
        return done();
    }
    // Waits for `done` as WaitUntil does, with the events of this thread's window handled
    // meanwhile: its timer takes the moves of the line.
    static bool Await(const std::function<bool()>& done, Ms timeout) {
        const auto end = std::chrono::steady_clock::now() + timeout;
        while (!done()) {
            if (std::chrono::steady_clock::now() >= end) return false;
            if (QCoreApplication::instance()) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
            std::this_thread::sleep_for(Ms(10));
        }
        return true;
    }
    bool Click(const Place& in, int x, int y) const {
        Xdo("mousemove " + std::to_string(in.x + x) + " " + std::to_string(in.y + y) + " click 1");
        return true;
    }
    bool ClickIn(const std::string& name, int x, int y) const {
        const auto place = AwaitWindow(name, Ms(30000));
        return place && Click(*place, x, y);
    }

    std::optional<uint32_t> Pixel(int x, int y) const {
        if (!x_) return std::nullopt;
        const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(x_)).data;
        xcb_get_image_reply_t* r = xcb_get_image_reply(
            x_, xcb_get_image(x_, XCB_IMAGE_FORMAT_Z_PIXMAP, screen->root, int16_t(x), int16_t(y), 1, 1, ~0u), nullptr);
        if (!r) return std::nullopt;
        const uint32_t value = *reinterpret_cast<const uint32_t*>(xcb_get_image_data(r));
        free(r);
        return value;
    }

    std::string dir_, home_, record_, board_device_;
    std::unique_ptr<Child> cable_;
    std::string display_;
    xcb_connection_t* x_ = nullptr;
    std::unique_ptr<Child> xvfb_;
    std::unique_ptr<Child> cgoban_;
    std::optional<Place> board_;
};

}  // namespace qxj::test
