#include "gotest.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontDatabase>
#include <QFrame>
#include <QGroupBox>
#include <QLineEdit>
#include <QMenu>
#include <QKeyEvent>
#include <QKeySequence>
#include <QMenuBar>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QSettings>
#include <qdrawutil.h>
#include <QStatusBar>
#include <QStyleFactory>
#include <QTimer>
#include <QVariant>
#include <QWindow>

#include <unistd.h>

#include <chrono>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string_view>
#include <thread>

#include "coords.h"
#include "form_fonts.h"
#include "launch_note.h"
#include "resume.h"
#include "save_dialog.h"
#include "stone_pictures.h"
#include "time_text.h"

namespace {

const QString Title = QStringLiteral("QXJBOARD");

const QColor Blue(0, 0, 255);
const QColor Lime(0, 255, 0);
const QColor Yellow(255, 255, 0);

// A background of its own, and black text.
void Colour(QWidget* widget, const QColor& background) {
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Window, background);
    palette.setColor(QPalette::WindowText, Qt::black);
    widget->setPalette(palette);
    widget->setAutoFillBackground(true);
}

void BlackText(QWidget* widget) {
    QPalette palette = widget->palette();
    palette.setColor(QPalette::WindowText, Qt::black);
    palette.setColor(QPalette::ButtonText, Qt::black);
    widget->setPalette(palette);
}

// The window's own surface below the menu: blue, the board, and presses outside any control.
class FormSurface final : public QWidget {
public:
    FormSurface(TForm1& form, QWidget* parent) : QWidget(parent), form_(form) {}

protected:
    void paintEvent(QPaintEvent* event) override {
        QPainter painter(this);
        form_.FormPaint(painter, event->region());
    }
    void mousePressEvent(QMouseEvent* event) override {
        const QPoint at = event->position().toPoint();
        // A press that a control let pass on to its parent is not a press on the window.
        if (childAt(at)) return;
        form_.FormMouseDown(at.x(), at.y());
    }

private:
    TForm1& form_;
};

// What the count's marks mean: each mark on the tile it appears on, its word beneath.
class MarkLegend final : public QWidget {
public:
    MarkLegend(const qxj::BoardView& view, QWidget* parent) : QWidget(parent), view_(view) {}

    static constexpr int EntryHeight = 31;
    struct Entry {
        qxj::Mark mark;
        qxj::Tile tile;
        const char* word;
    };
    static constexpr Entry Entries[] = {
        {qxj::Mark::Dead, qxj::Tile::Black, "dead"},
        {qxj::Mark::Unsettled, qxj::Tile::White, "unsettled"},
        {qxj::Mark::BlackTerritory, qxj::Tile::Cross, "Black's"},
        {qxj::Mark::WhiteTerritory, qxj::Tile::Cross, "White's"},
    };

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setPen(Qt::white);
        int top = 0;
        for (const Entry& e : Entries) {
            const QPoint place((width() - qxj::TileSize) / 2, top);
            const QImage* tile = view_.BoardImages[static_cast<int>(e.tile)].get();
            if (tile && !tile->isNull()) painter.drawImage(place, *tile);
            qxj::BoardView::PaintMark(painter, e.mark, place);
            painter.drawText(QRect(0, top + qxj::TileSize, width(), EntryHeight - qxj::TileSize), Qt::AlignHCenter | Qt::AlignTop,
                             QString::fromLatin1(e.word));
            top += EntryHeight;
        }
    }

private:
    const qxj::BoardView& view_;
};

QLabel* MakeLabel(QWidget* parent, const char* name, int left, int top, const QString& caption) {
    auto* label = new QLabel(parent);
    label->setObjectName(QString::fromLatin1(name));
    label->move(left, top);
    SetCaption(label, caption);
    return label;
}

QPushButton* MakeButton(QWidget* parent, const char* name, const QRect& place, const QString& caption,
                        int fontPixels) {
    auto* button = new QPushButton(caption, parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setGeometry(place);
    button->setFont(FormFont(Face::Terminal, fontPixels));
    BlackText(button);
    return button;
}

QGroupBox* MakeGroupBox(QWidget* parent, const char* name, const QRect& place, const QString& caption) {
    auto* box = new QGroupBox(caption, parent);
    box->setObjectName(QString::fromLatin1(name));
    box->setGeometry(place);
    box->setFont(FormFont(Face::Times, 15));
    Colour(box, Lime);
    return box;
}

QAction* MakeItem(QMenu* menu, const char* name, const QString& caption) {
    QAction* item = menu->addAction(caption);
    item->setObjectName(QString::fromLatin1(name));
    return item;
}

}  // namespace

