#include "game_keeper.h"

#include <algorithm>
#include <ctime>
#include <utility>

#include "resume.h"
#include "safe_file.h"
#include "sgf.h"

namespace qxj {

namespace {

// True while `game` is the game of `before`, with or without moves since.
bool GoesOn(const GameData& game, const std::vector<RecordedMove>& before) {
    const std::vector<RecordedMove> now = RecordedMoves(game);
    return now.size() >= before.size() &&
           std::equal(before.begin(), before.end(), now.begin(), [](const RecordedMove& a, const RecordedMove& b) {
               return a.x == b.x && a.y == b.y && a.colour == b.colour;
           });
}

}  // namespace

GameKeeper::GameKeeper(const GameData& game, std::filesystem::path folder, Tell tell, int keep)
    : game_(game), copy_(std::move(folder), std::move(tell), keep) {}

void GameKeeper::SetNames(std::string black, std::string white) {
    black_ = std::move(black);
    white_ = std::move(white);
}

void GameKeeper::Started() {
    if (!copy_.Begun()) copy_.Begin(std::time(nullptr));
}

void GameKeeper::Changed() { Keep(); }

void GameKeeper::Ended() { Keep(); }

void GameKeeper::Cleared() {
    copy_.Forget();
    continues_.clear();
}

void GameKeeper::Continued(const std::filesystem::path& file) { continues_ = ContinuedKeptCopy(file, copy_.Folder()); }

void GameKeeper::Keep() { copy_.Write(SgfText(game_, black_, white_, continues_)); }

Status GameKeeper::HandOver(const std::filesystem::path& file) const {
    // A new game goes too when its terms are not the even default: the opponent offers or takes
    // the same handicap and komi.
    const GameHistory history = HistoryOf(game_);
    const bool terms = history.handicap >= 2 || history.komi != DefaultKomi;
    const std::string text = IsContinued(history) || terms ? SaveText() : std::string();
    auto draft = DraftFile::Make(file, 0600);
    Status written = draft ? draft->Write(text) : Status(Fail(draft.error()));
    if (written) written = draft->Replace(file);
    if (!written) return Fail(file.string() + ": " + written.error());
    return {};
}

GameKeeper::Answer GameKeeper::Answered() const { return {RecordedMoves(game_), SaveText()}; }

std::string GameKeeper::SaveText() const { return SgfText(game_, black_, white_); }

Status GameKeeper::Save(const std::filesystem::path& path, const std::optional<Answer>& answered) const {
    // Moves applied while the dialog was open belong in the file, and so do those of the same game
    // applied after the answer: a game ending then is saved by no other dialog.
    const std::string bytes = !answered || GoesOn(game_, answered->moves) ? SaveText() : answered->text;
    return ReplaceFile(path, bytes);
}

}  // namespace qxj
