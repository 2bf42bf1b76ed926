// The main window: its controls, menus and handlers. It wires the controls to the turn cycle, the
// board view, the game record and the link library; the decisions live in those modules.
#pragma once

#include <QLabel>
#include <QMainWindow>
#include <QStatusBar>
#include <QStringList>

#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "game_keeper.h"
#include "launch_note.h"
#include "board_view.h"
#include "form_widgets.h"
#include "game.h"
#include "loader.h"
#include "match.h"
#include "preferences.h"

class QAction;
class QFileDialog;
class QFrame;
class QGroupBox;
class QLineEdit;
class QMenu;
class QMenuBar;
class QPushButton;
class QTimer;

class TForm1 final : public QMainWindow, public qxj::MatchWindow {
    Q_OBJECT
public:
    // Builds every control, then runs FormCreate. The link library is looked for in `programDir`
    // only; the tile images in the current working directory.
    explicit TForm1(const std::string& programDir);
    ~TForm1() override;

    // True once a start-up failure has asked the application to end; the event loop must not run.
    bool EndRequested() const { return endRequested_; }

    // Puts the game of the record `what` (a file's path, or "last": the newest kept copy of a game
    // that did not end) on the board, to be continued with Start; the names come from the record.
    // A file that cannot be continued shows one box naming it and saying why, and leaves the board
    // empty. Nothing is written either way. True when the game is on the board.
    bool ResumeGame(const std::string& what);

    // The named components of the form.
    QLabel* Moves;
    QTimer* Timer1;
    QMenuBar* MainMenu1;
    QMenu* FileF1;
    QAction* SaveS1;
    QMenu* ComPortP1;
    QAction* Com11;
    QAction* Com21;
    QMenu* Color1;
    QAction* Black1;
    QAction* White1;
    QGroupBox* GroupBox1;
    QLabel* BlackPosition;
    QLabel* BlackHama;
    QLabel* BlackTime;
    QGroupBox* GroupBox2;
    QLabel* WhitePosition;
    QLabel* WhiteHama;
    QLabel* WhiteTime;
    QPushButton* PassBtn;
    QFileDialog* SaveDialog1 = nullptr;  // made on first use: see SaveDialog()
    QFrame* Panel1;
    QLineEdit* WName;
    QLineEdit* BName;
    QLabel* Label1;
    QLabel* Label2;
    ClickableImage* Image1;
    ClickableImage* Image2;
    QLabel* Label3;
    PanelStatusBar* StatusBar1;
    QAction* N1;
    QAction* ExitX1;
    QMenu* Game1;
    QAction* Start1;
    QAction* Reset1;
    // Beside the form's own items, at the end of the Game menu.
    QAction* TakeBack1;
    QMenu* Handicap1;
    QMenu* Komi1;
    std::vector<QAction*> HandicapItems;  // None, 2 .. 9
    std::vector<QAction*> KomiItems;      // the usual one, 0, 0.5 .. 9.5
    QMenu* HelpH1;
    QAction* VersionA1;
    // Beside the form's menus, after Help: choices kept in the settings file (app/preferences.h).
    QMenu* View1;
    QAction* Coordinates1;
    QPushButton* StartBtn;
    QPushButton* ResetBtn;
    QLabel* MyBlack;
    QLabel* MyWhite;

    // The surface the board is drawn on; its origin is the client area's, below the menu bar.
    QWidget* Surface() const { return surface_; }

    // Handlers.
    void FormCreate();
    void FormPaint(QPainter& painter, const QRegion& region);
    void FormMouseDown(int X, int Y);
    void Timer1Timer();
    void Start1Click();
    void Reset1Click();
    void PassBtnClick();
    void Com11Click();
    void Com21Click();
    void Black1Click();
    void White1Click();
    void SaveS1Click();
    void ExitX1Click();
    void VersionA1Click();
    void TakeBack1Click();
    // A-T and 1-19 in the margin around the board, on or off; remembered for the next runs.
    void SetCoordinates(bool on);

    // The terms of the next games (no setting is kept between runs): handicap 0 or 2..9, the komi
    // or none for the usual one. Only while no game is under way; false, changing nothing, else.
    bool SetHandicap(int32_t handicap);
    bool SetKomi(std::optional<double> komi);

