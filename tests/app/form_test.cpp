// The real window, offscreen: its controls as the form describes them, start-up with and without
// the tile images and the library, the menus and the lock on the settings, and the commands.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileDialog>
#include <QFontInfo>
#include <QGroupBox>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QMouseEvent>
#include <QProcess>
#include <QPushButton>
#include <QScreen>
#include <QTemporaryDir>
#include <QTimer>
#include <QWindow>

#include <memory>
#include <deque>
#include <optional>
#include <thread>
#include <string>
#include <vector>

#include "answerer.h"
#include "files.h"
#include "gotest.h"
#include "time_text.h"
#include "window.h"

namespace {

using qxj::test::RunDir;

// ---- A link that writes down what it is asked ----

std::vector<std::string> linkCalls;
int32_t RecInitcom(int32_t port) {
    linkCalls.push_back("initcom " + std::to_string(port));
    return QXJCOM_DONE;
}
int32_t RecNewgame(int32_t colour) {
    linkCalls.push_back("newgame " + std::to_string(colour));
    return QXJCOM_DONE;
}
int32_t RecSendxy(int32_t x, int32_t y) {
    linkCalls.push_back("sendxy " + std::to_string(x) + "," + std::to_string(y));
    return QXJCOM_DONE;
}
int32_t RecReceivexy(int32_t*, int32_t*) { return QXJCOM_NO_MOVE; }
int32_t RecClosecom() {
    linkCalls.push_back("closecom");
    return QXJCOM_DONE;
}
const qxj::LinkTable RecordingLink{RecInitcom, RecNewgame, RecSendxy, RecReceivexy, RecClosecom};

// ---- The window in a chosen working directory ----

class FormTest : public ::testing::Test {
protected:
    // The tests here answer the save dialog themselves.
    void SetUp() override { boxes.leaveDialogs = true; }
    void TearDown() override {
        form.reset();
        QDir::setCurrent(previousDir_);
    }

    // Builds the window with `cwd` as the working directory (where the tiles are read) and
    // `programDir` as the library's directory.
    void Open(const QString& cwd = RunDir, const QString& programDir = RunDir) {
        ASSERT_TRUE(QDir(cwd).exists());
        form = qxj::test::OpenForm(cwd, programDir);
    }

    // A working directory holding every tile except `missing`.
    QString TilesWithout(const std::vector<QString>& missing) {
        for (const char* file : qxj::TileFiles)
            if (std::find(missing.begin(), missing.end(), QString::fromLatin1(file)) == missing.end()) {
                EXPECT_TRUE(QFile::copy(RunDir + "/" + file, tiles_.filePath(QString::fromLatin1(file))));
            }
        return tiles_.path();
    }

    QPoint ClientPos(QWidget* widget) const { return widget->mapTo(form.get(), QPoint(0, 0)) - form->Surface()->pos(); }