std::string PositionTip(const std::string& readout) {
    if (readout == "PASS") return "pass";
    int x = 0, y = 0;
    char end = 0;
    if (std::sscanf(readout.c_str(), "X,Y=%d,%d%c", &x, &y, &end) != 2) return {};
    return qxj::GtpVertex({x, y});
}

bool WorkingFolderTakesGames(const std::string& programDir) {
    const QString here = QDir::currentPath();
    if (access(QFile::encodeName(here).constData(), W_OK) != 0) return false;
    const QFileInfo tiles(QDir(QString::fromStdString(programDir)).filePath(QStringLiteral(QXJ_TILES_FROM_PROGRAM)));
    return !tiles.exists() || tiles.canonicalFilePath() != QFileInfo(here).canonicalFilePath();
}

void SetCaption(QLabel* label, const QString& text) {
    label->setText(text);
    label->adjustSize();
}

TForm1::TForm1(const std::string& programDir) : programDir_(programDir) {
    BuildForm();
    view_ = std::make_unique<qxj::BoardView>(*surface_, game_);
    match_ = std::make_unique<qxj::Match>(game_, link_.table, *this, *view_);
    // The names are the game's information: the keeper holds them as they are typed.
    const auto names = [this] { keeper_.SetNames(BName->text().toStdString(), WName->text().toStdString()); };
    names();
    connect(BName, &QLineEdit::textChanged, this, names);
    connect(WName, &QLineEdit::textChanged, this, names);
    if (const char* forgets = std::getenv("QXJBOARD_FAR_END_FORGETS"))
        match_->SetFarEndForgets(*forgets != '\0' && std::string_view(forgets) != "0");
    FormCreate();
    ShowLaunchNote();
    BuildCountNotes();
}

TForm1::~TForm1() = default;

void TForm1::BuildForm() {
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(QStringLiteral("QXJ GO BOARD"));
    setFont(FormFont(Face::Gothic, 13));
    BlackText(this);

    surface_ = new FormSurface(*this, this);
    surface_->setObjectName(QStringLiteral("ClientArea"));
    // A press on the board takes the keys from a name box clicked before.
    surface_->setFocusPolicy(Qt::ClickFocus);
    Colour(surface_, Blue);
    setCentralWidget(surface_);

    // In the order of the form description, which is also the stacking order.
    BuildReadouts();
    PassBtn = MakeButton(surface_, "PassBtn", QRect(160, 360, 50, 25), QStringLiteral("Pass"), 15);
    BuildNamePanel();
    BuildStatusBar();
    BuildButtons();

    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setInterval(100);

    BuildMenu();

    // The client area below the menu is 632 x 434, the status bar along its bottom 15 high.
    resize(632, MainMenu1->sizeHint().height() + 434);
    move(112, 66);

    connect(Timer1, &QTimer::timeout, this, &TForm1::Timer1Timer);
    connect(StartBtn, &QPushButton::clicked, this, &TForm1::Start1Click);
    connect(ResetBtn, &QPushButton::clicked, this, &TForm1::Reset1Click);
    connect(PassBtn, &QPushButton::clicked, this, &TForm1::PassBtnClick);
    connect(Image1, &ClickableImage::clicked, this, &TForm1::Black1Click);
    connect(Image2, &ClickableImage::clicked, this, &TForm1::White1Click);
}

// The move number, the title, and a box for each colour: its latest move, prisoners and time.
void TForm1::BuildReadouts() {
    Moves = MakeLabel(surface_, "Moves", 26, 78, QStringLiteral("Turn"));
    Moves->setFont(FormFont(Face::Times, 19));
    SetCaption(Moves, Moves->text());
    Label3 = MakeLabel(surface_, "Label3", 26, 19, QStringLiteral("QXJ"));
    Label3->setFont(FormFont(Face::Times, 21));
    SetCaption(Label3, Label3->text());

    GroupBox1 = MakeGroupBox(surface_, "GroupBox1", QRect(26, 115, 144, 91), QStringLiteral("BLACK"));
    BlackPosition = MakeLabel(GroupBox1, "BlackPosition", 20, 20, QStringLiteral("X,Y="));
    BlackHama = MakeLabel(GroupBox1, "BlackHama", 20, 46, QStringLiteral("Hama="));
    BlackTime = MakeLabel(GroupBox1, "BlackTime", 20, 72, QStringLiteral("Time="));

    GroupBox2 = MakeGroupBox(surface_, "GroupBox2", QRect(26, 235, 144, 91), QStringLiteral("WHITE"));
    // The form has always had this one label without a name or a text; it keeps both.
    MakeLabel(GroupBox2, "", 20, 20, QString());
    WhitePosition = MakeLabel(GroupBox2, "WhitePosition", 20, 20, QStringLiteral("X,Y="));
    WhiteHama = MakeLabel(GroupBox2, "WhiteHama", 20, 46, QStringLiteral("Hama="));
    WhiteTime = MakeLabel(GroupBox2, "WhiteTime", 20, 72, QStringLiteral("Time="));
}

