// What the launcher tells the board through the environment: the opponent's name, shown below the
// board beside the form's own controls, and the box that says once that GNU Go is not installed.
#include <QLabel>
#include <QMessageBox>
#include <QStatusBar>

#include <optional>
#include <string>

#include "answerer.h"
#include "launch_note.h"
#include "process.h"
#include "window.h"

namespace {

using namespace qxj;
using namespace qxj::test;

// ---- The note as read ----

struct NoteCase {
    const char* name;
    std::optional<std::string> opponent, notice;  // the variables, unset when empty
    std::string shown;
    bool gnugoMissing;
};

TEST(LaunchNote, ReadsWhatTheLauncherSays) {
    const std::vector<NoteCase> cases = {
        {"nothing", {}, {}, "", false},
        {"GNU Go", "GNU Go, level 10", {}, "Opponent: GNU Go, level 10", false},
        {"outer spaces and a newline", "  TCP 127.0.0.1:5000\n", {}, "Opponent: TCP 127.0.0.1:5000", false},
        {"control characters", "bad\x1b[2Jname\ttab\x7f", {}, "Opponent: bad [2Jname tab", false},
        {"only blanks", " \t\n", {}, "", false},
        {"empty", "", {}, "", false},
        {"GNU Go missing", "/dev/ttyS0 (COM1) or /dev/ttyS1 (COM2)", "gnugo-missing",
         "Opponent: /dev/ttyS0 (COM1) or /dev/ttyS1 (COM2)", true},
        {"another notice", {}, "gnugo-missing-not", "", false},
        {"empty notice", {}, "", "", false},
    };
    for (const NoteCase& c : cases) {
        SCOPED_TRACE(c.name);
        const LaunchNote note = ReadLaunchNote([&](const char* name) -> const char* {
            const std::string variable = name;
            if (variable == "QXJBOARD_OPPONENT" && c.opponent) return c.opponent->c_str();
            if (variable == "QXJBOARD_NOTICE" && c.notice) return c.notice->c_str();
            return nullptr;
        });
        EXPECT_EQ(note.opponent, c.shown);
        EXPECT_EQ(note.gnugoMissing, c.gnugoMissing);
    }
}

TEST(LaunchNote, TheLinesKindIsOnlyWhatTheLauncherNames) {
    const std::pair<const char*, LaunchedLine> cases[] = {
        {nullptr, LaunchedLine::Unknown}, {"", LaunchedLine::Unknown},  {"fresh", LaunchedLine::Fresh},
        {"pair", LaunchedLine::Pair},     {"Pair", LaunchedLine::Unknown}, {"fresh ", LaunchedLine::Unknown},
        {"tcp", LaunchedLine::Tcp},
    };
    for (const auto& [value, line] : cases) {
        SCOPED_TRACE(value ? value : "(unset)");
        EXPECT_EQ(ReadLaunchedLine([&](const char* name) { return std::string(name) == "QXJBOARD_LINE" ? value : nullptr; }),
                  line);
    }
}

TEST(LaunchNote, ALongNameIsCutBetweenCharacters) {
    std::string name = "gtp2gmp: ";
    while (name.size() < 3 * OpponentLimit) name += "\xc3\xa9";  // é, two bytes
    const std::string shown = ReadLaunchNote([&](const char* v) {
        return std::string(v) == "QXJBOARD_OPPONENT" ? name.c_str() : nullptr;
    }).opponent;
    const std::string prefix = "Opponent: ";
    ASSERT_LE(shown.size(), prefix.size() + OpponentLimit + 3);
    EXPECT_EQ(shown.substr(shown.size() - 3), "...");
    const QString text = QString::fromUtf8(shown);
    EXPECT_FALSE(text.contains(QChar::ReplacementCharacter)) << shown;
    EXPECT_EQ(text.toUtf8().toStdString(), shown);
}

// ---- The window ----

// The launcher's variables for as long as the test runs; unset when not given.
class LauncherSays {
public:
    LauncherSays(const std::optional<std::string>& opponent, const std::optional<std::string>& notice)
        : opponent_("QXJBOARD_OPPONENT", opponent), notice_("QXJBOARD_NOTICE", notice) {}

private:
    ScopedEnv opponent_, notice_;
};

// The white pixels of the strip below the buttons and the board, where the name goes.
int WhitePixelsBelowTheBoard(const Window& w) {
    const QImage shown = w->Surface()->grab(QRect(0, 390, w->Surface()->width(), w->Surface()->height() - 390)).toImage();
    int white = 0;
    for (int y = 0; y < shown.height(); ++y)
        for (int x = 0; x < shown.width(); ++x) white += QColor(shown.pixel(x, y)) == QColor(Qt::white);
    return white;
}

// The form's own texts that the name must leave alone.
void FormTextsUntouched(const Window& w) {
    EXPECT_EQ(w->windowTitle(), "QXJ GO BOARD");
    EXPECT_EQ(w->StatusBar1->PanelText(0), "COM1");
    EXPECT_EQ(w->StatusBar1->PanelText(1), "Game Waiting to Start");
    EXPECT_EQ(w->BName->text(), "BName");
    EXPECT_EQ(w->WName->text(), "WName");
}

struct ModeCase {
    const char* name;
    const char* said;  // what the launcher puts in QXJBOARD_OPPONENT for the mode
};

void PrintTo(const ModeCase& c, std::ostream* os) { *os << c.name; }

class OpponentName : public ::testing::TestWithParam<ModeCase> {};

TEST_P(OpponentName, ShownBelowTheBoardBesideTheFormsControls) {
    const ModeCase& c = GetParam();
    LauncherSays says(std::string(c.said), std::nullopt);
    Answerer boxes;
    Window w;
    ASSERT_FALSE(w->EndRequested());
    QLabel* label = w->OpponentLabel();
    ASSERT_NE(label, nullptr);
    EXPECT_TRUE(label->isVisible());
    EXPECT_EQ(label->text(), QStringLiteral("Opponent: ") + QString::fromUtf8(c.said)) << "shown whole";
    EXPECT_EQ(label->toolTip(), label->text());
    EXPECT_GT(WhitePixelsBelowTheBoard(w), 20) << "nothing drawn";

    // Inside the surface, on none of the form's controls nor the board.
    const QRect place = label->geometry();
    EXPECT_TRUE(w->Surface()->rect().contains(place));
    EXPECT_FALSE(place.intersects(QRect(BoardLeft, BoardTop, BoardPixels, BoardPixels)));
    for (QWidget* other : w->Surface()->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        if (other != label && other->isVisible()) {
            EXPECT_FALSE(place.intersects(other->geometry())) << other->objectName().toStdString();
        }
    }
    FormTextsUntouched(w);
    EXPECT_TRUE(boxes.seen.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Launcher, OpponentName,
    ::testing::Values(ModeCase{"GnuGo", "GNU Go, level 10"}, ModeCase{"Engine", "gtp2gmp: leelaz --gtp --noponder -w network.gz"},
                      ModeCase{"Listen", "TCP, listening on 127.0.0.1:5000"}, ModeCase{"Connect", "TCP 192.168.1.20:5000"},
                      ModeCase{"PairLeft", "the right board (this is the left one)"},
                      ModeCase{"PairRight", "the left board (this is the right one)"},
                      ModeCase{"Serial", "/dev/ttyS0 (COM1) or /dev/ttyS1 (COM2)"}),
    [](const ::testing::TestParamInfo<ModeCase>& info) { return info.param.name; });

TEST(OpponentNameWindow, ALongNameEndsInAnEllipsisAndShowsWholeAsATip) {
    const std::string engine = "gtp2gmp: katago gtp -model /home/someone/models/kata1-b40c256-s11840935168-d2898845681.bin.gz "
                               "-config /home/someone/katago/gtp_example.cfg";
    LauncherSays says(engine, std::nullopt);
    Window w;
    QLabel* label = w->OpponentLabel();
    EXPECT_TRUE(label->text().endsWith(QChar(0x2026))) << label->text().toStdString();
    EXPECT_LE(label->fontMetrics().horizontalAdvance(label->text()), label->width());
    EXPECT_EQ(label->toolTip().toStdString(), "Opponent: " + engine);
}

TEST(OpponentNameWindow, WithoutTheLauncherNothingShowsThere) {
    LauncherSays says(std::nullopt, std::nullopt);
    Answerer boxes;
    Window w;
    EXPECT_FALSE(w->OpponentLabel()->isVisible());
    EXPECT_EQ(WhitePixelsBelowTheBoard(w), 0);
    QTest::qWait(300);  // the time a notice would take to come
    EXPECT_TRUE(boxes.seen.empty());
    FormTextsUntouched(w);
}

TEST(GnuGoMissingWindow, OneBoxOverTheShownWindowSaysHowToInstallIt) {
    LauncherSays says(std::string("/dev/ttyS0 (COM1) or /dev/ttyS1 (COM2)"), std::string("gnugo-missing"));
    // The box runs its own event loop: it is looked at from a timer there, then answered.
    Answerer boxes;
    boxes.hold = true;
    bool looked = false, overTheWindow = false, windowShown = false;
    std::unique_ptr<Window> w;
    QTimer look;
    QObject::connect(&look, &QTimer::timeout, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (looked || !box) return;
        looked = true;
        // The window may still be on its way up: the box can come while it waits to be exposed.
        auto* form = qobject_cast<TForm1*>(box->parentWidget());
        overTheWindow = form != nullptr;
        windowShown = form && form->isVisible() && form->windowHandle()->isExposed();
        boxes.hold = false;
    });
    look.start(5);
    w = std::make_unique<Window>();
    ASSERT_FALSE((*w)->EndRequested());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !boxes.seen.empty(); }, 5000)) << "no box";
    EXPECT_TRUE(looked && overTheWindow);
    look.stop();
    EXPECT_TRUE(windowShown) << "the box came before the window";
    EXPECT_EQ(boxes.seen[0].title, "QXJBOARD");
    EXPECT_EQ(boxes.seen[0].text, QString::fromUtf8(GnuGoMissingText));
    EXPECT_TRUE(boxes.seen[0].text.contains("apt install gnugo"));
    EXPECT_FALSE(boxes.seen[0].text.contains(".sh")) << "names a file the package does not ship";

    // Shown again (restored, another desktop), the window says nothing more; the board plays on the
    // serial ports as ever.
    (*w)->hide();
    (*w)->show();
    QTest::qWait(500);
    EXPECT_EQ(boxes.seen.size(), 1u);
    EXPECT_TRUE((*w)->OpponentLabel()->isVisible());
    FormTextsUntouched(*w);
    EXPECT_EQ(w->game().GameState, Idle);
}

}  // namespace
