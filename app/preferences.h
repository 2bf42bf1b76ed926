// The choices a person makes beyond the program's fixed settings, remembered between runs in one
// file: $XDG_CONFIG_HOME/qxjboard/qxjboard.conf, else ~/.config/qxjboard/qxjboard.conf. The port and
// the colour are never among them. A missing or broken file gives the defaults; a file that cannot
// be written is left as it is, without a word: a preference is not worth a box.
#pragma once

#include <QString>

namespace qxj {

struct Preferences {
    bool coordinates = false;  // View > Coordinates

    static QString FilePath();
    static Preferences Load();
    void Save() const;
};

}  // namespace qxj
