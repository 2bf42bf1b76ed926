// The board as a process of its own, for tests that kill it: the real window offscreen, Black,
// playing random legal moves by clicks from the moment it is to move, passing from PASS_FROM moves
// on, answering the end's box and cancelling its save dialog; then idle until it is killed.
// Usage: autosave_board SEED PASS_FROM (COM1 and the state folder come from the environment).
#include <QApplication>
#include <QLocale>

#include <csignal>
#include <cstdlib>

#include "answerer.h"
#include "window.h"

int main(int argc, char** argv) {
    if (argc != 3) return 2;
    qputenv("QT_QPA_PLATFORM", "offscreen");
    std::signal(SIGXFSZ, SIG_IGN);
    QApplication application(argc, argv);
    PrepareApplication();
    QLocale::setDefault(QLocale::c());
    const auto seed = static_cast<uint32_t>(std::atoi(argv[1]));

    qxj::test::Window w;
    qxj::test::AnswererOptions options;
    options.seed = seed;
    qxj::test::Answerer hand(options);  // no names: the save dialog is cancelled
    qxj::test::LocalPlayer player(w, seed, std::atoi(argv[2]));
    w.Click(w.Centre(w->StartBtn));
    if (w->Game().GameState != qxj::MyTurn) return 1;
    player.Move();
    return application.exec();
}