    QString previousDir_ = QDir::currentPath();
    QTemporaryDir tiles_;
    qxj::test::Answerer boxes;  // message boxes answered with OK as soon as they open, unless held
    std::unique_ptr<TForm1> form;
};

// ---- The form ----

enum class Face { Gothic, Times, Terminal };

QString Installed(Face face) {
    return face == Face::Gothic ? QStringLiteral("IPAPGothic")
           : face == Face::Times ? QStringLiteral("Liberation Serif")
                                 : QStringLiteral("DejaVu Sans Mono");
}

struct Control {
    const char* name;  // "" for the label without a name
    const char* kind;
    const char* parent;  // "Form1" for the window's client area
    QRect place;         // labels size themselves to their caption: only the corner is fixed
    QString caption;
    Face face;
    int pixels;
    std::optional<QColor> background;  // none: the parent's shows through
};

TEST_F(FormTest, EveryControlAsTheFormDescribesIt) {
    Open();
    ASSERT_TRUE(boxes.seen.empty());
    const QColor blue(0, 0, 255), lime(0, 255, 0), yellow(255, 255, 0);
    const QString zero = qxj::TimeText(0.0);
    const std::vector<Control> controls = {
        {"Moves", "QLabel", "Form1", {26, 78, 0, 0}, "Turn", Face::Times, 19, {}},
        {"Label3", "QLabel", "Form1", {26, 19, 0, 0}, "QXJ", Face::Times, 21, {}},
        {"GroupBox1", "QGroupBox", "Form1", {26, 115, 144, 91}, "BLACK", Face::Times, 15, lime},
        {"BlackPosition", "QLabel", "GroupBox1", {20, 20, 0, 0}, "X,Y=", Face::Times, 15, {}},
        {"BlackHama", "QLabel", "GroupBox1", {20, 46, 0, 0}, "Hama=0", Face::Times, 15, {}},
        {"BlackTime", "QLabel", "GroupBox1", {20, 72, 0, 0}, zero, Face::Times, 15, {}},
        {"GroupBox2", "QGroupBox", "Form1", {26, 235, 144, 91}, "WHITE", Face::Times, 15, lime},
        {"", "QLabel", "GroupBox2", {20, 20, 0, 0}, "", Face::Times, 15, {}},
        {"WhitePosition", "QLabel", "GroupBox2", {20, 20, 0, 0}, "X,Y=", Face::Times, 15, {}},
        {"WhiteHama", "QLabel", "GroupBox2", {20, 46, 0, 0}, "Hama=0", Face::Times, 15, {}},
        {"WhiteTime", "QLabel", "GroupBox2", {20, 72, 0, 0}, zero, Face::Times, 15, {}},
        {"PassBtn", "QPushButton", "Form1", {160, 360, 50, 25}, "Pass", Face::Terminal, 15, {}},
        {"Panel1", "QFrame", "Form1", {184, 3, 417, 58}, "", Face::Gothic, 13, yellow},
        {"Label1", "QLabel", "Panel1", {130, 12, 0, 0}, "Name", Face::Terminal, 15, {}},
        {"Label2", "QLabel", "Panel1", {130, 34, 0, 0}, "Name", Face::Terminal, 15, {}},
        {"Image1", "ClickableImage", "Panel1", {88, 9, 17, 17}, "", Face::Gothic, 13, {}},
        {"Image2", "ClickableImage", "Panel1", {88, 33, 17, 17}, "", Face::Gothic, 13, {}},
        {"MyBlack", "QLabel", "Panel1", {6, 12, 0, 0}, "MyColor is", Face::Terminal, 13, {}},
        {"MyWhite", "QLabel", "Panel1", {5, 33, 0, 0}, "", Face::Terminal, 13, {}},
        {"WName", "QLineEdit", "Panel1", {184, 29, 209, 21}, "WName", Face::Gothic, 13, {}},
        {"BName", "QLineEdit", "Panel1", {184, 5, 209, 21}, "BName", Face::Gothic, 13, {}},
        {"StatusBar1", "PanelStatusBar", "Form1", {0, 419, 632, 15}, "", Face::Gothic, 13, {}},
        {"StartBtn", "QPushButton", "Form1", {96, 360, 50, 25}, "Start", Face::Terminal, 13, {}},
        {"ResetBtn", "QPushButton", "Form1", {34, 360, 50, 25}, "Reset", Face::Terminal, 13, {}},
    };
    const QImage shown = form->grab().toImage();
    auto background = [&](QWidget* w, QPoint inside) { return QColor(shown.pixel(w->mapTo(form.get(), inside))); };

    std::vector<QString> surfaceOrder;
    for (const Control& c : controls) {
        SCOPED_TRACE(c.name);
        QWidget* w = nullptr;
        if (*c.name) {
            w = form->findChild<QWidget*>(QString::fromLatin1(c.name));
        } else {
            for (auto* label : form->GroupBox2->findChildren<QLabel*>(Qt::FindDirectChildrenOnly))
                if (label->objectName().isEmpty()) w = label;
        }
        ASSERT_NE(w, nullptr);
        EXPECT_STREQ(w->metaObject()->className(), c.kind);
        const QString parent = QString::fromLatin1(c.parent);
        if (parent == "Form1") {
            EXPECT_EQ(ClientPos(w), c.place.topLeft());
            if (w->parentWidget() == form->Surface()) surfaceOrder.push_back(w->objectName());
        } else {
            EXPECT_EQ(w->parentWidget()->objectName(), parent);
            EXPECT_EQ(w->pos(), c.place.topLeft());
        }
        if (auto* label = qobject_cast<QLabel*>(w); label && !qobject_cast<ClickableImage*>(w)) {
            EXPECT_EQ(label->text(), c.caption);
            EXPECT_EQ(label->size(), label->sizeHint()) << "sized to its caption";
            EXPECT_EQ(label->palette().color(QPalette::WindowText), QColor(Qt::black));
            EXPECT_FALSE(label->autoFillBackground());  // the parent's colour shows through
        } else {
            EXPECT_EQ(w->size(), c.place.size());
        }
        if (auto* button = qobject_cast<QPushButton*>(w)) {
            EXPECT_EQ(button->text(), c.caption);
            EXPECT_EQ(button->palette().color(QPalette::ButtonText), QColor(Qt::black));
        }
        if (auto* box = qobject_cast<QGroupBox*>(w)) {
            EXPECT_EQ(box->title(), c.caption);
        }
        if (auto* edit = qobject_cast<QLineEdit*>(w)) {
            EXPECT_EQ(edit->text(), c.caption);
        }
        EXPECT_EQ(QFontInfo(w->font()).family(), Installed(c.face));
        EXPECT_EQ(w->font().pixelSize(), c.pixels);
        if (c.background) {
            EXPECT_TRUE(w->autoFillBackground());
            // The style may tint the inside of a frame a shade darker.
            const QColor seen = background(w, QPoint(w->width() - 8, w->height() - 6));
            EXPECT_LE(std::abs(seen.red() - c.background->red()) + std::abs(seen.green() - c.background->green()) +
                          std::abs(seen.blue() - c.background->blue()), 8)
                << seen.name().toStdString();
        }
    }
    // The surface itself is blue; later controls lie on top of earlier ones.
    EXPECT_EQ(QColor(shown.pixel(form->Surface()->mapTo(form.get(), QPoint(620, 300)))), blue);
    const std::vector<QString> stacking = {"Moves", "Label3", "GroupBox1", "GroupBox2", "PassBtn",
                                           "Panel1", "StartBtn", "ResetBtn"};
    EXPECT_EQ(surfaceOrder, stacking);
    // Above them only what the form does not describe: the opponent's name, which the launcher
    // adds, and the words and legend of a count, hidden until there is one.
    std::vector<QString> actualStacking;
    for (QObject* child : form->Surface()->children())
        if (auto* w = qobject_cast<QWidget*>(child); w && !w->objectName().isEmpty()) actualStacking.push_back(w->objectName());
    std::vector<QString> withOpponent = stacking;
    for (const char* added : {"Opponent", "CountResult", "MarksLegend"}) withOpponent.push_back(QString::fromLatin1(added));
    EXPECT_EQ(actualStacking, withOpponent);
    EXPECT_FALSE(form->ResultLabel()->isVisible());
    EXPECT_FALSE(form->MarksLegend()->isVisible());
}

TEST_F(FormTest, WindowTimerDialogAndStonePictures) {
    Open();
    EXPECT_EQ(form->objectName(), "Form1");
    EXPECT_EQ(form->windowTitle(), "QXJ GO BOARD");
    EXPECT_EQ(form->pos(), QPoint(112, 66));
    const int menuHeight = form->MainMenu1->height();
    EXPECT_EQ(form->size(), QSize(632, menuHeight + 434));
    EXPECT_EQ(form->Surface()->pos(), QPoint(0, menuHeight));
    // With a frame of 4-pixel borders and a 19-pixel caption, the window fits a 640 x 480 screen.
    EXPECT_LE(form->width() + 8, 640);
    EXPECT_LE(form->height() + 8 + 19, 480);

    EXPECT_EQ(form->Timer1->interval(), 100);
    EXPECT_FALSE(form->Timer1->isActive());
    EXPECT_EQ(form->SaveDialog1, nullptr);  // until it is needed
    QFileDialog& dialog = form->SaveDialog();
    EXPECT_EQ(&dialog, form->SaveDialog1);
    EXPECT_EQ(&form->SaveDialog(), &dialog);
    EXPECT_EQ(dialog.objectName(), "SaveDialog1");
    EXPECT_EQ(dialog.acceptMode(), QFileDialog::AcceptSave);
    EXPECT_EQ(dialog.nameFilters(), QStringList{"SGF File(*.sgf)"});

    const QImage black = form->Image1->pixmap().toImage(), white = form->Image2->pixmap().toImage();
    ASSERT_EQ(black.size(), QSize(17, 17));
    ASSERT_EQ(white.size(), QSize(17, 17));
    for (const QImage& picture : {black, white}) {
        EXPECT_EQ(QColor(picture.pixel(0, 0)), QColor(255, 255, 0));  // corners like the panel
        EXPECT_EQ(QColor(picture.pixel(16, 16)), QColor(255, 255, 0));
        EXPECT_EQ(QColor(picture.pixel(8, 0)), QColor(0, 0, 0));  // black edge on both
    }
    EXPECT_EQ(QColor(black.pixel(8, 8)), QColor(0, 0, 0));
    EXPECT_EQ(QColor(black.pixel(2, 8)), QColor(255, 255, 255));  // highlight inside the left edge
    EXPECT_EQ(QColor(white.pixel(8, 8)), QColor(255, 255, 255));
    EXPECT_EQ(QColor(white.pixel(0, 8)), QColor(0, 0, 0));
}

TEST_F(FormTest, KeyboardFocusOrder) {
    Open();
    QApplication::setActiveWindow(form.get());
    form->StartBtn->setFocus();
    std::vector<QString> order;
    for (int i = 0; i < 6; ++i) {
        order.push_back(QApplication::focusWidget() ? QApplication::focusWidget()->objectName() : "none");
        QKeyEvent tab(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier);
        QApplication::sendEvent(QApplication::focusWidget(), &tab);
    }
    EXPECT_EQ(order, (std::vector<QString>{"StartBtn", "WName", "BName", "PassBtn", "ResetBtn", "StartBtn"}));
}

// Keys typed while the person means the board, not a name: arrows, letters, a press on the board
// between. A name changes only once its box was clicked or reached by Tab.
TEST(StrayKeys, ReachTheNamesOnlyAfterAClickInTheBoxOrTab) {
    qxj::test::Answerer boxes;
    qxj::test::Window w;
    QApplication::setActiveWindow(w.form.get());
    const auto focus = [] { return QApplication::focusWidget() ? QApplication::focusWidget()->objectName() : "none"; };
    const auto type = [&](std::initializer_list<Qt::Key> keys) {
        for (const Qt::Key key : keys) QTest::keyClick(w->windowHandle(), key);
    };
    const auto names = [&] { return (w->BName->text() + "/" + w->WName->text()).toStdString(); };
    const std::initializer_list<Qt::Key> stray = {Qt::Key_Right, Qt::Key_Down, Qt::Key_Left, Qt::Key_Up,
                                                  Qt::Key_Down,  Qt::Key_Down, Qt::Key_Right, Qt::Key_5,
                                                  Qt::Key_P,     Qt::Key_Right, Qt::Key_Right, Qt::Key_A};
    ASSERT_EQ(focus(), "StartBtn");
    type(stray);
    EXPECT_EQ(names(), "BName/WName") << "focus on " << focus().toStdString();

    // Clicked, the box takes keys; after a press on the board, keys reach it no more.
    w.Click(w.Centre(w->WName));
    type({Qt::Key_X});
    EXPECT_EQ(w->WName->text().count('x'), 1) << w->WName->text().toStdString();
    const std::string named = names();
    w.ClickPoint(10, 10);
    type(stray);
    EXPECT_EQ(names(), named) << "focus on " << focus().toStdString();

    // Tab reaches the boxes in the keyboard's order.
    for (int i = 0; i < 6 && focus() != "BName"; ++i) type({Qt::Key_Tab});
    ASSERT_EQ(focus(), "BName");
    type({Qt::Key_Y});
    EXPECT_NE(names(), named);
    EXPECT_TRUE(boxes.seen.empty()) << boxes.Texts().join("; ").toStdString();
    EXPECT_EQ(w.game().GameState, qxj::Idle);
}

// ---- Start-up ----

TEST_F(FormTest, StartUpWithEverythingInPlace) {
    Open();
    EXPECT_TRUE(boxes.seen.empty());
    EXPECT_FALSE(form->EndRequested());
    EXPECT_TRUE(form->Link().Complete());
    const qxj::GameData& game = form->Game();
    EXPECT_EQ(game.ComPort, 1);
    EXPECT_EQ(game.MyColor, qxj::Black);
    EXPECT_EQ(game.GameState, qxj::Idle);
    EXPECT_EQ(game.MoveRecord[0], -1);
    EXPECT_EQ(form->StatusBar1->PanelText(0), "COM1");
    EXPECT_EQ(form->StatusBar1->PanelText(1), "Game Waiting to Start");
    EXPECT_TRUE(form->Com11->isChecked());
    EXPECT_TRUE(form->Black1->isChecked());
    // The first repaint draws the empty board.
    const QImage shown = form->Surface()->grab().toImage();
    for (const auto& [x, y, tile] : {std::tuple{1, 1, qxj::Tile::LTop}, {10, 10, qxj::Tile::Star}, {19, 19, qxj::Tile::RBottom}}) {
        const QImage expected(RunDir + "/" + qxj::TileFiles[static_cast<int>(tile)], "bmp");
        EXPECT_EQ(shown.copy(qxj::TileLeft(x), qxj::TileTop(y), 17, 17).convertToFormat(QImage::Format_RGB32),
                  expected.convertToFormat(QImage::Format_RGB32));
    }
}

QByteArray PngTile() {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImage(RunDir + "/Cross.Bmp").save(&buffer, "PNG");
    return bytes;
}

TEST_F(FormTest, StartUpWithTileImagesMissingOrBroken) {
    const struct {
        std::vector<QString> missing;
        QString named;
        int loaded;  // images read before the failing one
        QByteArray replacement = {};  // when set, `named` is there but holds this instead of a bitmap
    } cases[] = {
        {{"Black.Bmp", "White.Bmp", "Star.Bmp", "Cross.Bmp", "Left.Bmp", "Right.Bmp", "Top.Bmp", "Bottom.Bmp",
          "LTop.Bmp", "RTop.Bmp", "LBottom.Bmp", "RBottom.Bmp", "NewBlack.Bmp", "NewWhite.Bmp"},
         "Black.Bmp", 0},
        {{"NewWhite.Bmp"}, "NewWhite.Bmp", 13},
        {{"Star.Bmp"}, "Star.Bmp", 2, "not a picture at all"},
        {{"Cross.Bmp"}, "Cross.Bmp", 3, PngTile()},  // a picture, but not a bitmap
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.named.toStdString());
        boxes.seen.clear();
        for (const QString& file : QDir(tiles_.path()).entryList(QDir::Files)) QFile::remove(tiles_.filePath(file));
        const QString dir = TilesWithout(c.missing);
        if (!c.replacement.isEmpty()) qxj::test::WriteBytes(dir + "/" + c.named, c.replacement);
        Open(dir);
        ASSERT_EQ(boxes.seen.size(), 1u);
        EXPECT_EQ(boxes.seen[0].title, "QXJBOARD");
        EXPECT_EQ(boxes.seen[0].icon, QMessageBox::Critical);
        EXPECT_TRUE(boxes.seen[0].text.contains("\"" + c.named + "\"")) << boxes.seen[0].text.toStdString();
        EXPECT_TRUE(boxes.seen[0].text.endsWith('.'));
        EXPECT_FALSE(form->EndRequested());

        qxj::BoardView& view = form->View();
        for (int i = 0; i < qxj::TileCount; ++i) {
            SCOPED_TRACE(i);
            if (i < c.loaded) EXPECT_FALSE(view.BoardImages[i]->isNull());
            else if (i == c.loaded) EXPECT_TRUE(view.BoardImages[i] && view.BoardImages[i]->isNull());
            else EXPECT_EQ(view.BoardImages[i], nullptr);
        }
        // Nothing after the images ran: the game state as at process start, the design captions.
        qxj::GameData& game = form->Game();
        EXPECT_EQ(game.ComPort, 0);
        EXPECT_EQ(game.MyColor, 0);
        EXPECT_EQ(game.MoveRecord[0], 0);
        EXPECT_EQ(game.GameState, qxj::Idle);
        EXPECT_EQ(form->StatusBar1->PanelText(0), "ComPort");
        EXPECT_EQ(form->StatusBar1->PanelText(1), "Status");
        for (const auto& [label, caption] : {std::pair{form->Moves, "Turn"}, {form->BlackPosition, "X,Y="},
                                             {form->BlackHama, "Hama="}, {form->BlackTime, "Time="},
                                             {form->WhitePosition, "X,Y="}, {form->WhiteHama, "Hama="},
                                             {form->WhiteTime, "Time="}})
            EXPECT_EQ(label->text(), caption);

        // The board: not drawn at all without Black.Bmp; without NewWhite.Bmp, drawn but a white
        // stone never gets the marker.
        const QRect board(qxj::BoardLeft, qxj::BoardTop, qxj::BoardPixels, qxj::BoardPixels);
        if (c.loaded == 0) {
            const QImage shown = form->Surface()->grab(board).toImage();
            EXPECT_EQ(shown.pixel(0, 0), qRgb(0, 0, 255));
            EXPECT_EQ(shown.pixel(160, 160), qRgb(0, 0, 255));
        } else {
            ASSERT_TRUE(qxj::PlayMove(game, view, 5, 5, qxj::White));
            const QImage shown = form->Surface()->grab(board).toImage().convertToFormat(QImage::Format_RGB32);
            const QImage& white = *view.BoardImages[static_cast<int>(qxj::Tile::White)];
            EXPECT_EQ(shown.copy(4 * 17, 4 * 17, 17, 17), white.convertToFormat(QImage::Format_RGB32));
        }

        // Start refuses until a port and a colour are chosen; the library hears nothing.
        form->Link().table = RecordingLink;
        linkCalls.clear();
        boxes.seen.clear();
        form->Start1Click();
        ASSERT_EQ(boxes.seen.size(), 1u);
        EXPECT_EQ(boxes.seen[0].text, qxj::NoSettingsMessage);
        EXPECT_EQ(boxes.seen[0].title, "QXJBOARD");
        EXPECT_TRUE(linkCalls.empty());
        EXPECT_EQ(game.GameState, qxj::Idle);
        // The setting commands work as usual, and then a game can start.
        form->Com21->trigger();
        form->White1->trigger();
        EXPECT_EQ(game.ComPort, 2);
        EXPECT_EQ(game.MyColor, qxj::White);
        form->Start1Click();
        EXPECT_EQ(linkCalls, (std::vector<std::string>{"initcom 2", "newgame 2"}));
        form->Timer1->stop();
        form.reset();
    }
}

