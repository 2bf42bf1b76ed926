#include "preferences.h"

#include <QDir>
#include <QSettings>

#include <cstdlib>

namespace qxj {

namespace {
const QString CoordinatesKey = QStringLiteral("View/Coordinates");
}

QString Preferences::FilePath() {
    const char* config = std::getenv("XDG_CONFIG_HOME");
    // A relative XDG path is to be ignored, as the base directory rules say.
    QString base = config && *config == '/' ? QFile::decodeName(config) : QDir::homePath() + QStringLiteral("/.config");
    return base + QStringLiteral("/qxjboard/qxjboard.conf");
}

Preferences Preferences::Load() {
    Preferences p;
    QSettings file(FilePath(), QSettings::IniFormat);
    if (file.status() != QSettings::NoError) return p;
    const QVariant coordinates = file.value(CoordinatesKey);
    if (coordinates.isValid()) {
        const QString text = coordinates.toString().trimmed().toLower();
        if (text == QStringLiteral("true")) p.coordinates = true;
    }
    return p;
}

void Preferences::Save() const {
    QSettings file(FilePath(), QSettings::IniFormat);
    // A file that cannot be read as settings is left for the person to look at, not overwritten.
    if (file.status() != QSettings::NoError) return;
    file.setValue(CoordinatesKey, coordinates);
    file.sync();
}

}  // namespace qxj
