// The folders of one test program's run (under ctest, of one case): TMPDIR, XDG_RUNTIME_DIR,
// XDG_STATE_HOME and XDG_CONFIG_HOME point into a folder made for it and removed after it, so that
// cases side by side never meet in /tmp, Qt's runtime folder, the kept copies or the settings
// file, and what a case's children leave behind stays in its own folder.
#pragma once

#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <stdexcept>
#include <string>

namespace qxj::test {

// This run's own temporary folder ("/tmp" before PrivateFolders made one).
inline std::string& CaseTemp() {
    static std::string path = "/tmp";
    return path;
}

// Removes `path` with everything in it, folders locked by a test included.
inline void RemoveTree(const std::string& path) {
    namespace fs = std::filesystem;
    std::error_code ignored;
    fs::permissions(path, fs::perms::owner_all, fs::perm_options::add, ignored);
    for (auto it = fs::recursive_directory_iterator(path, ignored); it != fs::recursive_directory_iterator();
         it.increment(ignored))
        if (it->is_directory(ignored) && !it->is_symlink(ignored))
            fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ignored);
    fs::remove_all(path, ignored);
}

class PrivateFolders {
public:
    // Once per process, at the start of main; they go when the program ends, by exit() too (a
    // death test's child).
    static void Make() { static const PrivateFolders folders; }

    PrivateFolders() : owner_(getpid()) {
        char pattern[] = "/tmp/qxj-case-XXXXXX";
        if (!mkdtemp(pattern)) throw std::runtime_error("mkdtemp failed");
        root_ = pattern;
        // Passable, as /tmp is, for the parts of tests that drop root's powers; each folder below
        // is as private as its purpose wants.
        chmod(root_.c_str(), 0711);
        Make("tmp", 01777, "TMPDIR");
        Make("runtime", 0700, "XDG_RUNTIME_DIR");
        Make("state", 0700, "XDG_STATE_HOME");
        Make("config", 0700, "XDG_CONFIG_HOME");
        CaseTemp() = root_ + "/tmp";
    }
    // Only in the process that made them: a forked child of a test leaves them to it.
    ~PrivateFolders() {
        if (getpid() == owner_) RemoveTree(root_);
    }
    PrivateFolders(const PrivateFolders&) = delete;
    PrivateFolders& operator=(const PrivateFolders&) = delete;

private:
    void Make(const char* name, mode_t mode, const char* variable) {
        const std::string path = root_ + "/" + name;
        if (mkdir(path.c_str(), 0700) != 0 || chmod(path.c_str(), mode) != 0)
            throw std::runtime_error("cannot make " + path);
        setenv(variable, path.c_str(), 1);
    }
    pid_t owner_;
    std::string root_;
};

}  // namespace qxj::test