TEST_F(FormTest, LibraryMissingShowsOnlyTheFirstFailureAndEnds) {
    QTemporaryDir empty;
    Open(empty.path(), empty.path());  // no library and no tiles either
    ASSERT_EQ(boxes.seen.size(), 1u);
    EXPECT_EQ(boxes.seen[0].text, "DLL can not open");
    EXPECT_EQ(boxes.seen[0].title, "QXJBOARD");
    EXPECT_TRUE(form->EndRequested());
}

// ---- Menus ----

struct Item {
    const char* name;
    const char* caption;
    bool checkable, checked;
    const char* shortcut = "";
};
struct Menu {
    const char* name;
    const char* caption;
    std::vector<Item> items;
};

TEST_F(FormTest, MenuTree) {
    Open();
    const std::vector<Menu> tree = {
        {"FileF1", "&File", {{"SaveS1", "&Save", false, false}, {"N1", "", false, false}, {"ExitX1", "E&xit", false, false}}},
        {"ComPortP1", "Com&Port", {{"Com11", "Com&1", true, true}, {"Com21", "Com&2", true, false}}},
        {"Color1", "My&Color", {{"Black1", "&Black", true, true}, {"White1", "&White", true, false}}},
        // The form's two, then the terms and taking back beside them.
        {"Game1", "&Game", {{"Start1", "&Start", false, false}, {"Reset1", "&Reset", false, false},
                            {"N2", "", false, false}, {"TakeBack1", "&Take Back", false, false, "Ctrl+Z"},
                            {"Handicap1", "&Handicap", false, false}, {"Komi1", "&Komi", false, false}}},
        {"HelpH1", "&Help", {{"VersionA1", "&About", false, false}}},
        // Beside the form's menus, after them: the choices kept between runs.
        {"View1", "&View", {{"Coordinates1", "&Coordinates", true, false}}},
    };
    const QList<QAction*> menus = form->MainMenu1->actions();
    ASSERT_EQ(menus.size(), static_cast<qsizetype>(tree.size()));
    for (size_t m = 0; m < tree.size(); ++m) {
        QMenu* menu = menus[m]->menu();
        ASSERT_NE(menu, nullptr);
        EXPECT_EQ(menu->objectName(), tree[m].name);
        EXPECT_EQ(menu->title(), tree[m].caption);
        const QList<QAction*> items = menu->actions();
        ASSERT_EQ(items.size(), static_cast<qsizetype>(tree[m].items.size()));
        for (qsizetype i = 0; i < items.size(); ++i) {
            const Item& want = tree[m].items[i];
            SCOPED_TRACE(want.name);
            // A submenu's item is named by its menu.
            EXPECT_EQ(items[i]->menu() ? items[i]->menu()->objectName() : items[i]->objectName(), want.name);
            EXPECT_EQ(items[i]->isSeparator(), *want.caption == '\0');
            if (*want.caption) {
                EXPECT_EQ(items[i]->text(), want.caption);
            }
            EXPECT_EQ(items[i]->isCheckable(), want.checkable);
            EXPECT_EQ(items[i]->isChecked(), want.checked);
            EXPECT_EQ(items[i]->shortcut().toString(), want.shortcut);
        }
    }
}

