// The Save command with the real file dialog and message box (offscreen), answered from a timer
// as a person would answer them.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <QApplication>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTimer>
#include <csignal>
#include <deque>

#include "answerer.h"
#include "board_diagram.h"
#include "files.h"
#include "game.h"
#include "game_keeper.h"
#include "random_game.h"
#include "save_dialog.h"
#include "sgf.h"

using namespace qxj;
using namespace qxj::test;

namespace {

QStringList Entries(const QString& dir) {
    return QDir(dir).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System, QDir::Name);
}

class SaveCommand : public testing::Test {
protected:
    SaveCommand() {
        ConfigureSaveDialog(dialog);
        ResetGame(game);
    }
    // The names as they stand when the dialog is asked for; Rename changes them under it.
    void Save() {
        Rename();
        SaveGameRecord(dialog, &window, keeper);
    }
    void Rename() { keeper.SetNames(black.toStdString(), white.toStdString()); }
    QByteArray Expected() const {
        return QByteArray::fromStdString(SgfText(game, black.toStdString(), white.toStdString()));
    }
    void PlayFew(uint32_t seed, int moves) {
        NullObserver view;
        PlayRandomGame(game, view, seed, moves);
    }

    QWidget window;
    QFileDialog dialog{&window};
    GameData game;
    QString black = QStringLiteral("BName"), white = QStringLiteral("WName");
    QTemporaryDir dir;
    // Its kept copy hears of no game here, so it writes nothing.
    QTemporaryDir keptFolder;
    GameKeeper keeper{game, keptFolder.path().toStdString()};
    Answerer person;
};

}  // namespace

TEST_F(SaveCommand, OffersTheLastSavedNameAndCancelWritesNothing) {
    EXPECT_EQ(dialog.nameFilters(), QStringList{QStringLiteral("SGF File(*.sgf)")});
    PlayFew(1, 30);
    const QString first = dir.filePath(QStringLiteral("first.sgf"));
    const QString other = dir.filePath(QStringLiteral("other.sgf"));
    person.names = {first, QString(), other, QString()};

    Save();  // first showing: the field is empty
    ASSERT_EQ(ReadBytes(first), Expected());
    black = QStringLiteral("changed");
    Save();  // cancelled: nothing new, the first file as it was
    EXPECT_EQ(Entries(dir.path()), QStringList{QStringLiteral("first.sgf")});
    EXPECT_NE(ReadBytes(first), Expected());
    Save();  // the cancel kept the remembered name
    Save();  // the save to `other` moved it
    EXPECT_EQ(person.fieldAtOpen, (QStringList{QString(), first, first, other}));
    EXPECT_EQ(ReadBytes(other), Expected());
    EXPECT_TRUE(person.seen.empty());
}

TEST_F(SaveCommand, ReplacesWithoutAskingAndKeepsTheNameAsTyped) {
    struct Case {
        const char* name;
        const char* before;  // content already there, if any
    };
    const Case cases[] = {
        {"old.sgf", "(\r\n;GM[1]\r\nPB[much longer than the new record ....................................]\r\n)\r\n"},
        {"game", nullptr},
        {"game.txt", "text"},
        {"Kifu 本因坊.sgf", nullptr},
    };
    PlayFew(2, 5);
    QStringList expectedEntries;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = dir.filePath(QString::fromUtf8(c.name));
        if (c.before) WriteBytes(path, c.before);
        person.names = {path};
        Save();
        EXPECT_EQ(ReadBytes(path), Expected());
        expectedEntries << QString::fromUtf8(c.name);
        expectedEntries.sort();
        EXPECT_EQ(Entries(dir.path()), expectedEntries) << "no suffix added, no temporary file left";
    }
    EXPECT_EQ(person.dialogsAnswered, static_cast<int>(std::size(cases)));
    EXPECT_TRUE(person.seen.empty()) << "no question before replacing";
}

