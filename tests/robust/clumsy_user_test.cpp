// A clumsy user on the real window: seeded random presses anywhere, the buttons, the menus, the
// stone pictures, typing and keys, in every state of play, against a far end that plays random
// legal moves and now and then a pass or a stone on an occupied point. Every box and dialog is
// answered after a while, and clicks go on meanwhile. Between events and at the end, the board
// must be what its record says, and every saved file must hold the game.
#include <QTemporaryDir>

#include <array>
#include <climits>
#include <map>

#include "answerer.h"
#include "far_end.h"
#include "sgf_moves.h"
#include "window.h"

namespace {

using namespace qxj;
using namespace qxj::test;

enum Act : int { BoardPoint, Anywhere, Pass, Start, Reset, Port, Colour, Picture, Save, About, Typing, Keys, MenuBrowse, ActCount };
const char* const ActNames[ActCount] = {"board point", "anywhere", "Pass",  "Start",  "Reset",
                                        "port",        "colour",   "picture", "Save", "About",
                                        "typing",      "keys",     "menu browse"};

enum Situation : int { InIdle, InMyTurn, InOpponentTurn, AfterEnd, SituationCount };
const char* const SituationNames[SituationCount] = {"Idle", "MyTurn", "OpponentTurn", "ended"};

// How likely each act is in each situation: games get going and reach their end now and then.
const int Weights[SituationCount][ActCount] = {
    // board anywhere Pass Start Reset port colour picture Save About typing keys menu
    {10, 10, 3, 16, 2, 4, 4, 3, 3, 3, 3, 4, 3},   // Idle
    {40, 8, 12, 2, 1, 2, 2, 2, 2, 2, 2, 4, 2},    // MyTurn
    {10, 8, 4, 2, 1, 2, 2, 2, 2, 2, 2, 4, 2},     // OpponentTurn
    {8, 6, 3, 6, 10, 2, 2, 2, 4, 3, 2, 3, 2},     // ended
};

class ClumsyUser {
public:
    ClumsyUser(Window& window, Answerer& hand, uint32_t seed) : w_(window), hand_(hand), rng_(seed) {}

    int events = 0, heldClicks = 0, menuItems = 0;
    std::array<std::array<int, ActCount>, SituationCount> counts{};
    std::vector<std::string> recent;  // the latest events, for a failure message

    Situation Now() const {
        const GameData& game = w_->Game();
        if (game.GameState == Idle) return InIdle;
        if (game.GameState == MyTurn) return InMyTurn;
        return w_->Timer1->isActive() ? InOpponentTurn : AfterEnd;
    }

    // One event; nothing while a box holds the window (the hand clicks it meanwhile).
    void Step() {
        if (QApplication::activeModalWidget()) return;
        CheckSavedFiles();
        if (auto* popup = QApplication::activePopupWidget()) {
            HandleMenu(popup);
            ++events;
            return;
        }
        const Situation situation = Now();
        const Act act = Choose(situation);
        ++counts[situation][act];
        Note(std::string(SituationNames[situation]) + ": " + ActNames[act]);
        Do(act);
        ++events;
        if (events % 10 == 0 && !QApplication::activeModalWidget() && !QApplication::activePopupWidget()) Check();
    }

    // A click on the window while a box is open: the box holds it, so a free point in MyTurn
    // stays free.
    void ClickHeldWindow() {
        if (Pick(0, 19) != 0) return;
        ++heldClicks;
        const GameData& game = w_->Game();
        const int32_t x = Pick(1, 19), y = Pick(1, 19);
        const bool free = game.GameState == MyTurn && game.Board[x][y] == Empty;
        const int32_t moves = game.MovesPlayed;
        w_.Click(w_.PointPixel(x, y));
        if (free && w_->Game().GameState == MyTurn) {
            EXPECT_EQ(w_->Game().MovesPlayed, moves) << "a click reached the board under a box";
        }
    }

