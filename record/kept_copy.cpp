/*
 * Moves the keeping of a game's file off the caller's thread. Begin, Forget and Write only queue a
 * step; one writer thread takes the steps in order and runs them on an Autosave, with the mutex
 * released during the disk work. Finish waits for the queue to drain, and the destructor gives the
 * writer a limited time before leaving it to run on alone.
 */
#include "kept_copy.h"

#include <condition_variable>
#include <cstdio>
#include <deque>
#include <mutex>
#include <utility>

namespace qxj {

namespace fs = std::filesystem;

namespace {

// `started` matters only to Begin and `text` only to Write.
struct Step {
    enum Kind { Begin, Forget, Write } kind;
    std::time_t started = 0;
    std::string text;
};

}  // namespace

struct KeptCopy::Shared {
    Shared(fs::path folder, int keep, Tell tell) : keeper(std::move(folder), keep), tell(std::move(tell)) {}

    Autosave keeper;  // the writer's thread's alone
    std::mutex mutex;
    std::condition_variable handed, done;
    std::deque<Step> steps;
    // `busy` covers the step already taken off the queue but still running; `failed` is set once
    // the current game's failure has been told.
    bool busy = false, stop = false, failed = false;
    fs::path file;
    Tell tell;

    // Only a Write at the very end of the queue is replaced. With Write A, Begin, Write B queued,
    // a new Write C replaces B, while A still reaches the earlier game's file.
    void Hand(Step step) {
        {
            std::lock_guard lock(mutex);
            // The newest text of a game is all that need reach its file.
            if (step.kind == Step::Write && !steps.empty() && steps.back().kind == Step::Write)
                steps.back().text = std::move(step.text);
            else
                steps.push_back(std::move(step));
        }
        handed.notify_one();
    }
};

KeptCopy::KeptCopy(fs::path folder, Tell tell, int keep)
    : folder_(folder), shared_(std::make_shared<Shared>(std::move(folder), keep, std::move(tell))) {
    // The thread holds the shared part, so that one left running at the end has it still.
    thread_ = std::thread([shared = shared_] { Run(shared); });
}

KeptCopy::~KeptCopy() {
    {
        std::lock_guard lock(shared_->mutex);
        shared_->stop = true;
    }
    shared_->handed.notify_one();
    const bool finished = Finish(EndWait);
    {
        std::lock_guard lock(shared_->mutex);
        // `tell` is called with the mutex held, so once this lock is taken no call is running and
        // none can follow, even from a detached thread.
        shared_->tell = nullptr;
    }
    if (finished) thread_.join();
    else thread_.detach();
}

void KeptCopy::Run(const std::shared_ptr<Shared>& shared) {
    Shared& s = *shared;
    std::unique_lock lock(s.mutex);
    for (;;) {
        s.handed.wait(lock, [&] { return !s.steps.empty() || s.stop; });
        // Reached with no steps only after `stop`, so whatever was queued before it is still
        // written.
        if (s.steps.empty()) return;
        Step step = std::move(s.steps.front());
        s.steps.pop_front();
        s.busy = true;
        lock.unlock();
        Status kept;
        switch (step.kind) {
        case Step::Begin: s.keeper.Begin(step.started); break;
        case Step::Forget: s.keeper.Forget(); break;
        case Step::Write: kept = s.keeper.Write(step.text); break;
        }
        lock.lock();
        s.busy = false;
        // Copied under the mutex, so that File() never touches the keeper while the writer uses
        // it. Empty again after Begin or Forget.
        s.file = s.keeper.File();
        if (step.kind == Step::Begin) s.failed = false;
        if (!kept) {
            std::string line = kept.error();
            // Joins the path and the cause into one line for the log; `tell` gets the text with
            // its empty line.
            if (const auto gap = line.find("\n\n"); gap != std::string::npos) line.replace(gap, 2, ": ");
            std::fprintf(stderr, "qxjboard: the game so far could not be kept in %s\n", line.c_str());
            // Told once until the next Begin, though each failure is logged. The mutex is held
            // here, so `tell` must not call back into Finish, File or the queueing methods.
            if (!std::exchange(s.failed, true) && s.tell) s.tell(kept.error());
        }
        s.done.notify_all();
    }
}

void KeptCopy::Begin(std::time_t started) {
    begun_ = true;
    shared_->Hand({Step::Begin, started, {}});
}

void KeptCopy::Forget() {
    begun_ = false;
    shared_->Hand({Step::Forget, 0, {}});
}

void KeptCopy::Write(std::string text) {
    // `begun_` is read and set without the mutex, so Begin, Forget and Write belong on one thread.
    if (!begun_) Begin(std::time(nullptr));
    shared_->Hand({Step::Write, 0, std::move(text)});
}

bool KeptCopy::Finish(std::chrono::milliseconds within) const {
    std::unique_lock lock(shared_->mutex);
    // False when the time runs out first; the steps stay queued and the writer carries on.
    return shared_->done.wait_for(lock, within, [&] { return shared_->steps.empty() && !shared_->busy; });
}

fs::path KeptCopy::File() const {
    std::lock_guard lock(shared_->mutex);
    return shared_->file;
}

}  // namespace qxj