// The yellow panel: the stone pictures that choose a colour, "MyColor is", and the two names.
void TForm1::BuildNamePanel() {
    Panel1 = new QFrame(surface_);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setFrameStyle(QFrame::Panel | QFrame::Raised);
    Panel1->setGeometry(184, 3, 417, 58);
    Colour(Panel1, Yellow);
    Label1 = MakeLabel(Panel1, "Label1", 130, 12, QStringLiteral("Name"));
    Label2 = MakeLabel(Panel1, "Label2", 130, 34, QStringLiteral("Name"));
    for (QLabel* label : {Label1, Label2}) {
        label->setFont(FormFont(Face::Terminal, 15));
        SetCaption(label, label->text());
    }
    Image1 = new ClickableImage(Panel1);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setGeometry(88, 9, 17, 17);
    Image1->setPixmap(QPixmap(BlackStonePicture));
    Image2 = new ClickableImage(Panel1);
    Image2->setObjectName(QStringLiteral("Image2"));
    Image2->setGeometry(88, 33, 17, 17);
    Image2->setPixmap(QPixmap(WhiteStonePicture));
    MyBlack = MakeLabel(Panel1, "MyBlack", 6, 12, QString());
    MyWhite = MakeLabel(Panel1, "MyWhite", 5, 33, QString());
    for (QLabel* label : {MyBlack, MyWhite}) label->setFont(FormFont(Face::Terminal, 13));
    SetCaption(MyBlack, QStringLiteral("MyColor is"));
    SetCaption(MyWhite, QString());
    WName = new QLineEdit(QStringLiteral("WName"), Panel1);
    WName->setObjectName(QStringLiteral("WName"));
    WName->setGeometry(184, 29, 209, 21);
    BName = new QLineEdit(QStringLiteral("BName"), Panel1);
    BName->setObjectName(QStringLiteral("BName"));
    BName->setGeometry(184, 5, 209, 21);
}

void TForm1::BuildStatusBar() {
    // Panel 0 the port, panel 1 the state of play.
    StatusBar1 = new PanelStatusBar(this, {100, 50}, {QStringLiteral("ComPort"), QStringLiteral("Status")});
    StatusBar1->setObjectName(QStringLiteral("StatusBar1"));
    StatusBar1->setFixedHeight(15);
    setStatusBar(StatusBar1);
}

// Start and Reset (Pass stands earlier in the stacking order), and the keyboard's order.
void TForm1::BuildButtons() {
    StartBtn = MakeButton(surface_, "StartBtn", QRect(96, 360, 50, 25), QStringLiteral("Start"), 13);
    ResetBtn = MakeButton(surface_, "ResetBtn", QRect(34, 360, 50, 25), QStringLiteral("Reset"), 13);

    setTabOrder(StartBtn, WName);
    setTabOrder(WName, BName);
    setTabOrder(BName, PassBtn);
    setTabOrder(PassBtn, ResetBtn);
    StartBtn->setFocus();
    // An arrow on a button would walk the focus into a name box, and the next keys typed would
    // rename a player; the names are reached by a click or Tab only.
    for (QPushButton* button : {PassBtn, StartBtn, ResetBtn}) button->installEventFilter(this);
}

