// The entry points and the one thread that serves the line while a port is open.
#include "qxjcom.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "gmp_session.h"
#include "serial_line.h"

namespace {

using qxj::gmp::Clock;
using qxj::gmp::Phase;
using qxj::gmp::Session;
using qxj::gmp::Terms;

// takebackanswer tells the session's answer as it stands.
static_assert(static_cast<int32_t>(qxj::gmp::UndoAnswer::None) == QXJCOM_TAKEBACK_NONE &&
              static_cast<int32_t>(qxj::gmp::UndoAnswer::Pending) == QXJCOM_TAKEBACK_WAITING &&
              static_cast<int32_t>(qxj::gmp::UndoAnswer::Taken) == QXJCOM_TAKEBACK_TAKEN &&
              static_cast<int32_t>(qxj::gmp::UndoAnswer::Refused) == QXJCOM_TAKEBACK_REFUSED);

// The thread wakes at least this often to run the session's timers.
constexpr int TickMilliseconds = 50;
// After a hang-up the device is tried again this often instead of at every wake-up.
constexpr int HangupRetryMilliseconds = 200;
// newgame gives up waiting for the session's verdict after this long, whatever the session says.
constexpr auto NewGameWaitLimit = qxj::gmp::NegotiationLimit + std::chrono::seconds(2);

void Log(const std::string& text) { std::fprintf(stderr, "qxjcom: %s\n", text.c_str()); }

// QXJCOM_SILENCE_SECONDS, when it holds a number of seconds above 0, replaces the silence limit
// (tests shorten it).
Clock::duration SilenceLimit() {
    if (const char* text = std::getenv("QXJCOM_SILENCE_SECONDS"); text && *text) {
        char* end = nullptr;
        const double seconds = std::strtod(text, &end);
        if (*end == '\0' && seconds > 0 && seconds < 1e6)
            return std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
        Log("QXJCOM_SILENCE_SECONDS holds no usable number of seconds; the limit stays as it is");
    }
    return qxj::gmp::SilenceLimit;
}

// Copies `text` into a caller's buffer of `size` bytes, cut to fit and NUL-terminated.
void CopyOut(const std::string& text, char* out, int32_t size) {
    if (!out || size <= 0) return;
    const size_t n = std::min(text.size(), static_cast<size_t>(size) - 1);
    std::memcpy(out, text.data(), n);
    out[n] = '\0';
}

struct Line {
    Line(int32_t port, std::string device, int fd, int wake)
        : port(port),
          device(std::move(device)),
          fd(fd),
          wake(wake),
          silenceLimit(SilenceLimit()),
          session(Clock::now(), silenceLimit) {}
    // Also runs when the process ends or the library is unloaded with the line still open
    // (closing the window by its frame calls no closecom): the thread is stopped, not abandoned.
    ~Line() {
        Stop();
        if (fd >= 0) close(fd);
        if (wake >= 0) close(wake);
    }

    void Wake() const {
        const uint64_t one = 1;
        [[maybe_unused]] ssize_t n = write(wake, &one, sizeof one);
    }

    void Stop() {
        stop = true;
        Wake();
        if (thread.joinable()) thread.join();
    }

    // The line thread: waits for the device, a wake-up or the next tick, then reads, notes a
    // hang-up, steps the session and writes, until stopped.
    void Serve();
    // Everything the device holds; true when the other end is gone.
    bool Read(short revents, std::vector<uint8_t>& input) const;
    void NoteHangUp(bool gone, bool heard, bool polledQuietly);
    // Hands the input to the session, runs its timers, and queues what it says.
    void Step(const std::vector<uint8_t>& input, std::vector<uint8_t>& pending);
    // Writes what the device takes; a hung-up line drops it.
    void Write(std::vector<uint8_t>& pending) const;

