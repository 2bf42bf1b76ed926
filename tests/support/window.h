// The real window for tests, offscreen: built in its run directory as the program starts it,
// input as the window system delivers it, the local player, a watchdog for hangs, and the checks
// that must hold between events.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "board_geometry.h"
#include "board_picture.h"
#include "files.h"
#include "gotest.h"
#include "moves.h"
#include "random_game.h"

namespace qxj::test {

inline const QString RunDir = QStringLiteral(QXJ_RUN_DIR);

// Puts the working directory back as it was when the scope ends.
class CurrentDir {
public:
    CurrentDir() : previous_(QDir::currentPath()) {}
    ~CurrentDir() { QDir::setCurrent(previous_); }
    CurrentDir(const CurrentDir&) = delete;
    CurrentDir& operator=(const CurrentDir&) = delete;

private:
    QString previous_;
};

// The window as the program builds it: `cwd` becomes the working directory (where the tiles are
// read) and `programDir` is where the library is loaded from. Shown unless start-up asked the
// program to end.
inline std::unique_ptr<TForm1> OpenForm(const QString& cwd = RunDir, const QString& programDir = RunDir) {
    QDir::setCurrent(cwd);
    auto form = std::make_unique<TForm1>(programDir.toStdString());
    if (!form->EndRequested()) form->show();
    return form;
}

class Window {
    CurrentDir keep_;  // the working directory goes back once the form has gone

public:
    explicit Window(const QString& cwd = RunDir, const QString& programDir = RunDir) : form(OpenForm(cwd, programDir)) {
        if (form->EndRequested()) return;
        form->activateWindow();
        (void)QTest::qWaitForWindowExposed(form.get());
    }
    ~Window() {
        // The program's end closes the line; a window that goes within the process does not.
        if (form->Link().table.closecom) form->Link().table.closecom();
        form.reset();
    }
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;
    TForm1* operator->() const { return form.get(); }
    GameData& game() const { return form->Game(); }

    // ---- Presses on the widgets themselves ----
    void ChooseColour(int32_t colour) const { (colour == Black ? form->Black1 : form->White1)->trigger(); }
    void Start() const { QTest::mouseClick(form->StartBtn, Qt::LeftButton); }
    void Reset() const { QTest::mouseClick(form->ResetBtn, Qt::LeftButton); }
    void Pass() const { QTest::mouseClick(form->PassBtn, Qt::LeftButton); }
    // A press somewhere on the tile of `p`, anywhere from its first pixel to its last, so that the
    // point comes from PixelToPoint as for a person's press.
    void Press(Point p, std::mt19937& rng) const {
        std::uniform_int_distribution<int> within(0, TileSize - 1);
        const QPoint at(TileLeft(p.x) + within(rng), TileTop(p.y) + within(rng));
        QTest::mouseClick(form->Surface(), Qt::LeftButton, Qt::NoModifier, at);
    }

    // ---- Input through the window system ----
    // A press and release at `at` (window coordinates): it reaches whatever lies there, an open
    // menu first, and nothing while a modal box holds the window.
    void Click(QPoint at, Qt::MouseButton button = Qt::LeftButton, Qt::KeyboardModifiers modifiers = {}) const {
        QTest::mouseClick(form->windowHandle(), button, modifiers, at);
    }
    QPoint At(const QWidget* widget, QPoint inside) const { return widget->mapTo(form.get(), inside); }
    QPoint Centre(const QWidget* widget) const { return At(widget, widget->rect().center()); }
    // A pixel of the tile of point (x, y), (dx, dy) inside the tile.
    QPoint PointPixel(int32_t x, int32_t y, int dx = 8, int dy = 8) const {
        return At(form->Surface(), QPoint(TileLeft(x) + dx, TileTop(y) + dy));
    }
    void ClickPoint(int32_t x, int32_t y) const { Click(PointPixel(x, y)); }
    void OpenMenu(QMenu* menu) const {
        Click(At(form->MainMenu1, form->MainMenu1->actionGeometry(menu->menuAction()).center()));
    }
    // Opens the item's menu from the menu bar and clicks the item, as a person does with the mouse.
    // An item of a submenu: the submenu is opened by a click on its item first.
    void ChooseItem(QAction* item) const {
        auto* menu = qobject_cast<QMenu*>(item->parent());
        auto* outer = qobject_cast<QMenu*>(menu->parent());
        if (outer && !form->MainMenu1->actions().contains(menu->menuAction())) {
            OpenMenu(outer);
            if (!outer->isVisible()) return;
            QTest::mouseClick(outer->windowHandle(), Qt::LeftButton, {}, outer->actionGeometry(menu->menuAction()).center());
            if (!QTest::qWaitFor([&] { return menu->isVisible(); }, 5000)) return;
            QTest::mouseClick(menu->windowHandle(), Qt::LeftButton, {}, menu->actionGeometry(item).center());
            return;
        }
        OpenMenu(menu);
        if (menu->isVisible()) QTest::mouseClick(menu->windowHandle(), Qt::LeftButton, {}, menu->actionGeometry(item).center());
    }