// What the port and colour commands change, as the user sees it.
struct Settings {
    int32_t port, colour;
    bool com1, com2, black, white;
    QString panel, myBlack, myWhite;
    bool operator==(const Settings&) const = default;
};
std::ostream& operator<<(std::ostream& out, const Settings& s) {
    return out << "port " << s.port << " colour " << s.colour << " marks " << s.com1 << s.com2 << s.black << s.white
               << " \"" << s.panel.toStdString() << "\" \"" << s.myBlack.toStdString() << "\" \""
               << s.myWhite.toStdString() << "\"";
}

TEST_F(FormTest, PortAndColourCommandsActOnlyWhenIdle) {
    auto click = [](QWidget* picture) {
        const QPointF at(8, 8);
        QMouseEvent press(QEvent::MouseButtonPress, at, picture->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        QMouseEvent release(QEvent::MouseButtonRelease, at, picture->mapToGlobal(at), Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(picture, &press);
        QApplication::sendEvent(picture, &release);
    };
    const Settings start{1, 1, true, false, true, false, "COM1", "MyColor is", ""};
    const Settings com2{2, 1, false, true, true, false, "COM2", "MyColor is", ""};
    const Settings white{1, 2, true, false, false, true, "COM1", "", "MyColor is"};
    const struct {
        const char* command;
        std::function<void(TForm1&)> before, command_;
        Settings from, to;
    } cases[] = {
        {"Com&2", {}, [](TForm1& f) { f.Com21->trigger(); }, start, com2},
        {"Com&2 again", [](TForm1& f) { f.Com21->trigger(); }, [](TForm1& f) { f.Com21->trigger(); }, com2, com2},
        {"Com&1", [](TForm1& f) { f.Com21->trigger(); }, [](TForm1& f) { f.Com11->trigger(); }, com2, start},
        {"&White", {}, [](TForm1& f) { f.White1->trigger(); }, start, white},
        {"&Black", [](TForm1& f) { f.White1->trigger(); }, [](TForm1& f) { f.Black1->trigger(); }, white, start},
        {"white picture", {}, [&](TForm1& f) { click(f.Image2); }, start, white},
        {"black picture", [](TForm1& f) { f.White1->trigger(); }, [&](TForm1& f) { click(f.Image1); }, white, start},
    };
    for (int32_t state : {qxj::Idle, qxj::MyTurn, qxj::OpponentTurn}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.command) + " in state " + std::to_string(state));
            Open();
            if (c.before) c.before(*form);
            form->Game().GameState = state;
            c.command_(*form);
            const qxj::GameData& g = form->Game();
            const Settings seen{g.ComPort, g.MyColor, form->Com11->isChecked(), form->Com21->isChecked(),
                                form->Black1->isChecked(), form->White1->isChecked(), form->StatusBar1->PanelText(0),
                                form->MyBlack->text(), form->MyWhite->text()};
            EXPECT_EQ(seen, state == qxj::Idle ? c.to : c.from);
            EXPECT_TRUE(boxes.seen.empty());
        }
    }
}

