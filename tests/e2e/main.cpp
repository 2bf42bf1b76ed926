/*
 * Runs the linked tests inside one QApplication, which their widgets need.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QLocale>

#include "gotest.h"

int main(int argc, char** argv) {
    // QApplication reads this while being constructed; a caller's nonempty value stands.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    PrepareApplication();
    QLocale::setDefault(QLocale::c());
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