    // True once the game has ended, the timer is off, and more save dialogs than `dialogsBefore`
    // have been answered.
    bool Over(int dialogsAnswered, int dialogsBefore = 0) const {
        return !form->Timer1->isActive() && game().GameState == OpponentTurn && game().MovesPlayed > 0 &&
               dialogsAnswered > dialogsBefore;
    }

    // The first point whose pixels on the window differ from the picture the game and its count
    // call for, as "x,y", or "" when the window shows the game.
    std::string PictureMismatch() const;

    std::unique_ptr<TForm1> form;
};

// The marks of the count the window shows, or none.
inline std::optional<MarkMap> ShownMarks(const TForm1& form) {
    const FinalCount* count = form.ShownCount();
    if (!count) return std::nullopt;
    return CountMarks(form.Game(), count->dead, count->count.owner, count->unsettled);
}

inline std::string Window::PictureMismatch() const {
    const QImage shown = form->Surface()->grab(QRect(BoardLeft, BoardTop, BoardPixels, BoardPixels)).toImage();
    const auto marks = ShownMarks(*form);
    return FirstDifference(shown, ExpectedPicture(game(), [&](Tile t) { return *form->View().BoardImages[static_cast<int>(t)]; }),
                           marks ? &*marks : nullptr);
}

// ---- The local player ----

// Plays the local side through the window: whenever a tick leaves it to move (and no box is
// open), a click on a random legal point; from `passFrom` moves on, the Pass button.
class LocalPlayer {
public:
    LocalPlayer(Window& window, uint32_t seed, int passFrom = INT_MAX)
        : w_(window), rng_(seed), passFrom_(passFrom) {
        // Connected after the window's own handler: runs once the tick has applied the far end's move.
        QObject::connect(window->Timer1, &QTimer::timeout, &context_, [this] { Move(); });
    }

    bool enabled = true;
    int pauseAt = INT_MAX;  // leaves the move to the test once the game has this many moves
    std::function<void(int32_t movesPlayed)> beforeMove;