TEST_F(FormTest, AboutShowsTheVersion) {
    Open();
    form->VersionA1->trigger();
    ASSERT_EQ(boxes.seen.size(), 1u);
    EXPECT_EQ(boxes.seen[0].title, "QXJBOARD");
    EXPECT_EQ(boxes.seen[0].text, "QXJ Game Board Ver.1.1");
    EXPECT_EQ(boxes.seen[0].icon, QMessageBox::NoIcon);
}

TEST_F(FormTest, SaveOpensTheSaveDialogInAnyState) {
    for (int32_t state : {qxj::Idle, qxj::MyTurn, qxj::OpponentTurn}) {
        Open();
        form->Game().GameState = state;
        bool opened = false;
        QTimer poll;
        poll.setInterval(10);
        QObject::connect(&poll, &QTimer::timeout, [&] {
            if (form->SaveDialog1 && form->SaveDialog1->isVisible()) {
                opened = true;
                form->SaveDialog1->reject();
            }
        });
        poll.start();
        form->SaveS1->trigger();
        EXPECT_TRUE(opened) << state;
    }
}

// Nothing of a run is kept for the next: with an empty home folder, a Save and a cancelled Save
// leave nothing in it. The window runs in a child process that starts with that home.
TEST_F(FormTest, SavingLeavesNothingInTheHomeFolder) {
    const QString saveTo = qEnvironmentVariable("QXJ_SAVE_TO");
    if (!saveTo.isEmpty()) {
        Open();
        QStringList answers = {saveTo, QString()};
        QTimer person;
        QObject::connect(&person, &QTimer::timeout, [&] {
            QFileDialog* dialog = form->SaveDialog1;
            if (!dialog || !dialog->isVisible() || answers.isEmpty()) return;
            const QString answer = answers.takeFirst();
            if (answer.isEmpty()) return dialog->reject();
            dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->setText(answer);
            static_cast<QDialog*>(dialog)->accept();  // as the Save button does
        });
        person.start(10);
        form->SaveS1->trigger();
        form->SaveS1->trigger();
        EXPECT_TRUE(answers.isEmpty());
        form.reset();  // the dialog goes with the window
        return;
    }
    QTemporaryDir home, out;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_DATA_HOME", "XDG_STATE_HOME"})
        environment.remove(QString::fromLatin1(name));
    environment.insert(QStringLiteral("HOME"), home.path());
    environment.insert(QStringLiteral("QXJ_SAVE_TO"), out.filePath(QStringLiteral("game.sgf")));
    QProcess child;
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--gtest_filter=FormTest.SavingLeavesNothingInTheHomeFolder")});
    ASSERT_TRUE(child.waitForFinished(60000));
    const QString output = QString::fromLocal8Bit(child.readAll());
    EXPECT_EQ(child.exitCode(), 0) << output.toStdString();
    EXPECT_TRUE(output.contains(QStringLiteral("[  PASSED  ] 1 test"))) << output.toStdString();
    EXPECT_TRUE(QFile::exists(out.filePath(QStringLiteral("game.sgf"))));
    QStringList left;
    for (QDirIterator it(home.path(), QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                         QDirIterator::Subdirectories);
         it.hasNext();)
        left << it.next();
    EXPECT_TRUE(left.isEmpty()) << left.join(QLatin1Char(' ')).toStdString();
}

