// The real window for robustness tests: input as the window system delivers it, a hand that
// answers every box and dialog, a link that the far end follows, a watchdog for hangs, and the
// checks that must hold between events.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>
#include <QTimer>
#include <unistd.h>

#include <atomic>
#include <chrono>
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

#include "far_end.h"
#include "gotest.h"

namespace qxj::robust {

inline const QString RunDir = QStringLiteral(QXJ_RUN_DIR);

inline int EnvInt(const char* name, int otherwise) {
    const char* text = std::getenv(name);
    return text && *text ? std::atoi(text) : otherwise;
}

// ---- The window, shown offscreen, with its tiles and library from the run directory ----

class Window {
public:
    Window() : previous_(QDir::currentPath()) {
        QDir::setCurrent(RunDir);
        form = std::make_unique<TForm1>(RunDir.toStdString());
        form->show();
        form->activateWindow();
        (void)QTest::qWaitForWindowExposed(form.get());
    }
    ~Window() {
        // The library outlives the window in this process, as it would not outlive the program.
        if (form->Link().table.closecom) form->Link().table.closecom();
        form.reset();
        QDir::setCurrent(previous_);
    }
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;
    TForm1* operator->() const { return form.get(); }

    // A press and release at `at` (window coordinates) through the window system: it reaches
    // whatever lies there, an open menu first, and nothing while a modal box holds the window.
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
    void ChooseItem(QAction* item) const {
        auto* menu = qobject_cast<QMenu*>(item->parent());
        OpenMenu(menu);
        if (menu->isVisible()) QTest::mouseClick(menu->windowHandle(), Qt::LeftButton, {}, menu->actionGeometry(item).center());
    }

    std::unique_ptr<TForm1> form;

private:
    QString previous_;
};

// ---- The link, followed by the far end ----

// The real library with a pass-through in front that has the far end start a fresh game whenever
// the board starts one (after Reset, a failed Start, or another colour), as the person at the
// other board does when asked. Every call goes on to the library unchanged.
class FollowingLink {
public:
    FollowingLink(TForm1& form, FarEnd* end) : form_(form), end_(end), real_(form.Link().table) {
        current() = this;
        form.Link().table = {Initcom, Newgame, Sendxy, Receivexy, Closecom};
    }
    ~FollowingLink() {
        if (form_.Link().table.initcom == Initcom) form_.Link().table = real_;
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

    TForm1& form_;
    FarEnd* end_;
    const LinkTable real_;
    int32_t openPort_ = 0, colour_ = 0;
    bool fresh_ = true;
};

inline void PrintTo(const PlayedMove& m, std::ostream* out) {
    *out << (m.colour == Black ? "B" : m.colour == White ? "W" : "?") << m.x << "," << m.y;
}

// ---- The local player ----

// A random legal stone for the side to move in `game`, or nothing when none is left.
inline std::optional<std::pair<int32_t, int32_t>> RandomLegalPoint(const GameData& game, std::mt19937& rng) {
    GameData trial = game;
    const auto point = test::PlayRandomMove(trial, rng, game.MyColor);
    if (point == std::pair<int32_t, int32_t>{0, 0}) return std::nullopt;
    return point;
}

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
        GameData& game = w_->Game();
        if (!enabled || game.MovesPlayed >= pauseAt || game.GameState != MyTurn || QApplication::activeModalWidget())
            return;
        if (beforeMove) beforeMove(game.MovesPlayed);
        const int32_t before = game.MovesPlayed;
        const auto point = game.MovesPlayed >= passFrom_ ? std::nullopt : RandomLegalPoint(game, rng_);
        if (point) w_.ClickPoint(point->first, point->second);
        else w_.Click(w_.Centre(w_->PassBtn));
        EXPECT_EQ(w_->Game().MovesPlayed, before + 1) << "the click did not play";
    }

private:
    Window& w_;
    std::mt19937 rng_;
    int passFrom_;
    QObject context_;
};

// ---- The record ----

// The moves and passes of the record in order, the colour of each from the parity of its end marker.
inline std::vector<PlayedMove> RecordMoves(const GameData& game) {
    std::vector<PlayedMove> moves;
    for (int32_t k = 3; k <= game.RecordLength; ++k)
        if (game.MoveRecord[k] == -1)
            moves.push_back({game.MoveRecord[k - 2], game.MoveRecord[k - 1], k % 2 == 1 ? Black : White});
    return moves;
}