    void Move() {
        GameData& game = w_.game();
        if (!enabled || game.MovesPlayed >= pauseAt || game.GameState != MyTurn || QApplication::activeModalWidget())
            return;
        if (beforeMove) beforeMove(game.MovesPlayed);
        const int32_t before = game.MovesPlayed;
        const auto point = game.MovesPlayed >= passFrom_ ? std::nullopt : RandomLegalPoint(game, rng_);
        if (point) w_.ClickPoint(point->x, point->y);
        else w_.Click(w_.Centre(w_->PassBtn));
        EXPECT_EQ(w_.game().MovesPlayed, before + 1) << "the click did not play";
    }

private:
    Window& w_;
    std::mt19937 rng_;
    int passFrom_;
    QObject context_;
};

// ---- What must hold between events ----

// Every cell is 0, 1 or 2; the record replayed through the rules from the history's setup, each
// move with its colour, gives the same record, history, board, prisoners and move count; and the board picture the view keeps shows every
// point's tile, the latest stone with its marker.
inline ::testing::AssertionResult Consistent(TForm1& form) {
    const GameData& game = form.Game();
    for (int32_t x = 0; x <= BoardSize; ++x)
        for (int32_t y = 0; y <= BoardSize; ++y)
            if (game.Board[x][y] < Empty || game.Board[x][y] > White)
                return ::testing::AssertionFailure() << "cell " << x << "," << y << " holds " << game.Board[x][y];
    GameData replay;
    BeginGame(replay, HistoryOf(game));
    NullObserver none;
    const std::vector<Move> moves = RecordMoves(game);
    for (size_t i = 0; i < moves.size(); ++i) {
        if (!PlayMove(replay, none, moves[i].point.x, moves[i].point.y, moves[i].colour))
            return ::testing::AssertionFailure() << "move " << i + 1 << " of the record is refused on replay:"
                                                 << Describe(moves, i);
    }
    if (replay.RecordLength != game.RecordLength ||
        !std::equal(game.MoveRecord.begin(), game.MoveRecord.begin() + game.RecordLength + 1, replay.MoveRecord.begin()))
        return ::testing::AssertionFailure() << "the replayed record differs from the record";
    for (int32_t x = 1; x <= BoardSize; ++x)
        for (int32_t y = 1; y <= BoardSize; ++y)
            if (replay.Board[x][y] != game.Board[x][y])
                return ::testing::AssertionFailure() << "point " << x << "," << y << " holds " << game.Board[x][y]
                                                     << ", the record gives " << replay.Board[x][y];
    if (HistoryOf(replay) != HistoryOf(game)) return ::testing::AssertionFailure() << "the replayed history differs";
    if (replay.Hama != game.Hama || replay.MovesPlayed != game.MovesPlayed)
        return ::testing::AssertionFailure() << "prisoners " << game.Hama[1] << "/" << game.Hama[2] << " after "
                                             << game.MovesPlayed << " moves; the record gives " << replay.Hama[1]
                                             << "/" << replay.Hama[2] << " after " << replay.MovesPlayed;
    const auto marks = ShownMarks(form);
    const std::string wrong = FirstDifference(
        form.View().Picture(), ExpectedPicture(game, [&](Tile t) { return *form.View().BoardImages[static_cast<int>(t)]; }),
        marks ? &*marks : nullptr);
    if (!wrong.empty()) return ::testing::AssertionFailure() << "the board shows the wrong tile at " << wrong;
    return ::testing::AssertionSuccess();
}

// ---- Hangs and memory ----

// Ends the process with a message when the window's thread stops turning for `limit`: a hang
// would otherwise show only as the test run's time-out.
class Watchdog {
public:
    explicit Watchdog(std::chrono::seconds limit) {
        Beat();
        QObject::connect(&timer_, &QTimer::timeout, [this] { Beat(); });
        timer_.start(100);
        thread_ = std::thread([this, limit] {
            while (!stop_) {
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
                if (Now() - beat_.load() > std::chrono::milliseconds(limit).count()) {
                    std::fprintf(stderr, "The window's thread has not run for %lld s: it hangs.\n",
                                 static_cast<long long>(limit.count()));
                    std::abort();
                }
            }
        });
    }
    ~Watchdog() {
        stop_ = true;
        thread_.join();
    }
    Watchdog(const Watchdog&) = delete;
    Watchdog& operator=(const Watchdog&) = delete;

private:
    static int64_t Now() {
        return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
            .count();
    }
    void Beat() { beat_ = Now(); }

    QTimer timer_;
    std::atomic<int64_t> beat_{0};
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

// The process's resident memory in bytes.
inline int64_t ResidentBytes() {
    std::ifstream statm("/proc/self/statm");
    int64_t size = 0, resident = 0;
    statm >> size >> resident;
    return resident * sysconf(_SC_PAGESIZE);
}

}  // namespace qxj::test