// Exit closes the port before the library goes, then ends the event loop.
TForm1* exiting = nullptr;
int32_t CloseAndLook() {
    linkCalls.push_back(exiting->Link().handle ? "closecom, library loaded" : "closecom, library gone");
    return 1;
}

TEST_F(FormTest, ExitClosesThePortUnloadsTheLibraryAndEndsTheLoop) {
    Open();
    ASSERT_NE(form->Link().handle, nullptr);
    form->Link().table.closecom = CloseAndLook;
    exiting = form.get();
    linkCalls.clear();
    QTimer::singleShot(0, form->ExitX1, &QAction::trigger);
    QTimer::singleShot(30000, form.get(), [] { QCoreApplication::exit(99); });  // a safety net only
    EXPECT_EQ(QApplication::exec(), 0);
    EXPECT_EQ(linkCalls, std::vector<std::string>{"closecom, library loaded"});
    EXPECT_EQ(form->Link().handle, nullptr);
    EXPECT_EQ(form->Link().table.closecom, nullptr);
}

// Exit arriving while a tick is overdue: both wait in the same pass of the event loop, and the
// tick must not reach the library once it is unloaded (its table is null by then).
int32_t LoggedReceivexy(int32_t*, int32_t*) {
    linkCalls.push_back("receivexy");
    return QXJCOM_NO_MOVE;
}

TEST_F(FormTest, ExitWithATickOverdueCallsNothingAfterThePortCloses) {
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        Open();
        form->Link().table = RecordingLink;
        form->Link().table.receivexy = LoggedReceivexy;
        form->Game().GameState = qxj::OpponentTurn;
        form->Timer1->start();
        std::this_thread::sleep_for(std::chrono::milliseconds(150));
        linkCalls.clear();
        QMetaObject::invokeMethod(form.get(), &TForm1::ExitX1Click, Qt::QueuedConnection);
        QTimer::singleShot(30000, form.get(), [] { QCoreApplication::exit(99); });  // a safety net only
        EXPECT_EQ(QApplication::exec(), 0);
        ASSERT_FALSE(linkCalls.empty());
        EXPECT_EQ(linkCalls.back(), "closecom");
        EXPECT_FALSE(form->Timer1->isActive());
        form.reset();
    }
}

// Closing by the frame ends the program with the game dropped: the port is not closed and the
// library stays loaded until the process ends.
TEST_F(FormTest, ClosingTheWindowByItsFrameDuringAGameLeavesThePortAlone) {
    Open();
    form->Link().table = RecordingLink;
    form->White1->trigger();
    form->StartBtn->click();
    ASSERT_EQ(form->Game().GameState, qxj::OpponentTurn);
    ASSERT_TRUE(form->Timer1->isActive());
    linkCalls.clear();
    QTimer::singleShot(0, form.get(), [this] { form->windowHandle()->close(); });  // as the frame's button does
    QTimer::singleShot(30000, form.get(), [] { QCoreApplication::exit(99); });  // a safety net only
    EXPECT_EQ(QApplication::exec(), 0);
    EXPECT_FALSE(form->isVisible());
    EXPECT_EQ(std::count(linkCalls.begin(), linkCalls.end(), "closecom"), 0);
    EXPECT_NE(form->Link().handle, nullptr);
    EXPECT_NE(form->Link().table.closecom, nullptr);
}

// ---- The board on the window ----

// A move from the far end, handed out by the next tick.
std::deque<std::pair<int32_t, int32_t>> incoming;
int32_t IncomingReceivexy(int32_t* x, int32_t* y) {
    if (incoming.empty()) return QXJCOM_NO_MOVE;
    std::tie(*x, *y) = incoming.front();
    incoming.pop_front();
    return QXJCOM_MOVE;
}

