// The synchronizer: what the engine holds and the board's history in, the GTP commands that bring
// the one to the other out; with and without undo, fixed_handicap known, refused or not yet tried.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "coords.h"
#include "history.h"
#include "sync.h"
#include "terms.h"

namespace {

using qxj::GameHistory;
using qxj::gtp::EngineAbilities;
using Lines = std::vector<std::string>;

// The result is dereferenced unchecked, so the text must be a real vertex; Game turns "pass" into
// PassPoint before it gets here.
qxj::Point Vertex(const char* vertex) { return *qxj::PointOfGtpVertex(vertex); }

// A history of `moves` ("D4" ... or "pass"), Black first, after the setup of `base`.
GameHistory Game(std::vector<const char*> moves, GameHistory base = {}) {
    // Asked once, before any move is added, so the setup decides who starts; from there the
    // colours simply alternate.
    int32_t colour = qxj::SideToMove(base);
    for (const char* m : moves) {
        // A pass uses up a turn like a stone: "D4", "Q16", "pass" on an empty base gives Black,
        // White, Black, hence the expected "play black pass".
        base.moves.push_back({std::string(m) == "pass" ? qxj::PassPoint : Vertex(m), colour});
        colour = qxj::Opponent(colour);
    }
    // The base was taken by value, so one setup or handicap history can serve several cases
    // without gathering their moves.
    return base;
}

// Keeps just the text of each command, in order, so a case compares as a plain list of GTP lines.
Lines Texts(const std::optional<GameHistory>& held, const GameHistory& wanted, const EngineAbilities& can) {
    Lines texts;
    for (const auto& c : qxj::gtp::Synchronize(held, wanted, can)) texts.push_back(c.text);
    return texts;
}

TEST(Synchronizer, BringsTheEnginesHistoryToTheBoards) {
    // The first value is undo, the second fixed_handicap; an empty one means not yet tried, and
    // the cases expect the command to be used then, just as when it is known.
    const EngineAbilities unknown, withUndo{true, true, false}, noUndo{false, std::nullopt, false},
        noFixed{std::nullopt, false, false};
    // Its komi differs from the 5.5 expected for a default history, so a replay that forgot the
    // wanted game's komi would fail.
    GameHistory setup;
    setup.setup = {{Vertex("D4"), qxj::Black}, {Vertex("Q16"), qxj::White}};
    setup.komi = 6.5;
    const GameHistory handicap2 = qxj::NewGameHistory({2, std::nullopt});
    const GameHistory handicap4 = qxj::NewGameHistory({4, 3.5});
    const struct {
        const char* name;
        // Empty means the engine's state is unknown and needs clear_board; a default GameHistory
        // is a known empty board, where a komi command alone can be enough.
        std::optional<GameHistory> held;
        GameHistory wanted;
        EngineAbilities can;
        // Order counts: held D4 Q16 and wanted D4 C3 share one move, so one undo must come before
        // White's C3.
        Lines commands;
    } cases[] = {
        {"nothing known: from a cleared board", std::nullopt, GameHistory{}, unknown, {"clear_board", "komi 5.5"}},
        {"a game handed over: its setup and moves as plays", std::nullopt, Game({"A2", "A1"}, setup), unknown,
         {"clear_board", "komi 6.5", "play black D4", "play white Q16", "play black A2", "play white A1"}},
        {"the same: nothing", Game({"D4", "Q16"}), Game({"D4", "Q16"}), unknown, {}},
        {"moves beyond: played", Game({"D4"}), Game({"D4", "Q16", "pass"}), unknown, {"play white Q16", "play black pass"}},
        {"moves taken back: undo", Game({"D4", "Q16", "C3"}), Game({"D4"}), unknown, {"undo", "undo"}},
        {"undo known", Game({"D4", "Q16"}), Game({}), withUndo, {"undo", "undo"}},
        {"another last move: undo, then the board's", Game({"D4", "Q16"}), Game({"D4", "C3"}), unknown,
         {"undo", "play white C3"}},
        {"no undo: from a cleared board", Game({"D4", "Q16", "C3"}), Game({"D4", "R3"}), noUndo,
         {"clear_board", "komi 5.5", "play black D4", "play white R3"}},
        {"no undo, its setup again", Game({"A2", "A1", "B1"}, setup), Game({"A2"}, setup), noUndo,
         {"clear_board", "komi 6.5", "play black D4", "play white Q16", "play black A2"}},
        {"no undo, nothing taken back: plays only", Game({"D4"}), Game({"D4", "Q16"}), noUndo, {"play white Q16"}},
        {"a new komi", GameHistory{}, qxj::NewGameHistory({0, 7.5}), unknown, {"komi 7.5"}},
        {"a new game's handicap: fixed_handicap", GameHistory{}, handicap2, unknown, {"komi 0.5", "fixed_handicap 2"}},
        {"refused fixed_handicap: the fixed points' plays", GameHistory{}, handicap4, noFixed,
         {"komi 3.5", "play black D4", "play black Q16", "play black D16", "play black Q4"}},
        {"other stones than the engine's: from a cleared board", setup, handicap2, unknown,
         {"clear_board", "komi 0.5", "play black D4", "play black Q16"}},
        {"a handicap game taken back to its stones", Game({"C3", "R17"}, handicap2), handicap2, unknown, {"undo", "undo"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Texts(c.held, c.wanted, c.can), c.commands);
        // Once done, the engine holds the board's history: nothing more to say.
        EXPECT_EQ(Texts(c.wanted, c.wanted, c.can), Lines{});
    }
    EXPECT_TRUE(qxj::gtp::UnknownCommand("unknown command"));
    EXPECT_TRUE(qxj::gtp::UnknownCommand("Unknown command: undo"));
    // A refusal from an engine that does know the command must not be taken for a missing one.
    EXPECT_FALSE(qxj::gtp::UnknownCommand("cannot undo"));
}

}  // namespace
