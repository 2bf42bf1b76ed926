/*
 * Finds the game record to go on with and reads it into a game. Either the caller names a file, or
 * the kept games in a folder are all read and the newest one that neither ended nor was taken up
 * in another copy is chosen. Both ways go through ReadGameToContinue, which bounds the bytes read,
 * parses them and refuses a position that cannot be played on. ContinuedKeptCopy gives the bare
 * file name that, once it stands in a later record's continues, makes the search here pass over
 * the older copy.
 */
#include "resume.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <regex>
#include <set>
#include <system_error>
#include <utility>
#include <vector>

#include "safe_file.h"

namespace qxj {

namespace fs = std::filesystem;

namespace {

// The names Autosave gives games' files.
const std::regex KeptGame(R"(\d{4}-\d\d-\d\d_\d\d-\d\d-\d\d(-\d+)?\.sgf)");

}  // namespace

Result<std::string> ReadRecordFile(const fs::path& path) {
    // Without O_NONBLOCK, opening a pipe that has no writer would hang here, before the type check
    // below could refuse it.
    const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) return StepFailure("Cannot read the file", errno);
    struct stat st {};
    std::string text;
    // Each return inside the lambda leads to the one close below, and errno is turned into a
    // message before close can change it.
    Status read = [&]() -> Status {
        if (fstat(fd, &st) != 0) return StepFailure("Cannot read the file", errno);
        if (S_ISDIR(st.st_mode)) return Fail("not a game record: it is a folder");
        if (!S_ISREG(st.st_mode)) return Fail("not a game record: it is no regular file");
        if (static_cast<std::uintmax_t>(st.st_size) > LargestRecord)
            return Fail("not a game record: " + std::to_string(st.st_size) + " bytes is far more than any game");
        char buffer[65536];
        for (;;) {
            const ssize_t n = ::read(fd, buffer, sizeof buffer);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) return StepFailure("Cannot read the file", errno);
            if (n == 0) return {};
            text.append(buffer, static_cast<size_t>(n));
            // A file that grows while it is read.
            if (text.size() > LargestRecord) return Fail("not a game record: far more bytes than any game");
        }
    }();
    close(fd);
    if (!read) return Error{read.error()};
    return text;
}

namespace {

// The newest kept game in `folder` that did not end, with what was read of it.
Result<GameToContinue> NewestUnfinished(const fs::path& folder) {
    std::error_code error;
    std::vector<std::pair<fs::file_time_type, fs::path>> games;
    for (const auto& entry : fs::directory_iterator(folder, error)) {
        // An error code of its own for each entry: a file that vanishes during the scan is skipped
        // and does not count as a failure of the folder.
        std::error_code e;
        if (!entry.is_regular_file(e) || !std::regex_match(entry.path().filename().string(), KeptGame)) continue;
        const auto written = entry.last_write_time(e);
        if (!e) games.emplace_back(written, entry.path());
    }
    // A folder that does not exist yet holds no games, so it ends in the same answer as an empty
    // one.
    if (error && error != std::errc::no_such_file_or_directory)
        return Fail("Cannot read the folder: " + error.message());
    // The newest first; of two written in the same instant, the later name.
    std::sort(games.begin(), games.end(), [](const auto& a, const auto& b) {
        return a.first != b.first ? a.first > b.first : a.second > b.second;
    });
    // A game taken up in another kept copy goes on there (or ended there), whichever was written
    // last: every copy is read before one is chosen.
    std::vector<Result<RecordedGame>> read;
    std::set<std::string> continued;
    for (const auto& game : games) {
        // Failed reads are stored too, because read[i] must belong to games[i] in the loop below.
        // If B continues A and B has ended, A is in the set and B fails the passes test, so
        // neither is offered.
        read.push_back(ReadGameToContinue(game.second));
        if (read.back() && !read.back()->continues.empty()) continued.insert(read.back()->continues);
    }
    for (size_t i = 0; i < games.size(); ++i) {
        Result<RecordedGame>& game = read[i];
        if (game && !EndedByPasses(HistoryOf(game->game)) && !continued.count(games[i].second.filename().string()))
            return GameToContinue{games[i].second, std::move(game)};
    }
    return Fail("no kept game that did not end");
}

}  // namespace

Result<RecordedGame> ReadGameToContinue(const fs::path& path) {
    Result<std::string> text = ReadRecordFile(path);
    if (!text) return Error{text.error()};
    Result<RecordedGame> game = ReadSgfGame(*text);
    if (!game) return game;
    if (game->setupAfterMoves) return Fail("setup stones after a move: this position cannot be continued");
    return game;
}

Result<fs::path> NewestUnfinishedGame(const fs::path& folder) {
    Result<GameToContinue> newest = NewestUnfinished(folder);
    if (!newest) return Error{newest.error()};
    return newest->file;
}

GameToContinue FindGameToContinue(std::string_view what, const fs::path& folder) {
    // On failure the folder stands in for the file, as no game was chosen.
    if (what == ResumeLast) {
        Result<GameToContinue> newest = NewestUnfinished(folder);
        if (!newest) return {folder, Error{newest.error()}};
        return std::move(newest).value();
    }
    const fs::path file(what);
    return {file, ReadGameToContinue(file)};
}

std::string ContinuedKeptCopy(const fs::path& file, const fs::path& folder) {
    std::error_code error;
    // Made absolute first, since a bare "a.sgf" has an empty parent. Resolving both folders lets
    // different spellings or symbolic links to one folder compare equal.
    const fs::path parent = fs::weakly_canonical(fs::absolute(file, error).parent_path(), error);
    if (error || parent != fs::weakly_canonical(folder, error) || error) return {};
    const std::string name = file.filename().string();
    return std::regex_match(name, KeptGame) ? name : std::string();
}

}  // namespace qxj
