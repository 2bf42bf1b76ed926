// The Save command's dialog and its failure box; the keeper of the game's record writes the file.
#pragma once

#include "game_keeper.h"

class QFileDialog;
class QWidget;

namespace qxj {

// One filter "SGF File(*.sgf)", save mode, no default suffix, no question before replacing a
// file, and the toolkit's own dialog so that it behaves the same on every platform.
void ConfigureSaveDialog(QFileDialog& dialog);

// Asks for a file name with `dialog` and has `keeper` write the game there. The name field starts
// with the name of the previous successful save through this dialog. The record and the names are
// read only once the dialog has closed. Cancel writes nothing. A failure shows a modal box captioned
// "QXJBOARD" naming the file and the failure, and leaves any earlier file of that name as it was.
// Called while the dialog is already open, it returns at once: the open dialog's save will hold
// the game as it stands when that dialog closes. What happens between the answer and the write
// adds moves of the same game to the file, but a Reset or a new game never replaces the answered one.
void SaveGameRecord(QFileDialog& dialog, QWidget* parent, const GameKeeper& keeper);

}  // namespace qxj