    // The turn cycle's view of the window.
    void SetReadout(qxj::Readout which, const std::string& text) override;
    void SetTimeReadout(int32_t colour, double days) override;
    void SetStatus(const std::string& text) override;
    void ShowMessage(const std::string& text) override;
    void ShowFailure(const std::string& text, const std::string& cause) override;
    void Beep() override;
    void SetTimer(bool on) override;
    void Sleep(int milliseconds) override;
    void DrawBoard() override;
    void SaveGameRecord() override;
    void RecordChanged(qxj::RecordEvent event) override;
    void ShowCount(const qxj::FinalCount* count) override;
    void HandOver() override;
    std::string AwaitFreshLine() override;
    std::string LineGoneCause() override;
    bool Ask(const std::string& text) override;

    // SaveDialog1, made and set up the first time it is needed: a file dialog is costly to build
    // and most runs never save. It then lives, with what it remembers, as long as the window.
    QFileDialog& SaveDialog();

    qxj::GameData& Game() { return game_; }
    const qxj::GameData& Game() const { return game_; }
    qxj::BoardView& View() { return *view_; }
    qxj::LoadedLink& Link() { return link_; }
    // The count shown after a game ended by two passes; null when there is none.
    const qxj::FinalCount* ShownCount() const { return match_->CurrentCount(); }
    const qxj::KeptCopy& KeptRecord() const { return keeper_.Kept(); }
    // Who the opponent is, as the launcher named it, below the board; hidden when it named none.
    QLabel* OpponentLabel() const { return opponent_; }
    // While a count is shown: who won, in words, with the count explained in its tip; and beside
    // the board, what each of the count's marks means. Hidden otherwise.
    QLabel* ResultLabel() const { return result_; }
    QWidget* MarksLegend() const { return legend_; }

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // One builder a part of the form, called in the form's stacking order.
    void BuildForm();
    void BuildReadouts();
    void BuildNamePanel();
    void BuildStatusBar();
    void BuildButtons();
    void BuildMenu();
    void StartupFailure(const QString& text, bool error);
    // What the launcher told: the opponent's name below the board, and a box once the window shows.
    void ShowLaunchNote();
    // The result's words and the marks' legend, in free parts of the surface; hidden until a count.
    void BuildCountNotes();
    void SetPort(int32_t port);
    void SetColour(int32_t colour);
    void BuildTermsMenus();
    void BuildViewMenu();
    void PaintCoordinates(QPainter& painter, const QRegion& region);
    // The marks of the Handicap and Komi items, as the next terms are.
    void ShowTerms();
    // Called on the kept copy's thread.
    void KeptCopyFailed(const std::string& why);

    qxj::GameData game_;
    std::string programDir_;
    qxj::LoadedLink link_;
    QWidget* surface_ = nullptr;
    std::unique_ptr<qxj::BoardView> view_;
    std::unique_ptr<qxj::Match> match_;
    // Hears the game's events and writes its files; the kept copy is written on its own thread,
    // its first failure in a game is shown on the window's thread, and the window's end waits for
    // what was handed in (KeptCopy::EndWait at most).
    qxj::GameKeeper keeper_{game_, qxj::AutosaveFolder(), [this](const std::string& why) { KeptCopyFailed(why); }};
    bool endRequested_ = false;
    QLabel* opponent_ = nullptr;
    QLabel* result_ = nullptr;
    QWidget* legend_ = nullptr;
    qxj::Preferences preferences_ = qxj::Preferences::Load();
    bool noticeDue_ = false;  // the launcher's box about GNU Go, until the window first shows
    // The cable end the line was last opened on, as it was then: a fresh one is another.
    std::string openedDevice_;
    std::optional<qxj::CableStamp> openedCable_;
};

// False when the working directory is no place to offer for saving games: it takes no new files,
// or it is the tiles' folder of the installed program in `programDir`.
bool WorkingFolderTakesGames(const std::string& programDir);

// The point of a position read-out ("X,Y=16,4", "PASS") in letters and digits ("Q16", "pass");
// empty when it names none.
std::string PositionTip(const std::string& readout);

// Sets a label's caption and sizes the label to it, keeping its top-left corner.
void SetCaption(QLabel* label, const QString& text);

// Application-wide settings made once before the window is built: the title, the widget style.
void PrepareApplication();