TEST_F(SaveCommand, AFailureSaysWhatFailedAndKeepsTheGameAndTheEarlierFile) {
    struct Case {
        const char* what;
        QString path;
        const char* reason;
        bool limitFileSize;
    };
    const QString good = dir.filePath(QStringLiteral("good.sgf"));
    // As root a real /dev/full must not be the target: a faulty save could replace the device.
    QString full = QStringLiteral("/dev/full");
    if (geteuid() == 0) {
        full = dir.filePath(QStringLiteral("full"));
        ASSERT_EQ(mknod(full.toLocal8Bit().constData(), S_IFCHR | 0666, makedev(1, 7)), 0);
    }
    const Case cases[] = {
        {"missing folder", dir.filePath(QStringLiteral("no such folder/game.sgf")), "No such file or directory", false},
        {"full device", full, "No space left on device", false},
        {"file size limit over an earlier good file", good, "File too large", true},
    };
    black = QStringLiteral("黒");
    PlayFew(3, 3);
    person.names = {good};
    Save();
    const QByteArray goodBytes = ReadBytes(good);
    ASSERT_EQ(goodBytes, Expected());

    PlayFew(3, 120);  // a record too long for the file size limit below
    const GameData before = game;
    const QStringList entriesBefore = Entries(dir.path());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        person.seen.clear();
        person.names = {c.path};
        rlimit saved{};
        if (c.limitFileSize) {
            std::signal(SIGXFSZ, SIG_IGN);
            getrlimit(RLIMIT_FSIZE, &saved);
            rlimit small = saved;
            small.rlim_cur = static_cast<rlim_t>(goodBytes.size() + 10);
            setrlimit(RLIMIT_FSIZE, &small);
        }
        Save();
        if (c.limitFileSize) setrlimit(RLIMIT_FSIZE, &saved);

        ASSERT_EQ(person.seen.size(), 1u);
        EXPECT_EQ(person.seen[0].title, QStringLiteral("QXJBOARD"));
        EXPECT_TRUE(person.seen[0].text.contains(QDir::toNativeSeparators(c.path))) << person.seen[0].text.toStdString();
        EXPECT_TRUE(person.seen[0].text.contains(QString::fromUtf8(c.reason))) << person.seen[0].text.toStdString();
        EXPECT_EQ(ReadBytes(good), goodBytes);
        EXPECT_EQ(Entries(dir.path()), entriesBefore) << "no temporary file left behind";
        EXPECT_EQ(game.MoveRecord, before.MoveRecord);
        EXPECT_EQ(game.Board, before.Board);
        EXPECT_EQ(game.RecordLength, before.RecordLength);
    }
    struct stat st {};
    ASSERT_EQ(stat(full.toLocal8Bit().constData(), &st), 0);
    EXPECT_TRUE(S_ISCHR(st.st_mode)) << "the device must stay a device";

    // Failed saves do not change the name offered next.
    person.names = {QString()};
    Save();
    EXPECT_EQ(person.fieldAtOpen.last(), good);
}

TEST_F(SaveCommand, ASaveAskedForUnderTheOpenDialogWritesTheGameAsItEnds) {
    NullObserver view;
    ASSERT_TRUE(Play(game, view, 4, 4, Black));
    const QString path = dir.filePath(QStringLiteral("end.sgf"));
    bool nestedReturned = false;
    person.names = {path};
    person.whileOpen = [&] {
        // The game ends while the dialog is open: the opponent's move, two passes, and the end of
        // the game asks for its own save.
        ASSERT_TRUE(Play(game, view, 16, 4, White));
        ASSERT_TRUE(Play(game, view, 0, 0, Black));
        ASSERT_TRUE(Play(game, view, 0, 0, White));
        Save();
        nestedReturned = true;
        white = QStringLiteral("renamed");
        Rename();
    };
    Save();
    EXPECT_TRUE(nestedReturned);
    EXPECT_EQ(person.dialogsAnswered, 1);
    EXPECT_EQ(ReadBytes(path), QByteArray("(\r\n;GM[1]SZ[19]TM[60]KM[5.5]\r\nPB[BName]PW[renamed]\r\n"
                                     ";B[dd]\r\n;W[pd]\r\n;B[tt]\r\n;W[tt]\r\n)\r\n"));
}