// A file's bytes; empty when it cannot be read.
inline QByteArray ReadFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The moves of an SGF file as our writer writes them; "tt" is a pass.
inline std::vector<PlayedMove> SgfFileMoves(const QString& path) {
    QFile file(path);
    std::vector<PlayedMove> moves;
    if (!file.open(QIODevice::ReadOnly)) return moves;
    static const QRegularExpression move(QStringLiteral(R"(;([BW])\[([a-t])([a-t])\])"));
    const QString text = QString::fromUtf8(file.readAll());
    for (auto it = move.globalMatch(text); it.hasNext();) {
        const auto m = it.next();
        const int32_t x = m.captured(2)[0].unicode() - 'a' + 1, y = m.captured(3)[0].unicode() - 'a' + 1;
        const int32_t colour = m.captured(1) == QLatin1String("B") ? Black : White;
        moves.push_back(x == 20 ? PlayedMove{0, 0, colour} : PlayedMove{x, y, colour});
    }
    return moves;
}

inline std::string Describe(const std::vector<PlayedMove>& moves, size_t from = 0) {
    std::string text;
    for (size_t i = from; i < moves.size() && i < from + 8; ++i)
        text += (moves[i].colour == Black ? " B" : " W") + std::to_string(moves[i].x) + "," + std::to_string(moves[i].y);
    return text;
}

// ---- What must hold between events ----

// Every cell is 0, 1 or 2; the record replayed through the rules, colours by parity, gives the
// same record, board, prisoners and move count; and the board picture the view keeps shows every
// point's tile, the latest stone with its marker.
inline ::testing::AssertionResult Consistent(TForm1& form) {
    const GameData& game = form.Game();
    for (int32_t x = 0; x <= BoardSize; ++x)
        for (int32_t y = 0; y <= BoardSize; ++y)
            if (game.Board[x][y] < Empty || game.Board[x][y] > White)
                return ::testing::AssertionFailure() << "cell " << x << "," << y << " holds " << game.Board[x][y];
    GameData replay;
    ResetGame(replay);
    NullObserver none;
    const std::vector<PlayedMove> moves = RecordMoves(game);
    for (size_t i = 0; i < moves.size(); ++i) {
        if (!PlayMove(replay, none, moves[i].x, moves[i].y, moves[i].colour))
            return ::testing::AssertionFailure() << "move " << i + 1 << " of the record is refused on replay:"
                                                 << Describe(moves, i);
        ++replay.MovesPlayed;
    }
    if (replay.RecordLength != game.RecordLength ||
        !std::equal(game.MoveRecord.begin(), game.MoveRecord.begin() + game.RecordLength + 1, replay.MoveRecord.begin()))
        return ::testing::AssertionFailure() << "the replayed record differs from the record";
    for (int32_t x = 1; x <= BoardSize; ++x)
        for (int32_t y = 1; y <= BoardSize; ++y)
            if (replay.Board[x][y] != game.Board[x][y])
                return ::testing::AssertionFailure() << "point " << x << "," << y << " holds " << game.Board[x][y]
                                                     << ", the record gives " << replay.Board[x][y];
    if (replay.Hama != game.Hama || replay.MovesPlayed != game.MovesPlayed)
        return ::testing::AssertionFailure() << "prisoners " << game.Hama[1] << "/" << game.Hama[2] << " after "
                                             << game.MovesPlayed << " moves; the record gives " << replay.Hama[1]
                                             << "/" << replay.Hama[2] << " after " << replay.MovesPlayed;

    std::array<QImage, TileCount> tiles;
    for (int32_t i = 0; i < TileCount; ++i) tiles[i] = form.View().BoardImages[i]->convertToFormat(QImage::Format_RGB32);
    const QImage& picture = form.View().Picture();
    const bool marked = game.RecordLength >= 3 && game.MovesPlayed > 0;
    const int32_t lastX = marked ? game.MoveRecord[game.RecordLength - 2] : 0;
    const int32_t lastY = marked ? game.MoveRecord[game.RecordLength - 1] : 0;
    for (int32_t x = 1; x <= BoardSize; ++x)
        for (int32_t y = 1; y <= BoardSize; ++y) {
            const int32_t cell = game.Board[x][y];
            const Tile tile = x == lastX && y == lastY ? MarkerTile(cell) : PointTile(cell, x, y);
            const QImage shown = picture.copy((x - 1) * TileSize, (y - 1) * TileSize, TileSize, TileSize)
                                     .convertToFormat(QImage::Format_RGB32);
            if (shown != tiles[static_cast<int32_t>(tile)])
                return ::testing::AssertionFailure() << "the board shows the wrong tile at " << x << "," << y
                                                     << " (cell " << cell << ")";
        }
    return ::testing::AssertionSuccess();
}

