// What the engine holds is a history; the synchronizer finds the GTP commands that bring it to the
// board's: back to the two histories' common part by undo where the engine takes undo, else from a
// cleared board (clear_board, komi, the setup) again; then the moves the board has beyond it.
// Pure: the core asks the commands and keeps what the engine was found to know.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "history.h"

namespace qxj::gtp {

// What the engine was found to know, each asked or tried once and kept: nullopt until then.
struct EngineAbilities {
    std::optional<bool> undo;           // no once it answers undo as an unknown command
    std::optional<bool> fixedHandicap;  // no once it refuses fixed_handicap
    bool finalScore = false;            // known_command final_score said true
};

// Why a command of the synchronizer's goes out, for the core to take its answer.
enum class SyncStep { Clear, Komi, FixedHandicap, SetupStone, Undo, Move };

struct SyncCommand {
    std::string text;
    SyncStep step;
    friend bool operator==(const SyncCommand&, const SyncCommand&) = default;
};

// Whether an engine's refusal says it does not know the command at all, as GTP engines word it.
bool UnknownCommand(const std::string& answer);

// The commands that bring an engine holding `held` (nullopt: nothing known of it yet, as before the
// first command) to `wanted`, the board's. The setup goes on as plays in its order, except a new
// game's fixed handicap added to the empty board the engine holds: by fixed_handicap unless the
// engine refused it, else as plays in the order of the fixed points. Nothing when the two are the
// same already.
std::vector<SyncCommand> Synchronize(const std::optional<GameHistory>& held, const GameHistory& wanted,
                                     const EngineAbilities& abilities);

}  // namespace qxj::gtp
