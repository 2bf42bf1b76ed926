// Real parts for whole matches: GNU Go behind the cable that ./run lays, the real window in its run
// directory, a person who answers its boxes and save dialog, mouse presses on the board, a player
// that looks for captures, and the window's picture checked against the game.
#pragma once

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <sys/stat.h>

#include <array>
#include <deque>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "board_geometry.h"
#include "game.h"
#include "gotest.h"
#include "line_harness.h"

namespace qxj::e2e {

using Point = std::pair<int32_t, int32_t>;
inline const QString RunDir = QStringLiteral(QXJ_RUN_DIR);
inline const std::string ScriptsDir = QXJ_SCRIPTS_DIR;

// GNU Go at `level` behind the cable of scripts/opponent.sh at `dir`/com1, named to the library as
// COM1; a fresh GNU Go for every game the board opens. With `engine`, that GTP engine through the
// bridge gtp2gmp instead, as ./run --engine lays it. What the far end says goes to `dir`/gnugo.log.
class Opponent {
public:
    explicit Opponent(const std::string& dir, const std::string& level = "1", const std::string& engine = "")
        : link_(dir + "/com1"),
          log_(dir + "/gnugo.log"),
          process_(Arguments(level, engine), -1, dir + "/opponent.err") {
        setenv("QXJCOM_COM1", link_.c_str(), 1);
    }
    // Stopped as ./run stops it, so that it tidies up; the group is killed after that regardless.
    ~Opponent() {
        process_.Signal(SIGTERM);
        process_.WaitExit(test::Ms(10000));
    }
    Opponent(const Opponent&) = delete;
    Opponent& operator=(const Opponent&) = delete;

    // True once a cable other than `old` waits at the link.
    bool Ready(std::optional<timespec> old = std::nullopt) const {
        return test::WaitUntil(
            [&] {
                const auto now = Cable();
                return now && (!old || now->tv_sec != old->tv_sec || now->tv_nsec != old->tv_nsec);
            },
            test::Ms(20000));
    }
    // When the cable at the link was laid (a new one is a new link), or nothing when there is none.
    std::optional<timespec> Cable() const {
        struct stat st {};
        if (lstat(link_.c_str(), &st) != 0) return std::nullopt;
        return st.st_mtim;
    }
    // What GNU Go said, for failure messages.
    std::string Log() const { return test::ReadFile(log_); }

private:
    std::vector<std::string> Arguments(const std::string& level, const std::string& engine) const {
        if (engine.empty()) return {ScriptsDir + "/opponent.sh", "--level", level, "--log", log_, link_};
        return {ScriptsDir + "/opponent.sh", "--engine",     engine, "--bridge", RunDir.toStdString() + "/gtp2gmp",
                "--log",                     log_,           link_};
    }

    std::string link_, log_;
    test::Child process_;
};

// Answers every message box with OK and each showing of the save dialog with the next file name
// (an empty name cancels), clicking into the name field first as a person would.
class Person {
public:
    Person() {
        QObject::connect(&timer_, &QTimer::timeout, [this] { Look(); });
        timer_.start(10);
    }
    std::deque<QString> fileNames;
    QStringList boxTexts;
    int dialogsAnswered = 0;

private:
    void Look() {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (!w->isVisible()) continue;
            if (auto* box = qobject_cast<QMessageBox*>(w)) {
                boxTexts << box->text();
                box->button(QMessageBox::Ok)->click();
            } else if (auto* dialog = qobject_cast<QFileDialog*>(w)) {
                auto* field = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
                if (!dialog->isActiveWindow()) {
                    dialog->activateWindow();
                    continue;
                }
                field->setFocus(Qt::MouseFocusReason);
                if (!field->hasFocus()) continue;
                const QString name = fileNames.empty() ? QString() : fileNames.front();
                if (!fileNames.empty()) fileNames.pop_front();
                ++dialogsAnswered;
                if (name.isEmpty()) {
                    dialog->reject();
                } else {
                    field->setText(name);
                    static_cast<QDialog*>(dialog)->accept();
                }
            }
        }
    }
    QTimer timer_;
};

// The real window built in its run directory, as the program starts it: the library from the
// program's directory, the tiles from the working directory.
class Board {
public:
    Board() : previousDir_(QDir::currentPath()) {
        QDir::setCurrent(RunDir);
        form_ = std::make_unique<TForm1>(RunDir.toStdString());
        if (!form_->EndRequested()) form_->show();
    }
    ~Board() {
        // The program's end closes the line; a window that goes within the process does not.
        if (form_->Link().table.closecom) form_->Link().table.closecom();
        form_.reset();
        QDir::setCurrent(previousDir_);
    }
    Board(const Board&) = delete;
    Board& operator=(const Board&) = delete;

