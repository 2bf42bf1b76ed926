/*
 * Compares two games move by move and lists the GTP commands that lead from one to the other.
 * Synchronize counts the moves they share, chooses between starting over and undoing the surplus,
 * and lets AddSetup put the stones in before the first move is played. The order of the list
 * matters, as each command relies on the board the ones before it leave.
 */
#include "sync.h"

#include <algorithm>

#include "coords.h"
#include "game.h"
#include "position.h"

namespace qxj::gtp {

namespace {

std::string Play(int32_t colour, Point p) { return std::string("play ") + (colour == Black ? "black " : "white ") + GtpVertex(p); }

// The setup of a new game with a fixed handicap, nothing played.
bool NewHandicapGame(const GameHistory& history) { return history.handicap >= 2 && !IsContinued(history); }

void AddSetup(const GameHistory& wanted, const EngineAbilities& abilities, bool cleared, std::vector<SyncCommand>& out) {
    if (!cleared && NewHandicapGame(wanted)) {
        // An ability not tried yet (nullopt) differs from false too, so the command is tried
        // before plays replace it.
        if (abilities.fixedHandicap != false) {
            out.push_back({"fixed_handicap " + std::to_string(wanted.handicap), SyncStep::FixedHandicap});
        } else {
            for (const Point p : FixedHandicap(wanted.handicap)) out.push_back({Play(Black, p), SyncStep::SetupStone});
        }
        return;
    }
    for (const SetupStone& s : wanted.setup) out.push_back({Play(s.colour, s.point), SyncStep::SetupStone});
}

}  // namespace

bool UnknownCommand(const std::string& answer) {
    std::string text;
    for (const char c : answer) text += static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    return text.find("unknown command") != std::string::npos;
}

std::vector<SyncCommand> Synchronize(const std::optional<GameHistory>& held, const GameHistory& wanted,
                                     const EngineAbilities& abilities) {
    std::vector<SyncCommand> out;
    size_t common = 0;
    bool restart = !held;
    if (held) {
        const auto& a = held->moves;
        const auto& b = wanted.moves;
        while (common < a.size() && common < b.size() && a[common] == b[common]) ++common;
        // Stones set up once the engine holds some, or moves, come only from a cleared board.
        const bool sameSetup = held->setup == wanted.setup;
        const bool setupToAdd = held->setup.empty() && held->moves.empty();
        // With equal setups, five moves held and the first three shared, two must go: by undo,
        // unless the engine is known to lack it. An engine not asked yet gets the undo.
        restart = (!sameSetup && !setupToAdd) || (common < a.size() && abilities.undo == false);
    }
    if (restart) {
        out.push_back({"clear_board", SyncStep::Clear});
        out.push_back({"komi " + KomiText(wanted.komi), SyncStep::Komi});
        AddSetup(wanted, abilities, true, out);
        common = 0;
    } else {
        if (held->komi != wanted.komi) out.push_back({"komi " + KomiText(wanted.komi), SyncStep::Komi});
        for (size_t n = held->moves.size(); n > common; --n) out.push_back({"undo", SyncStep::Undo});
        // Setups differ here only when the engine holds no stones and no moves, so no undo was
        // listed above.
        if (held->setup != wanted.setup) AddSetup(wanted, abilities, false, out);
    }
    for (size_t i = common; i < wanted.moves.size(); ++i)
        out.push_back({Play(wanted.moves[i].colour, wanted.moves[i].point), SyncStep::Move});
    return out;
}

}  // namespace qxj::gtp