    const int32_t port;
    const std::string device;  // the path the port maps to, as the person set it
    const int fd;
    const int wake;
    const Clock::duration silenceLimit;
    std::mutex mutex;  // guards session
    std::condition_variable changed;
    Session session;
    std::atomic<bool> stop{false};
    std::atomic<bool> hungUp{false};  // the other end is gone: a move handed over could not leave
    std::thread thread;
    // The line thread's own view of a hang-up; the device is tried again now and then.
    bool down = false;
    Clock::time_point downSince;
    // The far end on this device took part in an exchange before the session now on it: under
    // an earlier session of this line, or of the line that closed on the same device before it.
    // Guarded by mutex.
    bool used = false;
};

// What a line that closed leaves for the next one on the same device: whether its far end, still
// there, took part in an exchange (and may still hold that game).
struct ClosedLine {
    int32_t port = 0;
    std::string device;
    dev_t rdev = 0;
    ino_t ino = 0;
    bool used = false;
};

void Line::Serve() {
    std::vector<uint8_t> pending;  // bytes for the device, in order
    for (;;) {
        const bool tryDevice = !down || Clock::now() - downSince >= std::chrono::milliseconds(HangupRetryMilliseconds);
        pollfd fds[2] = {{wake, POLLIN, 0}, {-1, 0, 0}};
        if (tryDevice) fds[1] = {fd, static_cast<short>(POLLIN | (pending.empty() ? 0 : POLLOUT)), 0};
        poll(fds, 2, TickMilliseconds);
        if (stop.load()) return;
        if (fds[0].revents & POLLIN) {
            uint64_t count;
            [[maybe_unused]] ssize_t n = read(wake, &count, sizeof count);
        }
        std::vector<uint8_t> input;
        const bool gone = Read(fds[1].revents, input);
        NoteHangUp(gone, !input.empty(), tryDevice && !(fds[1].revents & (POLLIN | POLLHUP | POLLERR)));
        Step(input, pending);
        Write(pending);
    }
}

bool Line::Read(short revents, std::vector<uint8_t>& input) const {
    if (!(revents & (POLLIN | POLLHUP | POLLERR))) return false;
    uint8_t buffer[256];
    for (;;) {
        const ssize_t n = read(fd, buffer, sizeof buffer);
        if (n > 0) {
            input.insert(input.end(), buffer, buffer + n);
            continue;
        }
        // A raw terminal reads 0 bytes when nothing is waiting; an error means the other end is
        // gone (a pty whose master closed says EIO).
        if (n == 0 || errno == EAGAIN || errno == EINTR) break;
        return true;
    }
    // A pty whose other end closed may also read 0 bytes, while poll reports the hang-up at once,
    // every time: only poll tells it from a quiet line.
    return (revents & (POLLHUP | POLLERR)) != 0;
}

void Line::NoteHangUp(bool gone, bool heard, bool polledQuietly) {
    if (gone) {
        if (!down) Log("the line hung up");
        down = true;
        downSince = Clock::now();
    } else if (heard || (down && polledQuietly)) {
        down = false;  // the line is back
    }
    hungUp.store(down);
}

void Line::Step(const std::vector<uint8_t>& input, std::vector<uint8_t>& pending) {
    std::vector<std::string> notes;
    {
        std::lock_guard lock(mutex);
        const auto now = Clock::now();
        if (!input.empty()) session.Receive(input.data(), input.size(), now);
        if (down) session.HungUp();
        session.Tick(now);
        std::vector<uint8_t> out = session.TakeOutput();
        pending.insert(pending.end(), out.begin(), out.end());
        notes = session.TakeNotes();
    }
    changed.notify_all();
    for (const auto& note : notes) Log(note);
}

void Line::Write(std::vector<uint8_t>& pending) const {
    if (down) {
        pending.clear();  // the session resends what matters once the line is back
    } else if (!pending.empty()) {
        const ssize_t n = write(fd, pending.data(), pending.size());
        if (n > 0) pending.erase(pending.begin(), pending.begin() + n);
    }
}

std::mutex controlMutex;  // initcom, newgame and closecom, one at a time
std::mutex currentMutex;  // held only to copy or swap `current`
std::shared_ptr<Line> current;

// Why the last initcom or newgame failed, for comerror; "" after one that succeeded. Its own
// mutex, since newgame holds controlMutex while it waits.
std::mutex failureMutex;
std::string failure;

// Notes the outcome of initcom or newgame: `cause` is why it failed, "" on success. Returns the
// entry point's result.
int32_t Outcome(const std::string& cause) {
    std::lock_guard lock(failureMutex);
    failure = cause;
    return cause.empty() ? QXJCOM_DONE : QXJCOM_FAILED;
}

// "/dev/ttyS0: No such file or directory" as "could not open /dev/ttyS0: no such file or
// directory": the system's reason in the lower case of the other causes.
std::string OpenFailure(const std::string& device, std::string reason) {
    const size_t at = reason.rfind(": ");
    const size_t first = at == std::string::npos ? 0 : at + 2;
    if (first + 1 < reason.size() && std::isupper(static_cast<unsigned char>(reason[first])) &&
        std::islower(static_cast<unsigned char>(reason[first + 1])))
        reason[first] = static_cast<char>(std::tolower(static_cast<unsigned char>(reason[first])));
    if (reason.rfind(device + ": ", 0) == 0) reason.erase(0, device.size() + 2);
    return "could not open " + device + ": " + reason;
}

// The terms of the games newgame starts, as setterms left them; closecom brings back the even
// new game. Guarded by controlMutex.
Terms wantedTerms;
// Set once the host has asked undoasked: it answers the far end's requests to take moves back.
std::atomic<bool> hostAnswersUndos{false};

// Whether the device behind `port` is still the one `line` holds open. A cable laid again at the
// same path (socat's link= for a fresh opponent) is another device: the old one hung up for good.
bool StillTheDevice(const Line& line) {
    if (qxj::line::DeviceForPort(line.port) != line.device) return false;
    struct stat now {}, held {};
    return stat(line.device.c_str(), &now) == 0 && fstat(line.fd, &held) == 0 && now.st_rdev == held.st_rdev &&
           now.st_ino == held.st_ino;
}

std::shared_ptr<Line> Current() {
    std::lock_guard lock(currentMutex);
    return current;
}

// Guarded by controlMutex.
ClosedLine lastClosed;

ClosedLine Identity(int32_t port, const std::string& device, int fd) {
    struct stat held {};
    if (fstat(fd, &held) != 0) return {};
    return {port, device, held.st_rdev, held.st_ino, false};
}

// Whether the far end on `line` has taken part in an exchange; a far end that hung up is gone for
// good, and the next one on the device is fresh.
bool FarEndUsed(Line& line) {
    std::lock_guard lock(line.mutex);
    return !line.hungUp.load() && (line.used || line.session.heard());
}

void Shutdown() {
    std::shared_ptr<Line> line;
    {
        std::lock_guard lock(currentMutex);
        line.swap(current);
    }
    if (!line) return;
    line->Stop();
    lastClosed = Identity(line->port, line->device, line->fd);
    lastClosed.used = FarEndUsed(*line);
}

// Whether the device just opened on `fd` is the one the last line closed, with a far end that took
// part in an exchange there.
bool ReopenedUsed(int32_t port, const std::string& device, int fd) {
    const ClosedLine now = Identity(port, device, fd);
    return lastClosed.used && lastClosed.port == port && now.device == lastClosed.device &&
           now.rdev == lastClosed.rdev && now.ino == lastClosed.ino;
}

}  // namespace