    TForm1& form() { return *form_; }
    const GameData& game() { return form_->Game(); }

    void ChooseColour(int32_t colour) { (colour == Black ? form_->Black1 : form_->White1)->trigger(); }
    void Start() { QTest::mouseClick(form_->StartBtn, Qt::LeftButton); }
    void Reset() { QTest::mouseClick(form_->ResetBtn, Qt::LeftButton); }
    void Pass() { QTest::mouseClick(form_->PassBtn, Qt::LeftButton); }
    // A press somewhere on the tile of (x, y), anywhere from its first pixel to its last, so that
    // the point comes from PixelToPoint as for a person's press.
    void Press(Point p, std::mt19937& rng) {
        std::uniform_int_distribution<int> within(0, TileSize - 1);
        const QPoint at(TileLeft(p.first) + within(rng), TileTop(p.second) + within(rng));
        QTest::mouseClick(form_->Surface(), Qt::LeftButton, Qt::NoModifier, at);
    }

    // True once the game has ended, the timer is off, and the end's save dialog has been answered.
    bool Over(const Person& person, int dialogsBefore) {
        return !form_->Timer1->isActive() && game().GameState == OpponentTurn && game().MovesPlayed > 0 &&
               person.dialogsAnswered > dialogsBefore;
    }

    // The first point whose pixels on the window differ from the tile the game calls for (the
    // marker on the latest recorded stone), as "x,y", or "" when the window shows the game.
    std::string PictureMismatch() {
        const QImage shown = form_->Surface()->grab().toImage().convertToFormat(QImage::Format_RGB32);
        const GameData& g = game();
        Point last{0, 0};
        if (g.RecordLength > 2) last = {g.MoveRecord[g.RecordLength - 2], g.MoveRecord[g.RecordLength - 1]};
        for (int32_t x = 1; x <= BoardSize; ++x)
            for (int32_t y = 1; y <= BoardSize; ++y) {
                const Tile tile = Point{x, y} == last ? MarkerTile(g.Board[x][y]) : PointTile(g.Board[x][y], x, y);
                const QImage expected =
                    form_->View().BoardImages[static_cast<int>(tile)]->convertToFormat(QImage::Format_RGB32);
                if (shown.copy(TileLeft(x), TileTop(y), TileSize, TileSize) != expected)
                    return std::to_string(x) + "," + std::to_string(y);
            }
        return "";
    }

private:
    QString previousDir_;
    std::unique_ptr<TForm1> form_;
};

// Liberties of the group at (x, y).
inline int Liberties(const GameData& g, int32_t x, int32_t y) {
    const int32_t colour = g.Board[x][y];
    std::array<std::array<bool, BoardSize + 2>, BoardSize + 2> seen{};
    std::vector<Point> todo{{x, y}};
    seen[x][y] = true;
    int liberties = 0;
    while (!todo.empty()) {
        const auto [px, py] = todo.back();
        todo.pop_back();
        for (const auto& d : Directions) {
            const int32_t nx = px + d[0], ny = py + d[1];
            if (nx < 1 || nx > BoardSize || ny < 1 || ny > BoardSize || seen[nx][ny]) continue;
            if (g.Board[nx][ny] == Empty) {
                seen[nx][ny] = true;
                ++liberties;
            } else if (g.Board[nx][ny] == colour) {
                seen[nx][ny] = true;
                todo.emplace_back(nx, ny);
            }
        }
    }
    return liberties;
}

// A fighting player: it takes stones when it can, else puts stones in atari, else plays next to
// the other side's stones; it avoids putting its own stones in atari. Passes when nothing is legal.
inline Point ChooseMove(const GameData& game, int32_t colour, std::mt19937& rng) {
    NullObserver none;
    Point best{0, 0};
    long bestScore = -1'000'000;
    for (int32_t x = 1; x <= BoardSize; ++x)
        for (int32_t y = 1; y <= BoardSize; ++y) {
            if (game.Board[x][y] != Empty) continue;
            GameData after = game;
            if (!PlayMove(after, none, x, y, colour)) continue;
            long score = 1000L * (after.Hama[3 - colour] - game.Hama[3 - colour]);
            if (score == 0 && Liberties(after, x, y) == 1) score -= 500;
            for (const auto& d : Directions) {
                const int32_t nx = x + d[0], ny = y + d[1];
                if (nx < 1 || nx > BoardSize || ny < 1 || ny > BoardSize || after.Board[nx][ny] != 3 - colour)
                    continue;
                score += Liberties(after, nx, ny) == 1 ? 100 : 10;
            }
            score += static_cast<long>(rng() % 10);
            if (score > bestScore) bestScore = score, best = {x, y};
        }
    return best;
}

}  // namespace qxj::e2e
