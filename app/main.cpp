#include <QApplication>

#include <cstdlib>

#include "form_fonts.h"
#include "gotest.h"

int main(int argc, char* argv[]) {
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