    void Check() {
        if (failed_) return;
        const auto result = Consistent(*w_.form);
        if (!result) {
            failed_ = true;
            std::string trail;
            for (const auto& r : recent) trail += "\n  " + r;
            ADD_FAILURE() << "after event " << events << ": " << result.message() << "\nlatest events:" << trail;
        }
    }

    void CheckSavedFiles() {
        for (; savedChecked_ < hand_.saved.size(); ++savedChecked_) {
            const Answerer::Saved& s = hand_.saved[savedChecked_];
            if (!QFile::exists(s.path)) return;  // the dialog has closed, the write is still to come
            const std::vector<Move> file = SgfMoves(s.path.toStdString());
            // Moves of the same game may arrive between the answer and the write; a Reset or a new
            // game then leaves the answered game in the file.
            const bool prefix = s.atAccept.size() <= file.size() && std::equal(s.atAccept.begin(), s.atAccept.end(), file.begin());
            EXPECT_TRUE(prefix) << s.path.toStdString() << " holds" << Describe(file) << "... for"
                                                << Describe(s.atAccept);
        }
    }

    size_t SavedFilesChecked() const { return savedChecked_; }

private:
    int Pick(int low, int high) { return std::uniform_int_distribution<int>(low, high)(rng_); }

    void Note(std::string text) {
        recent.push_back(std::move(text));
        if (recent.size() > 25) recent.erase(recent.begin());
    }

    Act Choose(Situation situation) {
        // Now and then something not yet done in this situation, so that every state sees every act.
        std::vector<Act> fresh;
        for (int a = 0; a < ActCount; ++a)
            if (counts[situation][a] == 0) fresh.push_back(static_cast<Act>(a));
        if (!fresh.empty() && Pick(0, 9) < 3) return fresh[Pick(0, static_cast<int>(fresh.size()) - 1)];
        int total = 0;
        for (int weight : Weights[situation]) total += weight;
        int roll = Pick(0, total - 1);
        for (int a = 0; a < ActCount; ++a) {
            if (roll < Weights[situation][a]) return static_cast<Act>(a);
            roll -= Weights[situation][a];
        }
        return BoardPoint;
    }

    Qt::MouseButton Button() {
        const int roll = Pick(0, 9);
        return roll < 7 ? Qt::LeftButton : roll < 9 ? Qt::RightButton : Qt::MiddleButton;
    }
    Qt::KeyboardModifiers Modifiers() {
        static const Qt::KeyboardModifiers choices[] = {Qt::NoModifier, Qt::NoModifier, Qt::NoModifier,
                                                        Qt::ShiftModifier, Qt::ControlModifier, Qt::AltModifier};
        return choices[Pick(0, 5)];
    }

