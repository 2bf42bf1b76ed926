// main() of the test programs that drive the real window: offscreen unless told otherwise, set up
// as the program sets itself up, numbers in the C locale.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLocale>

#include <cstdio>

#include "gotest.h"
#include "private_folders.h"

namespace {

QtMessageHandler previous = nullptr;

// The offscreen platform says so each time a menu opens; nothing of ours.
void Filter(QtMsgType type, const QMessageLogContext& context, const QString& text) {
    if (text.startsWith(QLatin1String("This plugin does not support"))) return;
    if (previous) previous(type, context, text);
    else std::fprintf(stderr, "%s\n", qPrintable(text));
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    // The copies of games that every window keeps go to a folder of this run, not the user's, and
    // Qt's runtime folder is not the one in /tmp that every program without a session shares.
    qxj::test::PrivateFolders::Make();
    QApplication application(argc, argv);
    PrepareApplication();
    previous = qInstallMessageHandler(Filter);
    QLocale::setDefault(QLocale::c());
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