void TForm1::BuildMenu() {
    MainMenu1 = menuBar();
    MainMenu1->setObjectName(QStringLiteral("MainMenu1"));
    auto menu = [this](const char* name, const QString& caption) {
        QMenu* m = MainMenu1->addMenu(caption);
        m->setObjectName(QString::fromLatin1(name));
        return m;
    };
    FileF1 = menu("FileF1", QStringLiteral("&File"));
    SaveS1 = MakeItem(FileF1, "SaveS1", QStringLiteral("&Save"));
    N1 = FileF1->addSeparator();
    N1->setObjectName(QStringLiteral("N1"));
    ExitX1 = MakeItem(FileF1, "ExitX1", QStringLiteral("E&xit"));
    ComPortP1 = menu("ComPortP1", QStringLiteral("Com&Port"));
    Com11 = MakeItem(ComPortP1, "Com11", QStringLiteral("Com&1"));
    Com21 = MakeItem(ComPortP1, "Com21", QStringLiteral("Com&2"));
    Color1 = menu("Color1", QStringLiteral("My&Color"));
    Black1 = MakeItem(Color1, "Black1", QStringLiteral("&Black"));
    White1 = MakeItem(Color1, "White1", QStringLiteral("&White"));
    Game1 = menu("Game1", QStringLiteral("&Game"));
    Start1 = MakeItem(Game1, "Start1", QStringLiteral("&Start"));
    Reset1 = MakeItem(Game1, "Reset1", QStringLiteral("&Reset"));
    BuildTermsMenus();
    HelpH1 = menu("HelpH1", QStringLiteral("&Help"));
    VersionA1 = MakeItem(HelpH1, "VersionA1", QStringLiteral("&About"));
    BuildViewMenu();

    connect(SaveS1, &QAction::triggered, this, &TForm1::SaveS1Click);
    connect(ExitX1, &QAction::triggered, this, &TForm1::ExitX1Click);
    connect(Start1, &QAction::triggered, this, &TForm1::Start1Click);
    connect(Reset1, &QAction::triggered, this, &TForm1::Reset1Click);
    connect(VersionA1, &QAction::triggered, this, &TForm1::VersionA1Click);

    // The marks are the handlers' to set: a checkable item would flip its own mark when chosen, so
    // that flip is undone before the handler runs (a locked command must leave the marks alone).
    const std::pair<QAction*, void (TForm1::*)()> settings[] = {
        {Com11, &TForm1::Com11Click}, {Com21, &TForm1::Com21Click},
        {Black1, &TForm1::Black1Click}, {White1, &TForm1::White1Click}};
    for (const auto& [item, handler] : settings) {
        item->setCheckable(true);
        connect(item, &QAction::triggered, this, [this, item = item, handler = handler](bool checked) {
            item->setChecked(!checked);
            (this->*handler)();
        });
    }
    Com11->setChecked(true);
    Black1->setChecked(true);
}

void TForm1::BuildTermsMenus() {
    Game1->addSeparator()->setObjectName(QStringLiteral("N2"));
    TakeBack1 = MakeItem(Game1, "TakeBack1", QStringLiteral("&Take Back"));
    TakeBack1->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Z));
    connect(TakeBack1, &QAction::triggered, this, &TForm1::TakeBack1Click);
    Handicap1 = Game1->addMenu(QStringLiteral("&Handicap"));
    Handicap1->setObjectName(QStringLiteral("Handicap1"));
    Komi1 = Game1->addMenu(QStringLiteral("&Komi"));
    Komi1->setObjectName(QStringLiteral("Komi1"));
    // As the port and the colour: the handler sets the marks, a locked choice leaves them.
    // Each item carries its value (none for the usual komi), which ShowTerms marks.
    const auto choice = [this](QMenu* menu, const QString& name, const QString& caption, const QVariant& value,
                               auto handler) {
        QAction* item = MakeItem(menu, name.toLatin1().constData(), caption);
        item->setCheckable(true);
        item->setData(value);
        connect(item, &QAction::triggered, this, [this, item, handler](bool checked) {
            item->setChecked(!checked);
            handler();
            ShowTerms();
        });
        return item;
    };
    HandicapItems.push_back(choice(Handicap1, QStringLiteral("HandicapNone"), QStringLiteral("&None"), 0,
                                   [this] { SetHandicap(0); }));
    for (int32_t n = 2; n <= 9; ++n)
        HandicapItems.push_back(choice(Handicap1, QStringLiteral("Handicap%1").arg(n), QStringLiteral("&%1").arg(n), n,
                                       [this, n] { SetHandicap(n); }));
    KomiItems.push_back(choice(Komi1, QStringLiteral("KomiUsual"), QStringLiteral("&Usual (5.5, 0.5 with a handicap)"),
                               QVariant(), [this] { SetKomi(std::nullopt); }));
    KomiItems.push_back(choice(Komi1, QStringLiteral("Komi0"), QStringLiteral("0"), 0.0, [this] { SetKomi(0.0); }));
    for (int32_t half = 0; half <= 9; ++half) {
        const double komi = half + 0.5;
        KomiItems.push_back(choice(Komi1, QStringLiteral("Komi%1_5").arg(half), QString::number(komi), komi,
                                   [this, komi] { SetKomi(komi); }));
    }
    ShowTerms();
}

void TForm1::BuildViewMenu() {
    View1 = MainMenu1->addMenu(QStringLiteral("&View"));
    View1->setObjectName(QStringLiteral("View1"));
    Coordinates1 = MakeItem(View1, "Coordinates1", QStringLiteral("&Coordinates"));
    Coordinates1->setCheckable(true);
    Coordinates1->setChecked(preferences_.coordinates);
    connect(Coordinates1, &QAction::triggered, this, [this](bool on) { SetCoordinates(on); });
}

