// Where the first save of a run starts: the working directory, as always, unless the board was
// started from the menu, in the installed tiles' folder, or in a folder that takes no files.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QTemporaryDir>

#include "forked.h"
#include "gotest.h"
#include "window.h"

namespace {

using qxj::test::RunDir;

TEST(SaveFolder, FirstSaveOffersHomeOnlyWhereTheWorkingFolderTakesNoGames) {
    // An installed layout: the program and its library in lib/qxjboard, the tiles in share/qxjboard.
    QTemporaryDir prefix;
    const QString program = prefix.filePath(QStringLiteral("lib/qxjboard")), tiles = prefix.filePath(QStringLiteral("share/qxjboard"));
    ASSERT_TRUE(QDir().mkpath(program) && QDir().mkpath(tiles));
    ASSERT_TRUE(QFile::copy(RunDir + QStringLiteral("/qxjcom.dll"), program + QStringLiteral("/qxjcom.dll")));
    for (const QString& tile : QDir(RunDir).entryList({QStringLiteral("*.Bmp")}))
        ASSERT_TRUE(QFile::copy(RunDir + QLatin1Char('/') + tile, tiles + QLatin1Char('/') + tile));
    const QString locked = prefix.filePath(QStringLiteral("locked"));
    ASSERT_TRUE(QDir().mkpath(locked));
    ASSERT_EQ(chown(QFile::encodeName(locked).constData(), qxj::test::Nobody, qxj::test::Nobody), 0);
    ASSERT_EQ(chmod(QFile::encodeName(locked).constData(), 0555), 0);

    const QString previous = QDir::currentPath();
    const struct {
        const char* what;
        QString workingDir, programDir, offered;
    } cases[] = {
        {"the build's run directory, as ./run starts it", RunDir, RunDir, RunDir},
        {"the installed tiles' folder, as the launcher starts it", tiles, program, QDir::homePath()},
        {"tiles in a folder of the user's own", RunDir, program, RunDir},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(QDir::setCurrent(c.workingDir));
        TForm1 form(c.programDir.toStdString());
        ASSERT_FALSE(form.EndRequested());
        EXPECT_EQ(QDir(form.SaveDialog().directory()).canonicalPath(), QDir(c.offered).canonicalPath());
    }
    // A folder the user may not write to, as for another user's installation.
    ASSERT_TRUE(QDir::setCurrent(locked));
    EXPECT_EQ(qxj::test::InChild([&] {
                  if (!qxj::test::BecomeNobody()) return std::string("cannot become nobody");
                  return std::string(WorkingFolderTakesGames(RunDir.toStdString()) ? "takes games" : "takes none");
              }),
              "takes none");
    QDir::setCurrent(previous);
}

}  // namespace