class BoardOnWindow : public FormTest {
protected:
    // What the window shows once the waiting paint events are done: the toolkit's kept picture of
    // it, as the screen gets it (grab() would paint afresh).
    QRgb Shown(int32_t x, int32_t y) {
        for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
        const QImage screen = form->screen()->grabWindow(form->winId()).toImage();
        return screen.pixel(form->Surface()->mapTo(form.get(), QPoint(qxj::TileLeft(x) + 8, qxj::TileTop(y) + 8)));
    }
    static QRgb Centre(qxj::Tile tile) {
        return QImage(RunDir + "/" + qxj::TileFiles[static_cast<int>(tile)], "bmp").pixel(8, 8);
    }
    // Moves played before the window's turn cycle takes over, alternating from Black.
    void Replay(const std::vector<std::pair<int32_t, int32_t>>& moves) {
        qxj::GameData& game = form->Game();
        for (const auto& [x, y] : moves) {
            ASSERT_TRUE(qxj::PlayMove(game, form->View(), x, y, game.MovesPlayed % 2 ? qxj::White : qxj::Black));
        }
    }
    static constexpr QRgb Blue = 0xff0000ff;
};

// Without Cross.Bmp, Reset and the capture of a stone on a cross point draw nothing there, so the
// window keeps the stone; a repaint, however it comes, shows the background there instead.
TEST_F(BoardOnWindow, ARepaintShowsTheBackgroundWhereATileIsMissing) {
    Open(TilesWithout({"Cross.Bmp"}));
    ASSERT_EQ(boxes.seen.size(), 1u);
    EXPECT_EQ(Shown(5, 5), Blue);  // the first paint
    Replay({{4, 5}, {5, 5}, {6, 5}, {10, 10}, {5, 4}, {0, 0}, {5, 6}});  // White's (5, 5) captured
    ASSERT_EQ(form->Game().Board[5][5], qxj::Empty);
    EXPECT_EQ(Shown(5, 5), Centre(qxj::Tile::White));
    EXPECT_EQ(Shown(4, 4), Centre(qxj::Tile::Star));

    form->hide();  // unmapped and mapped again
    form->show();
    EXPECT_EQ(Shown(5, 5), Blue);
    EXPECT_EQ(Shown(4, 5), Centre(qxj::Tile::Black));

    form->Link().table = RecordingLink;
    form->Reset1Click();
    EXPECT_EQ(Shown(4, 5), Centre(qxj::Tile::Black));
    EXPECT_EQ(Shown(10, 10), Centre(qxj::Tile::Star));
    QExposeEvent uncovered{QRegion(form->rect())};  // as the window system tells of an uncovered window
    QCoreApplication::sendEvent(form->windowHandle(), &uncovered);
    EXPECT_EQ(Shown(4, 5), Blue);
    EXPECT_EQ(Shown(4, 4), Centre(qxj::Tile::Star));
}

// A change draws only the tiles of its points, and showing it draws nothing more; the read-outs
// that change with it, Moves among them on the board's own surface, draw no tile. The whole board
// is drawn by Reset and by a repaint.
TEST_F(BoardOnWindow, AChangeDrawsOnlyTheTilesItConcerns) {
    Open();
    // A five-stone white group on the top edge with one liberty left, (6, 2); Black to move.
    Replay({{1, 1}, {2, 1}, {7, 1}, {3, 1}, {2, 2}, {4, 1}, {3, 2}, {5, 1}, {4, 2}, {6, 1}, {5, 2}, {10, 10}});
    form->Link().table = RecordingLink;
    form->Link().table.receivexy = IncomingReceivexy;
    form->StartBtn->click();
    ASSERT_EQ(form->Game().GameState, qxj::MyTurn);
    (void)Shown(1, 1);
    auto press = [&](int32_t x, int32_t y) {
        const QPointF at(qxj::TileLeft(x) + 8, qxj::TileTop(y) + 8);
        QMouseEvent event(QEvent::MouseButtonPress, at, form->Surface()->mapToGlobal(at), Qt::LeftButton,
                          Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(form->Surface(), &event);
    };
    const struct {
        const char* change;
        std::function<void()> make;
        uint64_t tiles;
    } changes[] = {
        {"capture of five: five emptied, the previous move, the marker",
         [&] {
             press(6, 2);
             EXPECT_EQ(form->Game().Hama[qxj::White], 5);
         },
         7},
        {"a stone: the stone, its marker, the previous move", [&] { incoming = {{15, 15}}; form->Timer1Timer(); }, 3},
        {"a pass: the previous move", [&] { form->PassBtn->click(); }, 1},
        {"a stone after a pass: the stone and its marker", [&] { incoming = {{16, 4}}; form->Timer1Timer(); }, 2},
        {"the read-outs alone", [&] { form->SetReadout(qxj::Readout::Moves, "Turn 99"); form->Timer1Timer(); }, 0},
        {"Reset", [&] { form->Reset1Click(); }, 361},
        {"a repaint", [&] { form->hide(); form->show(); }, 361},
    };
    for (const auto& c : changes) {
        SCOPED_TRACE(c.change);
        const uint64_t before = form->View().TilesDrawn();
        c.make();
        (void)Shown(1, 1);
        EXPECT_EQ(form->View().TilesDrawn() - before, c.tiles);
    }
    EXPECT_EQ(Shown(2, 1), Centre(qxj::Tile::Top));
}

// A move that arrives while the About box is open is applied and shown at once.
TEST_F(BoardOnWindow, TheOpponentsMoveIsAppliedWhileTheAboutBoxIsOpen) {
    Open();
    form->Link().table = RecordingLink;
    form->Link().table.receivexy = IncomingReceivexy;
    form->White1->trigger();
    form->StartBtn->click();
    ASSERT_EQ(form->Game().GameState, qxj::OpponentTurn);
    incoming = {{4, 4}};
    boxes.hold = true;
    QRgb shownUnderTheBox = 0;
    QTimer person;
    QObject::connect(&person, &QTimer::timeout, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box || form->Game().Board[4][4] != qxj::Black) return;
        shownUnderTheBox = Shown(4, 4);
        box->button(QMessageBox::Ok)->click();
    });
    person.start(20);
    QTimer::singleShot(5000, [] {  // a safety net only
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) box->reject();
    });
    form->VersionA1->trigger();
    EXPECT_EQ(form->Game().Board[4][4], qxj::Black);
    EXPECT_EQ(shownUnderTheBox, Centre(qxj::Tile::NewBlack));
    EXPECT_EQ(form->BlackPosition->text(), "X,Y=4,4");
    EXPECT_EQ(form->StatusBar1->PanelText(1), "My Turn");
    form->Timer1->stop();
}