void TForm1::SetCoordinates(bool on) {
    Coordinates1->setChecked(on);
    if (preferences_.coordinates == on) return;
    preferences_.coordinates = on;
    preferences_.Save();
    using namespace qxj;
    // The margin only: the board's tiles are not touched.
    const QRect around(TileLeft(0), TileTop(0), TileSize * (BoardSize + 2), TileSize * (BoardSize + 2));
    surface_->update(QRegion(around) - QRegion(BoardLeft, BoardTop, BoardPixels, BoardPixels));
}

void TForm1::PaintCoordinates(QPainter& painter, const QRegion& region) {
    using namespace qxj;
    QRegion margin = region & (QRegion(TileLeft(0), TileTop(0), TileSize * (BoardSize + 2), TileSize * (BoardSize + 2)) -
                               QRegion(BoardLeft, BoardTop, BoardPixels, BoardPixels));
    // The count's legend stands in the right margin while it is shown; the numbers give way to it.
    if (legend_ && legend_->isVisible()) margin -= legend_->geometry();
    if (margin.isEmpty()) return;
    painter.save();
    painter.setClipRegion(margin);
    painter.setFont(FormFont(Face::Gothic, 11));
    painter.setPen(Qt::white);
    const int32_t last = BoardSize + 1;
    for (int32_t v = 1; v <= BoardSize; ++v) {
        // Through GTP's own words, so that the labels say what the read-outs' tips and GTP say.
        const std::string vertex = GtpVertex({v, v});
        const QString letter = QString::fromLatin1(vertex.substr(0, 1).c_str());
        const QString number = QString::number(BoardSize + 1 - v);
        // Below only: the name panel covers all but the lowest six rows of the margin above the board.
        painter.drawText(QRect(TileLeft(v), TileTop(last), TileSize, TileSize), Qt::AlignCenter, letter);
        for (const int32_t column : {0, last})
            painter.drawText(QRect(TileLeft(column), TileTop(v), TileSize, TileSize), Qt::AlignCenter, number);
    }
    painter.restore();
}

void TForm1::ShowTerms() {
    const qxj::NextTerms terms = match_ ? match_->Terms() : qxj::NextTerms{};
    const int32_t handicap = terms.handicap < 2 ? 0 : terms.handicap;
    for (QAction* item : HandicapItems) item->setChecked(item->data().toInt() == handicap);
    for (QAction* item : KomiItems)
        item->setChecked(item->data().isValid() ? terms.komi && *terms.komi == item->data().toDouble() : !terms.komi);
}

bool TForm1::SetHandicap(int32_t handicap) {
    if (handicap != 0 && (handicap < 2 || handicap > 9)) return false;
    qxj::NextTerms terms = match_->Terms();
    terms.handicap = handicap;
    const bool set = match_->SetNextTerms(terms);
    ShowTerms();
    return set;
}

bool TForm1::SetKomi(std::optional<double> komi) {
    if (komi && !qxj::ValidKomi(*komi)) return false;
    qxj::NextTerms terms = match_->Terms();
    terms.komi = komi;
    const bool set = match_->SetNextTerms(terms);
    ShowTerms();
    return set;
}

void TForm1::TakeBack1Click() { match_->TakeBackClick(); }

void TForm1::StartupFailure(const QString& text, bool error) {
    // Only the first failure waits for the user; once the end is asked for, later ones show no box.
    if (!endRequested_) {
        QMessageBox box(error ? QMessageBox::Critical : QMessageBox::NoIcon, Title, text, QMessageBox::Ok, this);
        box.exec();
    }
}

void TForm1::FormCreate() {
    link_ = qxj::LoadLink(programDir_, [this](const std::string& message) {
        StartupFailure(QString::fromStdString(message), false);
        endRequested_ = true;
    });

    const QString imageError = view_->LoadBoardImages();
    if (!imageError.isEmpty()) {
        StartupFailure(imageError, true);
        return;
    }

    qxj::ResetGame(game_);
    // Only a library that can take moves back offers it; one with the five plays as ever.
    TakeBack1->setEnabled(match_->CanTakeBack());
    game_.ComPort = 1;
    game_.MyColor = qxj::Black;
    StatusBar1->SetPanelText(0, QStringLiteral("COM1"));
    StatusBar1->SetPanelText(1, QStringLiteral("Game Waiting to Start"));
    SetCaption(Moves, QStringLiteral("Turn"));
    SetCaption(BlackPosition, QStringLiteral("X,Y="));
    SetCaption(BlackHama, QStringLiteral("Hama=0"));
    SetCaption(BlackTime, qxj::TimeText(0.0));
    SetCaption(WhitePosition, QStringLiteral("X,Y="));
    SetCaption(WhiteHama, QStringLiteral("Hama=0"));
    SetCaption(WhiteTime, qxj::TimeText(0.0));
}