extern "C" {

int32_t QXJCOM_CALL initcom(int32_t port) {
    std::lock_guard control(controlMutex);
    if (auto line = Current(); line && line->port == port && !line->hungUp.load() && StillTheDevice(*line)) {
        // The board starts again on the same line: it asks anew whether the far end is there.
        std::lock_guard lock(line->mutex);
        line->session.Resume(Clock::now());
        return Outcome({});
    }
    // Otherwise the port opens afresh: a line that hung up, or a cable laid again behind it, has a
    // new far end, which needs a new game.
    Shutdown();
    // The session tells newgame's refusals on standard error itself; initcom's are told here.
    const auto fail = [](const std::string& cause) {
        Log(cause);
        return Outcome(cause);
    };

    const std::string device = qxj::line::DeviceForPort(port);
    if (device.empty()) return fail("no port COM" + std::to_string(port));
    const auto speed = qxj::line::LineSpeed();
    if (!speed) {
        const char* rate = std::getenv("QXJCOM_BAUD");
        return fail(std::string("QXJCOM_BAUD holds no usable rate: ") + (rate ? rate : ""));
    }
    const auto opened = qxj::line::OpenLine(device, *speed);
    if (!opened) return fail(OpenFailure(device, opened.error()));
    const int fd = *opened;
    const int wake = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (wake < 0) {
        const int error = errno;
        close(fd);
        return fail(std::string("no event descriptor: ") + std::strerror(error));
    }
    auto line = std::make_shared<Line>(port, device, fd, wake);
    line->used = ReopenedUsed(port, device, fd);
    lastClosed = {};
    line->thread = std::thread([raw = line.get()] { raw->Serve(); });
    {
        std::lock_guard lock(currentMutex);
        current = std::move(line);
    }
    return Outcome({});
}

int32_t QXJCOM_CALL newgame(int32_t colour) {
    std::lock_guard control(controlMutex);
    if (colour != qxj::Black && colour != qxj::White)
        return Outcome("no colour " + std::to_string(colour) + ": 1 plays Black, 2 White");
    const auto line = Current();
    if (!line) return Outcome("no port is open");
    std::unique_lock lock(line->mutex);
    Session& s = line->session;
    // Start chosen again during a game: carry on with the game the peer already knows.
    const bool underWay = s.phase() == Phase::Playing || s.phase() == Phase::AwaitingNewGame;
    if (s.colour() == colour && underWay) return Outcome({});
    if (s.colour() != 0) {
        line->used = line->used || s.heard();
        s = Session(Clock::now(), line->silenceLimit);
    }
    s.SetLineUsed(line->used);
    s.SetTerms(wantedTerms);
    if (hostAnswersUndos.load()) s.AnswerUndos();
    s.Begin(colour, Clock::now());
    line->Wake();
    if (colour == qxj::White) return Outcome({});
    line->changed.wait_for(lock, NewGameWaitLimit, [&] { return s.phase() != Phase::Offering; });
    if (s.phase() == Phase::Playing) return Outcome({});
    if (s.phase() == Phase::Offering)
        return Outcome("no game agreed within " + std::to_string(NewGameWaitLimit / std::chrono::seconds(1)) + " s");
    return Outcome(qxj::gmp::RefusalCause(s, line->device));
}

int32_t QXJCOM_CALL sendxy(int32_t x, int32_t y) {
    const auto line = Current();
    if (!line || line->hungUp.load()) return QXJCOM_FAILED;
    bool queued;
    {
        std::lock_guard lock(line->mutex);
        queued = line->session.QueueMove({x, y}, Clock::now());
    }
    if (queued) line->Wake();
    return queued ? QXJCOM_DONE : QXJCOM_FAILED;
}

int32_t QXJCOM_CALL receivexy(int32_t* x, int32_t* y) {
    if (!x || !y) return QXJCOM_NO_MOVE;
    const auto line = Current();
    if (!line) return QXJCOM_NO_MOVE;
    std::lock_guard lock(line->mutex);
    const auto move = line->session.TakeMove();
    if (!move) return QXJCOM_NO_MOVE;
    *x = move->x;
    *y = move->y;
    return QXJCOM_MOVE;
}

int32_t QXJCOM_CALL farend(char* cause, int32_t causeSize, char* words, int32_t wordsSize) {
    const auto line = Current();
    if (!line) return QXJCOM_FAR_END_THERE;
    std::string why, said;
    {
        std::lock_guard lock(line->mutex);
        why = line->session.goneCause();
        said = line->session.lastWords();
    }
    if (why.empty()) return QXJCOM_FAR_END_THERE;
    CopyOut(why, cause, causeSize);
    CopyOut(said, words, wordsSize);
    return QXJCOM_FAR_END_GONE;
}

int32_t QXJCOM_CALL comerror(char* text, int32_t size) {
    std::string cause;
    {
        std::lock_guard lock(failureMutex);
        cause = failure;
    }
    // White's newgame returned at once; a game it then could not get is told here too.
    if (const auto line = Current(); cause.empty() && line) {
        std::lock_guard lock(line->mutex);
        if (line->session.colour() == qxj::White && line->session.phase() == Phase::Refused)
            cause = qxj::gmp::RefusalCause(line->session, line->device);
    }
    CopyOut(cause, text, size);
    return cause.empty() ? QXJCOM_NO_CAUSE : QXJCOM_CAUSE;
}

int32_t QXJCOM_CALL closecom(void) {
    std::lock_guard control(controlMutex);
    Shutdown();
    wantedTerms = {};
    return QXJCOM_DONE;
}

int32_t QXJCOM_CALL setterms(int32_t handicap, int32_t firstColour, int32_t check) {
    std::lock_guard control(controlMutex);
    const Terms terms{handicap, firstColour, check};
    const std::string fault = qxj::gmp::TermsFault(terms);
    if (fault.empty()) wantedTerms = terms;
    return Outcome(fault);
}

int32_t QXJCOM_CALL getterms(int32_t* handicap, int32_t* firstColour) {
    const auto line = Current();
    if (!line) return QXJCOM_TERMS_PENDING;
    std::lock_guard lock(line->mutex);
    const Session& s = line->session;
    // White refuses only on the far end's word: its answers (another position, board size or
    // handicap), or a Black that played on without taking White's handicap.
    if (s.phase() == Phase::Refused) return QXJCOM_TERMS_REFUSED;
    const auto terms = s.agreedTerms();
    if (!terms) return QXJCOM_TERMS_PENDING;
    if (handicap) *handicap = terms->handicap;
    if (firstColour) *firstColour = terms->firstColour;
    return QXJCOM_TERMS_AGREED;
}

int32_t QXJCOM_CALL takeback(int32_t count) {
    const auto line = Current();
    if (!line || line->hungUp.load() || count < 1 || count > 2) return QXJCOM_FAILED;
    bool asked;
    {
        std::lock_guard lock(line->mutex);
        asked = line->session.RequestUndo(count, Clock::now());
    }
    if (asked) line->Wake();
    return asked ? QXJCOM_DONE : QXJCOM_FAILED;
}

int32_t QXJCOM_CALL takebackanswer(void) {
    const auto line = Current();
    if (!line) return QXJCOM_TAKEBACK_NONE;
    std::lock_guard lock(line->mutex);
    return static_cast<int32_t>(line->session.undoAnswer());
}

int32_t QXJCOM_CALL undoasked(void) {
    const auto line = Current();
    if (!line) return 0;
    hostAnswersUndos = true;
    std::lock_guard lock(line->mutex);
    line->session.AnswerUndos();
    if (const int32_t asked = line->session.peerUndo()) return asked;
    return -line->session.TakeRefusedUndo();
}

int32_t QXJCOM_CALL answerundo(int32_t yes) {
    const auto line = Current();
    if (!line) return QXJCOM_FAILED;
    bool answered;
    {
        std::lock_guard lock(line->mutex);
        answered = line->session.AnswerUndo(yes != 0, Clock::now());
    }
    if (answered) line->Wake();
    return answered ? QXJCOM_DONE : QXJCOM_FAILED;
}

}  // extern "C"