// Two passes end the game; a Save dialog cancelled then writes nothing, and the game stays over.
TEST_F(FormTest, CancellingTheSaveAtTheEndWritesNothingAndTheGameStaysOver) {
    Open();
    form->Link().table = RecordingLink;
    form->Link().table.receivexy = IncomingReceivexy;
    form->StartBtn->click();
    QTemporaryDir folder;
    form->SaveDialog().setDirectory(folder.path());
    int dialogs = 0;
    QTimer person;
    QObject::connect(&person, &QTimer::timeout, [&] {
        if (!form->SaveDialog1->isVisible()) return;
        ++dialogs;
        form->SaveDialog1->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->setText("typed.sgf");
        form->SaveDialog1->reject();
    });
    person.start(10);
    form->PassBtn->click();
    incoming = {{0, 0}};
    linkCalls.clear();
    form->Timer1Timer();
    EXPECT_EQ(dialogs, 1);
    ASSERT_EQ(boxes.seen.size(), 1u);
    EXPECT_EQ(boxes.seen[0].text, "2 Passes!! Game Over!!");
    EXPECT_TRUE(QDir(folder.path()).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden));
    EXPECT_FALSE(form->Timer1->isActive());
    EXPECT_EQ(form->Game().GameState, qxj::OpponentTurn);
    form->FormMouseDown(qxj::TileLeft(4) + 8, qxj::TileTop(4) + 8);
    form->PassBtn->click();
    EXPECT_TRUE(linkCalls.empty());
    EXPECT_EQ(form->Game().MovesPlayed, 2);
}

// Reset opens the settings again, and the next Start uses the new ones.
TEST_F(FormTest, AfterResetTheNextStartUsesTheNewPortAndColour) {
    Open();
    form->Link().table = RecordingLink;
    form->StartBtn->click();
    form->Reset1->trigger();
    form->Com21->trigger();
    form->White1->trigger();
    linkCalls.clear();
    form->StartBtn->click();
    EXPECT_EQ(linkCalls, (std::vector<std::string>{"initcom 2", "newgame 2"}));
    EXPECT_EQ(form->StatusBar1->PanelText(0), "COM2");
    form->Timer1->stop();
}

// ---- The turn cycle's controls reach it ----

TEST_F(FormTest, PressesButtonsAndItemsReachTheTurnCycle) {
    Open();
    form->Link().table = RecordingLink;
    linkCalls.clear();
    auto press = [&](int X, int Y, Qt::MouseButton button = Qt::LeftButton) {
        const QPointF at(X, Y);
        QMouseEvent event(QEvent::MouseButtonPress, at, form->Surface()->mapToGlobal(at), button, button, Qt::NoModifier);
        QApplication::sendEvent(form->Surface(), &event);
    };
    form->StartBtn->click();
    EXPECT_EQ(linkCalls, (std::vector<std::string>{"initcom 1", "newgame 1"}));
    EXPECT_TRUE(form->Timer1->isActive());
    EXPECT_EQ(form->StatusBar1->PanelText(1), "GAME STARTED!!   My Turn");

    // Presses above-left of the board, where the division truncates to 0, and past it are ignored.
    for (const QPoint p : {QPoint(210, 40), QPoint(236, 66), QPoint(560, 390), QPoint(100, 200)}) press(p.x(), p.y());
    EXPECT_EQ(linkCalls.size(), 2u);
    press(qxj::TileLeft(4) + 16, qxj::TileTop(4), Qt::RightButton);  // any button
    EXPECT_EQ(form->Game().Board[4][4], qxj::Black);
    EXPECT_EQ(linkCalls.back(), "sendxy 4,4");
    EXPECT_EQ(form->BlackPosition->text(), "X,Y=4,4");
    EXPECT_EQ(form->Moves->text(), "Turn 2");
    EXPECT_EQ(form->StatusBar1->PanelText(1), "Waiting...");

    form->Game().GameState = qxj::MyTurn;
    form->PassBtn->click();
    EXPECT_EQ(linkCalls.back(), "sendxy 0,0");
    EXPECT_EQ(form->BlackPosition->text(), "PASS");

    form->Reset1->trigger();
    EXPECT_EQ(linkCalls.back(), "closecom");
    EXPECT_FALSE(form->Timer1->isActive());
    EXPECT_EQ(form->Game().GameState, qxj::Idle);
    EXPECT_EQ(form->Game().Board[4][4], qxj::Empty);
    EXPECT_EQ(form->Moves->text(), "Turn");
    EXPECT_EQ(form->BlackTime->text(), qxj::TimeText(0.0));
    const QImage tile = form->View().Picture().copy(3 * 17, 3 * 17, 17, 17);
    EXPECT_EQ(tile, form->View().BoardImages[static_cast<int>(qxj::Tile::Star)]->convertToFormat(tile.format()));
    EXPECT_TRUE(boxes.seen.empty());
}

// ---- Clock text ----

TEST(TimeText, LocaleLongFormatAsADuration) {
    constexpr double Second = 1.0 / 86400.0;
    const struct {
        const char* locale;
        double days;
        const char* text;
    } cases[] = {
        {"C", 0.0, "00:00:00"},
        {"C", 3723 * Second, "01:02:03"},
        {"C", 25 * 3600 * Second, "25:00:00"},  // hours count on past a day
        {"C", -5 * Second, "00:00:00"},
        {"en_US", 0.0, "0:00:00"},  // no day half: a clock is not a time of day
        {"en_US", 13 * 3600 * Second + 5 * Second, "13:00:05"},
        {"de_DE", 59 * Second, "00:00:59"},
        {"fi_FI", 3723 * Second, "1.02.03"},
        {"fr_CA", 3723 * Second, "01 h 02 min 03 s"},
        {"ja_JP", 3723 * Second, "1時02分03秒"},
        {"zh_CN", 3723 * Second, "01:02:03"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(qxj::TimeText(c.days, QLocale(QString::fromLatin1(c.locale))), QString::fromUtf8(c.text))
            << c.locale << " " << c.days;
}

}  // namespace
