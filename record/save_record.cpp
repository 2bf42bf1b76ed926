#include "save_record.h"

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QVariant>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "safe_file.h"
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

}  // namespace

void ConfigureSaveDialog(QFileDialog& dialog) {
    dialog.setOption(QFileDialog::DontUseNativeDialog, true);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setNameFilter(QStringLiteral("SGF File(*.sgf)"));
    dialog.setDefaultSuffix(QString());
    dialog.setOption(QFileDialog::DontConfirmOverwrite, true);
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
    const Status written = ReplaceFile(QFile::encodeName(path).toStdString(), bytes);
    if (written) {
        dialog.setProperty(LastSavedName, path);
        return;
    }
    QMessageBox::warning(parent, QStringLiteral("QXJBOARD"),
                         QStringLiteral("The game record could not be saved to\n%1\n\n%2")
                             .arg(QDir::toNativeSeparators(path), QString::fromStdString(written.error())));
}

}  // namespace qxj