    void Do(Act act) {
        TForm1& f = *w_.form;
        switch (act) {
        case BoardPoint:
            w_.Click(w_.PointPixel(Pick(1, 19), Pick(1, 19), Pick(0, 16), Pick(0, 16)), Button(), Modifiers());
            break;
        case Anywhere:
            w_.Click(QPoint(Pick(0, f.width() - 1), Pick(0, f.height() - 1)), Button(), Modifiers());
            break;
        case Pass:
            w_.Click(w_.Centre(f.PassBtn));
            break;
        case Start:
            if (Pick(0, 1)) w_.Click(w_.Centre(f.StartBtn));
            else w_.ChooseItem(f.Start1);
            break;
        case Reset:
            if (Pick(0, 1)) w_.Click(w_.Centre(f.ResetBtn));
            else w_.ChooseItem(f.Reset1);
            break;
        case Port:
            w_.ChooseItem(Pick(0, 9) < 8 ? f.Com11 : f.Com21);
            break;
        case Colour:
            w_.ChooseItem(Pick(0, 1) ? f.Black1 : f.White1);
            break;
        case Picture:
            w_.Click(w_.Centre(Pick(0, 1) ? f.Image1 : f.Image2));
            break;
        case Save:
            w_.ChooseItem(f.SaveS1);
            break;
        case About:
            w_.ChooseItem(f.VersionA1);
            break;
        case Typing: {
            QLineEdit* edit = Pick(0, 1) ? f.BName : f.WName;
            w_.Click(w_.Centre(edit));
            static const char* const texts[] = {"Honinbo", "a]b", "back\\slash", "碁打ち", "", "  ", "x"};
            if (Pick(0, 2) == 0) QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
            if (!QApplication::activeModalWidget() && !QApplication::activePopupWidget() && edit->hasFocus())
                QTest::keyClicks(edit, QString::fromUtf8(texts[Pick(0, 6)]));
            break;
        }
        case Keys: {
            static const std::pair<Qt::Key, Qt::KeyboardModifiers> keys[] = {
                {Qt::Key_Space, {}},     {Qt::Key_Return, {}}, {Qt::Key_Tab, {}},      {Qt::Key_Backtab, Qt::ShiftModifier},
                {Qt::Key_Escape, {}},    {Qt::Key_Left, {}},   {Qt::Key_Down, {}},     {Qt::Key_Backspace, {}},
                {Qt::Key_Q, {}},         {Qt::Key_F1, {}},     {Qt::Key_G, Qt::AltModifier}, {Qt::Key_C, Qt::AltModifier},
                {Qt::Key_P, Qt::AltModifier}, {Qt::Key_H, Qt::AltModifier}, {Qt::Key_F, Qt::AltModifier}};
            const auto& [key, modifiers] = keys[Pick(0, static_cast<int>(std::size(keys)) - 1)];
            QTest::keyClick(f.windowHandle(), key, modifiers);
            break;
        }
        case MenuBrowse: {
            QMenu* menus[] = {f.FileF1, f.ComPortP1, f.Color1, f.Game1, f.HelpH1};
            w_.OpenMenu(menus[Pick(0, 4)]);  // left open: the next event finds it
            break;
        }
        case ActCount:
            break;
        }
    }

    // An open menu: an item (never Exit, which would end the session), Escape, or a click beside it.
    void HandleMenu(QWidget* popup) {
        TForm1& f = *w_.form;
        auto* menu = qobject_cast<QMenu*>(popup);
        const bool ours = menu && (menu == f.FileF1 || menu == f.ComPortP1 || menu == f.Color1 || menu == f.Game1 ||
                                   menu == f.HelpH1);
        if (!ours) {
            Note("closes a popup");
            popup->close();
            return;
        }
        const int roll = Pick(0, 9);
        if (roll < 6) {
            std::vector<QAction*> items;
            for (QAction* a : menu->actions())
                if (!a->isSeparator() && a != f.ExitX1) items.push_back(a);
            QAction* item = items[Pick(0, static_cast<int>(items.size()) - 1)];
            Note("menu item " + item->text().toStdString());
            ++menuItems;
            QTest::mouseClick(menu->windowHandle(), Qt::LeftButton, {}, menu->actionGeometry(item).center());
        } else if (roll < 8) {
            Note("Escape on a menu");
            QTest::keyClick(menu->windowHandle(), Qt::Key_Escape);
        } else {
            Note("click beside a menu");
            const QPoint at = w_.PointPixel(Pick(1, 19), Pick(1, 19));
            if (!menu->geometry().contains(f.mapToGlobal(at))) w_.Click(at);
            else menu->close();
        }
    }