// ---- Boxes and dialogs ----

// Answers every modal box and dialog that opens, after a random wait during which the window's
// timer goes on: message boxes with OK, the save dialog with a file name or Cancel. Closes menus
// that stay open.
class Hand {
public:
    struct Options {
        uint32_t seed = 1;
        int maxWaitMs = 0;
        double cancelRate = 0.0;  // of save dialogs
        double failRate = 0.0;    // of save dialogs: a folder that does not exist
        QString saveDir;
    };
    struct Saved {
        QString path;
        std::vector<PlayedMove> atAccept;  // the record when the dialog was answered
    };

    Hand(TForm1& form, Options options) : form_(form), options_(std::move(options)), rng_(options_.seed) {
        QObject::connect(&timer_, &QTimer::timeout, [this] { Tick(); });
        timer_.start(10);
    }

    QStringList texts;         // every message box, in order
    std::vector<Saved> saved;  // every file the save dialog was told to write
    int cancels = 0, failures = 0, popupsClosed = 0;
    std::function<void(QWidget* modal)> whileWaiting;  // runs on each tick before the answer

private:
    void Tick() {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal) {
            open_ = nullptr;
            if (QApplication::activePopupWidget()) {
                if (++popupTicks_ > 50) {
                    QApplication::activePopupWidget()->close();
                    ++popupsClosed;
                }
            } else {
                popupTicks_ = 0;
            }
            return;
        }
        if (modal != open_) {
            open_ = modal;
            answerAt_ = std::chrono::steady_clock::now() +
                        std::chrono::milliseconds(std::uniform_int_distribution<int>(0, options_.maxWaitMs)(rng_));
        }
        if (std::chrono::steady_clock::now() < answerAt_) {
            if (whileWaiting) whileWaiting(modal);
            return;
        }
        if (auto* box = qobject_cast<QMessageBox*>(modal)) {
            texts << box->text();
            if (QAbstractButton* ok = box->button(QMessageBox::Ok)) ok->click();
            else box->reject();
        } else if (auto* dialog = qobject_cast<QFileDialog*>(modal)) {
            AnswerSave(dialog);
        } else {
            ADD_FAILURE() << "an unexpected modal window: " << modal->metaObject()->className();
            modal->close();
        }
    }

    void AnswerSave(QFileDialog* dialog) {
        // A person clicks into the name field before typing: the field has the focus.
        auto* edit = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        if (!dialog->isActiveWindow()) {
            dialog->activateWindow();
            return;
        }
        edit->setFocus(Qt::MouseFocusReason);
        if (!edit->hasFocus()) return;
        std::uniform_real_distribution<double> unit(0.0, 1.0);
        const double roll = unit(rng_);
        if (roll < options_.cancelRate) {
            ++cancels;
            dialog->reject();
            return;
        }
        QString path = QStringLiteral("%1/game-%2.sgf").arg(options_.saveDir).arg(saved.size() + failures);
        if (roll < options_.cancelRate + options_.failRate) {
            ++failures;
            path = QStringLiteral("/nonexistent-qxj-folder/game.sgf");
        } else {
            saved.push_back({path, RecordMoves(form_.Game())});
        }
        edit->setText(path);
        static_cast<QDialog*>(dialog)->accept();  // as the Save button does
    }

    TForm1& form_;
    Options options_;
    std::mt19937 rng_;
    QTimer timer_;
    QWidget* open_ = nullptr;
    std::chrono::steady_clock::time_point answerAt_;
    int popupTicks_ = 0;
};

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

}  // namespace qxj::robust