void TForm1::ShowLaunchNote() {
    const qxj::LaunchNote note = qxj::ReadLaunchNote();
    noticeDue_ = note.gnugoMissing;
    // Beside the form's own controls, not among them: the free strip below the buttons and the
    // board, above the status bar, in white to stand apart from the form's black captions.
    opponent_ = new QLabel(surface_);
    opponent_->setObjectName(QStringLiteral("Opponent"));
    opponent_->setGeometry(26, 396, 590, 17);
    QPalette palette = opponent_->palette();
    palette.setColor(QPalette::WindowText, Qt::white);
    opponent_->setPalette(palette);
    const QString text = QString::fromStdString(note.opponent);
    opponent_->setText(opponent_->fontMetrics().elidedText(text, Qt::ElideRight, opponent_->width()));
    opponent_->setToolTip(text);
    opponent_->setVisible(!text.isEmpty());
}

void TForm1::BuildCountNotes() {
    const auto white = [](QWidget* widget) {
        QPalette palette = widget->palette();
        palette.setColor(QPalette::WindowText, Qt::white);
        widget->setPalette(palette);
    };
    // Under the WHITE box and above the buttons, beside the read-outs a player follows in the game.
    result_ = new QLabel(surface_);
    result_->setObjectName(QStringLiteral("CountResult"));
    result_->setGeometry(26, 332, 190, 24);
    result_->setFont(FormFont(Face::Times, 19));
    white(result_);
    result_->hide();
    // Right of the board, below the name panel: the one column the form leaves free.
    legend_ = new MarkLegend(*view_, surface_);
    legend_->setObjectName(QStringLiteral("MarksLegend"));
    legend_->setGeometry(563, 67, 67, MarkLegend::EntryHeight * 4);
    legend_->setFont(FormFont(Face::Gothic, 11));
    legend_->setToolTip(QStringLiteral(
        "The count's marks. dead: a stone taken off as dead. unsettled: taken off as dead, though its group "
        "would live if its side moved first. Black's, White's: a point of that side's territory.\n"
        "A press on a stone makes its chain dead or alive again."));
    legend_->hide();
}

bool TForm1::ResumeGame(const std::string& what) {
    if (endRequested_ || game_.GameState != qxj::Idle) return false;
    const qxj::GameToContinue found = qxj::FindGameToContinue(what, keeper_.KeptFolder());
    if (!found.game) {
        QMessageBox box(QMessageBox::Warning, Title,
                        QStringLiteral("The game cannot be continued from\n%1\n\n%2")
                            .arg(QDir::toNativeSeparators(QFile::decodeName(found.file.c_str())),
                                 QString::fromStdString(found.game.error())),
                        QMessageBox::Ok, this);
        box.exec();
        return false;
    }
    qxj::TakeGameFrom(game_, found.game->game);
    keeper_.Continued(found.file);
    // The keeper takes the record's names from the boxes, as they hold them.
    BName->setText(QString::fromStdString(found.game->blackName));
    WName->setText(QString::fromStdString(found.game->whiteName));
    view_->DrawBoard();
    if (const auto last = qxj::LastMove(game_)) view_->DrawLastMove(last->x, last->y);
    match_->Resumed();
    return true;
}

void TForm1::FormPaint(QPainter& painter, const QRegion& region) {
    view_->Paint(painter, region);
    if (preferences_.coordinates) PaintCoordinates(painter, region);
}

void TForm1::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    // An uncovered or restored window is shown from what the toolkit kept, without a paint event;
    // the board must hear of it.
    if (QWindow* window = windowHandle()) window->installEventFilter(this);
}

