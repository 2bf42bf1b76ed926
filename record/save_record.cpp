#include "save_record.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QMessageBox>
#include <QSaveFile>
#include <QVariant>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "sgf.h"

namespace qxj {

namespace {

// Where the dialog keeps the name of its last successful save for the rest of the run.
constexpr const char* LastSavedName = "qxjLastSavedName";
// Set while the dialog's exec() runs. An answered dialog is hidden at once, but its answer and
// the chosen name are read only when exec() returns, after the events already waiting.
constexpr const char* InUse = "qxjSaveInUse";

// True while `game` is the game of `before`, with or without moves since.
bool GoesOn(const GameData& game, const std::vector<RecordedMove>& before) {
    const std::vector<RecordedMove> now = RecordedMoves(game);
    return now.size() >= before.size() &&
           std::equal(before.begin(), before.end(), now.begin(), [](const RecordedMove& a, const RecordedMove& b) {
               return a.x == b.x && a.y == b.y && a.colour == b.colour;
           });
}

QString Failure(const QString& step, const QFileDevice& file) {
    return QStringLiteral("%1: %2").arg(step, file.errorString());
}

// Goes on after a short write, so that the write that fails reports why (a full disk, a size limit).
bool WriteAll(QFileDevice& file, const QByteArray& bytes) {
    for (qint64 done = 0; done < bytes.size();) {
        const qint64 n = file.write(bytes.constData() + done, bytes.size() - done);
        if (n <= 0) return false;
        done += n;
    }
    return true;
}

QString WriteInPlace(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return Failure(QStringLiteral("Cannot create the file"), file);
    if (!WriteAll(file, bytes)) return Failure(QStringLiteral("Cannot write the file"), file);
    file.close();
    if (file.error() != QFileDevice::NoError) return Failure(QStringLiteral("Cannot close the file"), file);
    return {};
}

}  // namespace

void ConfigureSaveDialog(QFileDialog& dialog) {
    dialog.setOption(QFileDialog::DontUseNativeDialog, true);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setNameFilter(QStringLiteral("SGF File(*.sgf)"));
    dialog.setDefaultSuffix(QString());
    dialog.setOption(QFileDialog::DontConfirmOverwrite, true);
}

QString WriteRecordFile(const QString& path, const QByteArray& bytes) {
    const QFileInfo target(path);
    // Renaming a new file over a device would replace the device rather than write to it.
    if (target.exists() && !target.isFile() && !target.isDir()) return WriteInPlace(path, bytes);

    QSaveFile file(path);
    // Needs no more rights than writing the file itself: in a folder where no new file may be
    // made, an existing writable file is written in place.
    file.setDirectWriteFallback(true);
    // Unbuffered, every write fails here if it fails at all: commit() would rename the file even
    // when the flush of a buffer failed.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return Failure(QStringLiteral("Cannot create the file"), file);
    if (!WriteAll(file, bytes)) {
        const QString why = Failure(QStringLiteral("Cannot write the file"), file);
        file.cancelWriting();
        file.commit();  // drops the temporary file; a file written in place is left, not deleted
        return why;
    }
    if (!file.commit() || file.error() != QFileDevice::NoError)
        return Failure(QStringLiteral("Cannot close the file"), file);
    return {};
}

void SaveGameRecord(QFileDialog& dialog, QWidget* parent, const GameData& game,
                    const std::function<QString()>& blackName, const std::function<QString()>& whiteName) {
    // A game that ends under the open dialog is in the file that dialog writes.
    if (dialog.isVisible() || dialog.property(InUse).toBool()) return;

    const QString last = dialog.property(LastSavedName).toString();
    if (!last.isEmpty()) {
        dialog.selectFile(last);
    } else if (auto* edit = dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))) {
        edit->clear();
    }
    const auto text = [&] { return SgfText(game, blackName().toStdString(), whiteName().toStdString()); };
    // The game as the user answered. Events already waiting then run before exec() returns: a
    // Reset, or a new game after it, must not take the place of the game being saved.
    std::vector<RecordedMove> answeredMoves;
    std::optional<std::string> answeredText;
    const auto answered = QObject::connect(&dialog, &QDialog::accepted, &dialog, [&] {
        answeredMoves = RecordedMoves(game);
        answeredText = text();
    });
    dialog.setProperty(InUse, true);
    const int answer = dialog.exec();
    dialog.setProperty(InUse, false);
    QObject::disconnect(answered);
    if (answer != QDialog::Accepted) return;
    const QStringList chosen = dialog.selectedFiles();
    if (chosen.isEmpty() || chosen.first().isEmpty()) return;
    const QString path = chosen.first();

    // Moves applied while the dialog was open belong in the file, and so do those of the same game
    // applied after the answer: a game ending then is saved by no other dialog.
    const std::string bytes = !answeredText || GoesOn(game, answeredMoves) ? text() : *answeredText;
    const QString why = WriteRecordFile(path, QByteArray::fromStdString(bytes));
    if (why.isEmpty()) {
        dialog.setProperty(LastSavedName, path);
        return;
    }
    QMessageBox::warning(parent, QStringLiteral("QXJBOARD"),
                         QStringLiteral("The game record could not be saved to\n%1\n\n%2")
                             .arg(QDir::toNativeSeparators(path), why));
}

}  // namespace qxj
