// Shows the real window with a game under way and saves a picture of the screen.
// Usage, from the repository root:
//   xvfb-run -a -s "-screen 0 800x600x24" build/tests/app/window_screenshot docs/screenshot.png
// The opponent's side of the link is a short script, so the picture needs no cable and no GNU Go;
// everything else (window, turn cycle, rules, tiles) is the program's own.
#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QScreen>
#include <QTimer>

#include <cstdio>
#include <utility>
#include <vector>

#include "gotest.h"

namespace {

// An opening: Black (the local player) clicks, White answers through the link.
const std::vector<std::pair<int, int>> LocalMoves = {{16, 4}, {4, 16}, {17, 16}, {15, 17}, {14, 3}, {3, 14}, {10, 16}};
const std::vector<std::pair<int, int>> ReplyMoves = {{4, 4}, {16, 16}, {16, 14}, {16, 17}, {3, 6}, {5, 15}, {17, 10}};
size_t replies = 0;
bool replyWaiting = false;

int32_t Yes(int32_t) { return QXJCOM_DONE; }
int32_t SendXY(int32_t, int32_t) {
    replyWaiting = true;
    return QXJCOM_DONE;
}
int32_t ReceiveXY(int32_t* x, int32_t* y) {
    if (!replyWaiting || replies >= ReplyMoves.size()) return QXJCOM_NO_MOVE;
    replyWaiting = false;
    *x = ReplyMoves[replies].first;
    *y = ReplyMoves[replies].second;
    ++replies;
    return QXJCOM_MOVE;
}
int32_t Close() { return QXJCOM_DONE; }

}  // namespace

int main(int argc, char* argv[]) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUTPUT.png\n", argv[0]);
        return 2;
    }
    QApplication application(argc, argv);
    PrepareApplication();
    const QString output = QDir::current().absoluteFilePath(QString::fromLocal8Bit(argv[1]));
    QDir::setCurrent(QStringLiteral(QXJ_RUN_DIR));
    TForm1 form(QXJ_RUN_DIR);
    if (form.EndRequested()) return 1;
    form.Link().table = {Yes, Yes, SendXY, ReceiveXY, Close};
    form.BName->setText(QStringLiteral("Honinbo Shusaku"));
    form.WName->setText(QStringLiteral("Gennan Inseki"));
    form.show();

    form.Start1Click();
    for (const auto& [x, y] : LocalMoves) {
        form.FormMouseDown(qxj::TileLeft(x) + 8, qxj::TileTop(y) + 8);
        form.Timer1Timer();
    }
    form.Timer1->stop();
    QTimer::singleShot(500, [&] {
        const QRect frame = form.frameGeometry();
        const QPixmap shot = form.screen()->grabWindow(0, frame.x(), frame.y(), frame.width(), frame.height());
        application.exit(shot.save(output) ? 0 : 1);
    });
    return application.exec();
}