bool TForm1::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress && watched != windowHandle()) {
        switch (static_cast<QKeyEvent*>(event)->key()) {
        case Qt::Key_Left: case Qt::Key_Right: case Qt::Key_Up: case Qt::Key_Down: return true;
        default: break;
        }
    }
    if (event->type() == QEvent::Expose && watched == windowHandle() && windowHandle()->isExposed()) {
        view_->Uncovered();
        // Once, over the window on the screen: a box before it would come up on its own.
        if (noticeDue_) {
            noticeDue_ = false;
            QTimer::singleShot(0, this, [this] {
                QMessageBox box(QMessageBox::Information, Title, QString::fromUtf8(qxj::GnuGoMissingText),
                                QMessageBox::Ok, this);
                box.exec();
            });
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

void TForm1::FormMouseDown(int X, int Y) {
    const qxj::Point point = qxj::PixelToPoint(X, Y);
    match_->LocalStone(point.x, point.y);
}

void TForm1::Timer1Timer() { match_->Timer1Timer(); }
void TForm1::Start1Click() { match_->Start1Click(); }
void TForm1::Reset1Click() { match_->Reset1Click(); }
void TForm1::PassBtnClick() { match_->PassBtnClick(); }

void TForm1::SetPort(int32_t port) {
    if (game_.GameState != qxj::Idle) return;
    game_.ComPort = port;
    (port == 1 ? Com11 : Com21)->setChecked(true);
    (port == 1 ? Com21 : Com11)->setChecked(false);
    StatusBar1->SetPanelText(0, port == 1 ? QStringLiteral("COM1") : QStringLiteral("COM2"));
}

void TForm1::SetColour(int32_t colour) {
    if (game_.GameState != qxj::Idle) return;
    game_.MyColor = colour;
    (colour == qxj::Black ? Black1 : White1)->setChecked(true);
    (colour == qxj::Black ? White1 : Black1)->setChecked(false);
    SetCaption(colour == qxj::Black ? MyBlack : MyWhite, QStringLiteral("MyColor is"));
    SetCaption(colour == qxj::Black ? MyWhite : MyBlack, QString());
}

void TForm1::Com11Click() { SetPort(1); }
void TForm1::Com21Click() { SetPort(2); }
void TForm1::Black1Click() { SetColour(qxj::Black); }
void TForm1::White1Click() { SetColour(qxj::White); }

void TForm1::SaveS1Click() { SaveGameRecord(); }

void TForm1::ExitX1Click() {
    // A tick or a press may already wait in this pass of the event loop: it must find the timer
    // stopped and the turn cycle ended, never the unloaded library.
    Timer1->stop();
    match_->Close();
    if (link_.table.closecom) link_.table.closecom();
    qxj::UnloadLink(link_);
    QCoreApplication::exit(0);
}

void TForm1::VersionA1Click() { ShowMessage("QXJ Game Board Ver.1.1"); }

void TForm1::SetReadout(qxj::Readout which, const std::string& text) {
    QLabel* label = nullptr;
    switch (which) {
    case qxj::Readout::Moves: label = Moves; break;
    case qxj::Readout::BlackPosition: label = BlackPosition; break;
    case qxj::Readout::BlackHama: label = BlackHama; break;
    case qxj::Readout::WhitePosition: label = WhitePosition; break;
    case qxj::Readout::WhiteHama: label = WhiteHama; break;
    }
    SetCaption(label, QString::fromStdString(text));
    if (which == qxj::Readout::BlackPosition || which == qxj::Readout::WhitePosition)
        label->setToolTip(QString::fromStdString(PositionTip(text)));
}

void TForm1::SetTimeReadout(int32_t colour, double days) {
    SetCaption(colour == qxj::Black ? BlackTime : WhiteTime, qxj::TimeText(days));
}

void TForm1::SetStatus(const std::string& text) { StatusBar1->SetPanelText(1, QString::fromStdString(text)); }

void TForm1::ShowMessage(const std::string& text) { ShowFailure(text, {}); }

void TForm1::ShowFailure(const std::string& text, const std::string& cause) {
    QMessageBox box(QMessageBox::NoIcon, Title, QString::fromStdString(text), QMessageBox::Ok, this);
    // The box's own text stays the board's; the cause goes beneath it, in one box, one OK.
    if (!cause.empty()) box.setInformativeText(QString::fromStdString(cause));
    box.exec();
}

void TForm1::Beep() { QApplication::beep(); }

void TForm1::SetTimer(bool on) {
    if (on) Timer1->start();
    else Timer1->stop();
}

void TForm1::Sleep(int milliseconds) { std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds)); }

void TForm1::DrawBoard() { view_->DrawBoard(); }

void TForm1::ShowCount(const qxj::FinalCount* count) {
    if (count) view_->ShowCount(count->dead, count->count.owner, count->unsettled);
    else view_->ClearCount();
    // The status bar keeps its short text; the words and what its figures are come beside it.
    const QString explained = count ? QString::fromStdString(qxj::CountExplained(count->count)) : QString();
    result_->setText(count ? QString::fromStdString(qxj::ResultWords(count->count)) : QString());
    result_->setToolTip(explained);
    StatusBar1->setToolTip(explained);
    result_->setVisible(count != nullptr);
    legend_->setVisible(count != nullptr);
}

