#include <QApplication>

#include <csignal>
#include <cstdlib>

#include "gotest.h"

int main(int argc, char* argv[]) {
    // Under a file-size limit a write is to fail and be reported, not to end the program.
    std::signal(SIGXFSZ, SIG_IGN);
    std::thread fonts = ReadFontConfiguration();
    QApplication application(argc, argv);
    if (fonts.joinable()) fonts.join();
    PrepareApplication();
    TForm1 form(qxj::ProgramDirectory());
    // A library that failed to load ends the program before the window is ever shown.
    if (form.EndRequested()) return EXIT_FAILURE;
    form.show();
    return application.exec();
}
