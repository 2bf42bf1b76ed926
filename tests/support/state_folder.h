// The kept copies' folder for a test: games are kept under XDG_STATE_HOME/qxjboard, here a private
// one for the test and any board process it starts.
#pragma once

#include <QByteArray>
#include <QDir>
#include <QString>
#include <QTemporaryDir>

#include <algorithm>
#include <filesystem>
#include <system_error>
#include <vector>

namespace qxj::test {

class StateFolder {
public:
    StateFolder() : StateFolder(QDir::tempPath()) {}
    // In `parent` rather than TMPDIR.
    explicit StateFolder(const QString& parent)
        : dir_(parent + QStringLiteral("/qxj-state-XXXXXX")),
          folder(std::filesystem::path(dir_.path().toStdString()) / "qxjboard"),
          previous_(qgetenv("XDG_STATE_HOME")) {
        qputenv("XDG_STATE_HOME", dir_.path().toUtf8());
    }
    ~StateFolder() { qputenv("XDG_STATE_HOME", previous_); }
    StateFolder(const StateFolder&) = delete;
    StateFolder& operator=(const StateFolder&) = delete;

    QString Path(const char* name) const { return dir_.filePath(QString::fromLatin1(name)); }

private:
    QTemporaryDir dir_;

public:
    const std::filesystem::path folder;

private:
    QByteArray previous_;
};

// The kept games in `folder`, oldest name first.
inline std::vector<std::filesystem::path> GameFiles(const std::filesystem::path& folder) {
    std::vector<std::filesystem::path> files;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(folder, error))
        if (entry.path().extension() == ".sgf") files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    return files;
}

}  // namespace qxj::test