QFileDialog& TForm1::SaveDialog() {
    if (!SaveDialog1) {
        SaveDialog1 = new QFileDialog(this);
        SaveDialog1->setObjectName(QStringLiteral("SaveDialog1"));
        qxj::ConfigureSaveDialog(*SaveDialog1);
        // Started from the menu, the working directory is the installed tiles' folder: no place
        // for games. The first save offers the home folder then; the last saved name wins later.
        SaveDialog1->setDirectory(WorkingFolderTakesGames(programDir_) ? QDir::currentPath() : QDir::homePath());
    }
    return *SaveDialog1;
}

void TForm1::SaveGameRecord() { qxj::SaveGameRecord(SaveDialog(), this, keeper_); }

void TForm1::RecordChanged(qxj::RecordEvent event) {
    switch (event) {
    case qxj::RecordEvent::Started: keeper_.Started(); return;
    case qxj::RecordEvent::Changed: keeper_.Changed(); return;
    case qxj::RecordEvent::Ended: keeper_.Ended(); return;
    case qxj::RecordEvent::Cleared: keeper_.Cleared(); return;
    }
}

std::string TForm1::AwaitFreshLine() {
    if (qxj::ReadLaunchedLine() != qxj::LaunchedLine::Fresh || !openedCable_) return {};
    const std::string device = qxj::PortDevice(game_.ComPort);
    if (device != openedDevice_) return {};
    // The launcher lays the next cable once the last one's far end has noticed the line let go
    // (half a second to a second). Opened before that, the line would reach the old far end, or none.
    const auto fresh = [&] {
        const auto now = qxj::StampOf(device);
        return now && !(*now == *openedCable_);
    };
    if (fresh()) return {};
    // The board as it now stands (cleared for the next game) shows while the thread waits.
    repaint();
    const auto until = std::chrono::steady_clock::now() + qxj::FreshLineWait;
    while (std::chrono::steady_clock::now() < until) {
        if (fresh()) return {};
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    std::fprintf(stderr, "qxjboard: no fresh opponent came to %s\n", device.c_str());
    return qxj::NoFreshLineCause;
}

std::string TForm1::LineGoneCause() {
    // Only the launcher's one cable to another board goes for good; the library's cause names it
    // by its temporary path, which says nothing to the person.
    const qxj::LaunchedLine line = qxj::ReadLaunchedLine();
    if (line != qxj::LaunchedLine::Pair && line != qxj::LaunchedLine::Tcp) return {};
    const std::string device = qxj::PortDevice(game_.ComPort);
    if (device.empty() || qxj::StampOf(device)) return {};
    return line == qxj::LaunchedLine::Pair ? qxj::PairGoneCause : qxj::TcpGoneCause;
}

void TForm1::HandOver() {
    openedDevice_ = qxj::PortDevice(game_.ComPort);
    openedCable_ = qxj::StampOf(openedDevice_);
    // The launcher names the file when a fresh opponent can be given the game; nothing else reads it.
    const char* path = std::getenv("QXJBOARD_HANDOVER");
    if (!path || !*path) return;
    // The far end then starts from an empty board, and the position check tells the two apart.
    if (const qxj::Status written = keeper_.HandOver(path); !written)
        std::fprintf(stderr, "qxjboard: the game could not be handed over in %s\n", written.error().c_str());
}

bool TForm1::Ask(const std::string& text) {
    return QMessageBox::question(this, Title, QString::fromStdString(text), QMessageBox::Yes | QMessageBox::No,
                                 QMessageBox::No) == QMessageBox::Yes;
}

void TForm1::KeptCopyFailed(const std::string& why) {
    // Queued to the window's thread, where it runs between handlers, never in the middle of a
    // move; the game goes on under the box.
    QMetaObject::invokeMethod(
        this,
        [this, why] {
            QMessageBox::warning(this, Title,
                                 QStringLiteral("The game so far could not be kept in\n%1\n\nPlay goes on; later "
                                                "failures of this game are reported on standard error only.")
                                     .arg(QString::fromStdString(why)));
        },
        Qt::QueuedConnection);
}

void PrepareApplication() {
    // Qt's file dialog keeps its folder, history and view in a settings file of the user's
    // (~/.config/QtProject.conf) and reads them back the next run. None of that is to outlive a
    // run (only the View choices are kept, in a file of our own), so Qt's settings files are looked
    // for below a device, where none can be read or made.
    for (const QSettings::Scope scope : {QSettings::UserScope, QSettings::SystemScope})
        QSettings::setPath(QSettings::NativeFormat, scope, QStringLiteral("/dev/null"));
    QApplication::setApplicationName(Title);
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
}