    Window& w_;
    Answerer& hand_;
    std::mt19937 rng_;
    bool failed_ = false;
    size_t savedChecked_ = 0;
};

TEST(ClumsyUser, RandomInputInEveryStateKeepsTheBoardItsRecord) {
    const auto seed = static_cast<uint32_t>(EnvInt("QXJ_CLUMSY_SEED", 7));
    const int events = EnvInt("QXJ_CLUMSY_EVENTS", 2000);
    Ports ports;
    FarEnd end({.seed = seed, .passRate = 0.2, .illegalRate = 0.02, .passFrom = INT_MAX, .maxDelayMs = 60});
    ports.Plug(end);
    QTemporaryDir saves;
    Window window;
    FollowingLink link(window->Link().table, &end);
    Answerer hand({.seed = seed,
                   .maxWaitMs = 100,
                   .cancelRate = 0.4,
                   .failRate = 0.1,
                   .saveDir = saves.path(),
                   .game = &window.game()});
    hand.strict = true;
    Watchdog watchdog(std::chrono::seconds(40));
    ClumsyUser user(window, hand, seed);
    hand.whileWaiting = [&](QWidget*) { user.ClickHeldWindow(); };

    std::mt19937 pace(seed);
    QTimer steps;
    bool exiting = false;
    QObject::connect(&steps, &QTimer::timeout, [&] {
        steps.setInterval(std::uniform_int_distribution<int>(0, 12)(pace));
        if (user.events < events) {
            user.Step();
        } else if (QWidget* popup = QApplication::activePopupWidget(); popup && !exiting) {
            popup->close();  // the last act may have opened a menu
        } else if (!exiting && !QApplication::activeModalWidget()) {
            user.Check();
            exiting = true;
            window.ChooseItem(window->ExitX1);  // ends the event loop
        }
    });
    steps.start(0);
    // Stuck, not slow: a busy machine may take long, but every few seconds an event goes through.
    QTimer stall;
    int seen = -1;
    auto lastProgress = std::chrono::steady_clock::now();
    QObject::connect(&stall, &QTimer::timeout, [&] {
        if (user.events != seen) {
            seen = user.events;
            lastProgress = std::chrono::steady_clock::now();
        } else if (std::chrono::steady_clock::now() - lastProgress > std::chrono::seconds(60)) {
            std::string trail;
            for (const auto& r : user.recent) trail += "\n  " + r;
            ADD_FAILURE() << "no event went through for 60 s after event " << user.events
                          << (exiting ? " (exiting)" : "") << "\nlatest events:" << trail;
            QCoreApplication::exit(99);
        }
    });
    stall.start(1000);
    const auto began = std::chrono::steady_clock::now();
    EXPECT_EQ(QApplication::exec(), 0);
    const auto seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();

    EXPECT_EQ(window->Link().handle, nullptr) << "Exit unloads the library";
    EXPECT_TRUE(Consistent(*window.form));
    // What a repaint puts on screen is the picture the moves left.
    const QImage kept = window->View().Picture().convertToFormat(QImage::Format_RGB32);
    const QRect board(BoardLeft, BoardTop, BoardPixels, BoardPixels);
    EXPECT_EQ(window->Surface()->grab(board).toImage().convertToFormat(QImage::Format_RGB32), kept);
    user.CheckSavedFiles();
    EXPECT_EQ(user.SavedFilesChecked(), hand.saved.size()) << "a saved file is missing";

    std::map<std::string, int> boxes;
    for (const QString& text : hand.Texts()) boxes[text.left(20).toStdString()]++;
    std::printf("Clumsy user, seed %u: %d events in %.0f s, %d clicks on a held window, %d menu items, %d fresh games "
                "at the far end (%.0f s in newgame), %zu files saved, %d save dialogs cancelled, %d saves failed as asked\n",
                seed, user.events, seconds, user.heldClicks, user.menuItems, link.freshGames, link.newgameSeconds, hand.saved.size(),
                hand.cancels, hand.failures);
    std::printf("%-12s", "event");
    for (const char* s : SituationNames) std::printf("%14s", s);
    std::printf("\n");
    for (int a = 0; a < ActCount; ++a) {
        std::printf("%-12s", ActNames[a]);
        for (int s = 0; s < SituationCount; ++s) std::printf("%14d", user.counts[s][a]);
        std::printf("\n");
    }
    for (const auto& [text, count] : boxes) std::printf("box %-22s %d\n", text.c_str(), count);

    for (int s : {InIdle, InMyTurn, InOpponentTurn})
        for (int a = 0; a < ActCount; ++a)
            EXPECT_GT(user.counts[s][a], 0) << ActNames[a] << " never tried in " << SituationNames[s];
}

}  // namespace
