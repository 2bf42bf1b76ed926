#include "save_dialog.h"

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QVariant>

#include <optional>

namespace qxj {

namespace {

// Where the dialog keeps the name of its last successful save for the rest of the run.
constexpr const char* LastSavedName = "qxjLastSavedName";
// Set while the dialog's exec() runs. An answered dialog is hidden at once, but its answer and
// the chosen name are read only when exec() returns, after the events already waiting.
constexpr const char* InUse = "qxjSaveInUse";

}  // namespace

void ConfigureSaveDialog(QFileDialog& dialog) {
    dialog.setOption(QFileDialog::DontUseNativeDialog, true);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setNameFilter(QStringLiteral("SGF File(*.sgf)"));
    dialog.setDefaultSuffix(QString());
    dialog.setOption(QFileDialog::DontConfirmOverwrite, true);
}

void SaveGameRecord(QFileDialog& dialog, QWidget* parent, const GameKeeper& keeper) {
    // A game that ends under the open dialog is in the file that dialog writes.
    if (dialog.isVisible() || dialog.property(InUse).toBool()) return;

    const QString last = dialog.property(LastSavedName).toString();
    if (!last.isEmpty()) {
        dialog.selectFile(last);
    } else if (auto* edit = dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))) {
        edit->clear();
    }
    // The game as the user answered. Events already waiting then run before exec() returns: a
    // Reset, or a new game after it, must not take the place of the game being saved.
    std::optional<GameKeeper::Answer> answer;
    const auto answered = QObject::connect(&dialog, &QDialog::accepted, &dialog, [&] { answer = keeper.Answered(); });
    dialog.setProperty(InUse, true);
    const int result = dialog.exec();
    dialog.setProperty(InUse, false);
    QObject::disconnect(answered);
    if (result != QDialog::Accepted) return;
    const QStringList chosen = dialog.selectedFiles();
    if (chosen.isEmpty() || chosen.first().isEmpty()) return;
    const QString path = chosen.first();

    const Status written = keeper.Save(QFile::encodeName(path).toStdString(), answer);
    if (written) {
        dialog.setProperty(LastSavedName, path);
        return;
    }
    QMessageBox::warning(parent, QStringLiteral("QXJBOARD"),
                         QStringLiteral("The game record could not be saved to\n%1\n\n%2")
                             .arg(QDir::toNativeSeparators(path), QString::fromStdString(written.error())));
}

}  // namespace qxj
