// A picture of a game in progress against GNU Go, every part real, for the docs (not a test).
// Usage, from the repository root:
//   xvfb-run -a -s "-screen 0 800x600x24" build/tests/e2e/game_screenshot docs/screenshot-game.png [MOVES]
// The board plays Black by presses on its surface, GNU Go (level 10, as ./run starts it) White over
// the cable of scripts/opponent.sh; after MOVES moves (default 50) the window is grabbed as the X
// server shows it, on the player's turn with the clocks running.
#include <QApplication>
#include <QLineEdit>
#include <QScreen>

#include <cstdio>
#include <cstdlib>
#include <vector>

#include "gnugo.h"
#include "random_game.h"
#include "window.h"

using namespace qxj;
using namespace qxj::test;

int main(int argc, char* argv[]) {
    if (argc < 2 || argc > 3) {
        std::fprintf(stderr, "usage: %s OUTPUT.png [MOVES]\n", argv[0]);
        return 2;
    }
    QApplication application(argc, argv);
    PrepareApplication();
    const QString output = QDir::current().absoluteFilePath(QString::fromLocal8Bit(argv[1]));
    const int moves = argc == 3 ? std::atoi(argv[2]) : 50;

    TempDir dir;
    GnuGoOpponent gnugo(dir.path, "10");
    if (!gnugo.Ready()) return 1;

    Window board;
    board->BName->setText(QStringLiteral("Kaori"));
    board->WName->setText(QStringLiteral("GNU Go 3.8"));
    board.Start();
    // An opening of the corners and sides first, then the fighting player; each move after a
    // little thought, so that both clocks run.
    const std::vector<Point> opening = {{16, 4}, {4, 16}, {17, 16}, {3, 4}, {10, 16}, {16, 10}};
    std::mt19937 rng(2);
    auto turn = [&] { return QTest::qWaitFor([&] { return board.game().GameState == MyTurn; }, 60000); };
    for (size_t i = 0; board.game().MovesPlayed < moves; ++i) {
        if (!turn()) {
            std::fprintf(stderr, "no move from GNU Go\n");
            return 1;
        }
        if (board.game().MovesPlayed >= moves) break;
        QTest::qWait(std::uniform_int_distribution<int>(300, 1200)(rng));
        Point move = ChooseMove(board.game(), Black, rng);
        if (i < opening.size() && board.game().Board[opening[i].x][opening[i].y] == Empty) move = opening[i];
        board.Press(move, rng);
    }
    if (!turn()) return 1;
    QTest::qWait(1500);  // the clock moves on
    const QRect frame = board->frameGeometry();
    const QPixmap shot = board->screen()->grabWindow(0, frame.x(), frame.y(), frame.width(), frame.height());
    return shot.save(output) ? 0 : 1;
}
