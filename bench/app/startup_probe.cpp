// Opens a window, writes "shown" on standard output once its first paint is done, and ends at once.
// Built twice from this file, with the same flags and libraries and the same application set-up: as
// the board (QXJ_BOARD_PROBE, the program's own window started the way main() starts it) and as a
// bare Qt main window of the same size, the yardstick; given a second argument "label", the bare
// window shows one line of text, which is what any text costs.
//   startup_probe_board RUNDIR
//   startup_probe_bare RUNDIR [label]
#include <QApplication>
#include <QDir>
#include <QEvent>
#include <QLabel>
#include <QMainWindow>
#include <QTimer>

#include <cstdio>
#include <cstdlib>
#include <unistd.h>

#include "form_fonts.h"
#include "gotest.h"

namespace {

// Says "shown" after the window's first paint event has been handled.
class FirstPaint final : public QObject {
public:
    explicit FirstPaint(QWidget* window) : window_(window) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == window_ && event->type() == QEvent::Paint && !seen_) {
            seen_ = true;
            QTimer::singleShot(0, [] {
                std::fputs("shown\n", stdout);
                std::fflush(stdout);
                _exit(0);  // the start-up is measured, not the teardown
            });
        }
        return false;
    }

private:
    QWidget* window_;
    bool seen_ = false;
};

}  // namespace

int main(int argc, char* argv[]) {
#ifdef QXJ_BOARD_PROBE
    std::thread fonts = ReadFontConfiguration();  // part of the program's start-up, not of the set-up
#endif
    QApplication application(argc, argv);
#ifdef QXJ_BOARD_PROBE
    if (fonts.joinable()) fonts.join();
#endif
    if (argc < 2) return 2;
    QDir::setCurrent(QString::fromLocal8Bit(argv[1]));
    PrepareApplication();
#ifdef QXJ_BOARD_PROBE
    TForm1 window(argv[1]);
    if (window.EndRequested()) return 1;
    QWidget* painted = window.Surface();
#else
    QMainWindow window;
    window.setWindowTitle(QStringLiteral("bare"));
    window.resize(632, 453);
    if (argc == 3 && QString::fromLocal8Bit(argv[2]) == QStringLiteral("label")) new QLabel(QStringLiteral("QXJ"), &window);
    QWidget* painted = &window;
#endif
    FirstPaint watcher(painted);
    painted->installEventFilter(&watcher);
    window.show();
    return application.exec();
}
