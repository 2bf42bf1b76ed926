// The copy of the game kept on disk as the game goes, written on a thread of its own so that a
// slow disk delays the copy, never the board. No Qt.
//
// What a kill can cost: the texts not yet on disk, which are the one being written and the one
// waiting behind it (a newer text of the same game takes the waiting one's place, so no more
// wait). While the disk keeps up with play (a write ends before the next move comes), that is the
// move being written and one queued behind it; on a disk slower than play the waiting text holds
// every move made since the write in progress began, and all of them can go.
#pragma once

#include <chrono>
#include <ctime>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "autosave.h"

namespace qxj {

class KeptCopy {
public:
    // Told the path, an empty line and the cause of each game's first failure, on the writer's
    // thread; every failure goes to standard error as well.
    using Tell = std::function<void(const std::string&)>;
    // How long the end of the program waits for the texts handed in.
    static constexpr std::chrono::seconds EndWait{5};

    explicit KeptCopy(std::filesystem::path folder, Tell tell = {}, int keep = AutosaveKeep);
    // Waits up to EndWait for the texts handed in; a write still running then goes on until the
    // program ends, telling nobody.
    ~KeptCopy();
    KeptCopy(const KeptCopy&) = delete;
    KeptCopy& operator=(const KeptCopy&) = delete;

    // As Autosave's, in the order they are called: a text handed in before Begin or Forget is
    // written to the game it belongs to, never to the next one. None of them waits for the disk.
    void Begin(std::time_t started);
    void Forget();
    bool Begun() const { return begun_; }
    void Write(std::string text);

    // Waits up to `within` until every text handed in is written or has failed; true if so.
    bool Finish(std::chrono::milliseconds within) const;

    const std::filesystem::path& Folder() const { return folder_; }
    // The file of the game written last; empty until a game's first write has made it.
    std::filesystem::path File() const;

private:
    struct Shared;
    static void Run(const std::shared_ptr<Shared>& shared);

    std::filesystem::path folder_;
    std::shared_ptr<Shared> shared_;
    std::thread thread_;
    bool begun_ = false;
};

}  // namespace qxj
