// The count at the end of a game: which stones are dead, whose the empty points are, and who won.
// Pure and deterministic: the same position always gives the same answer, so two boards agree.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "game.h"

namespace qxj {

// A board of cells as GameData::Board holds them (Empty, Black, White), indexed [x][y], 1..19.
using Cells = decltype(GameData::Board);

// Dead[x][y] is true for a stone that the count takes off as dead.
using DeadMarks = std::array<std::array<bool, BoardSize + 1>, BoardSize + 1>;

// The stones of `board` that are dead at the end of a game, as a player would mark them.
// `toMove` is the colour whose turn it would be. Random games played out from the position decide
// (a chain is dead when the opponent ends up owning it in most of them, even where its own side
// moves first);
// chains that can never be captured stay alive, and so do both sides of a seki; small groups that
// the opponent shuts in are read out move by move (enclosure.h). Some ten milliseconds of one core,
// up to some fifty where large enclosures are read.
// With `unsettled`, it also gets the dead stones of groups that live only when their own side moves
// first: dead once both have passed, shown to the player apart from the plainly dead.
DeadMarks FindDeadStones(const Cells& board, int32_t toMove, DeadMarks* unsettled = nullptr);

// A press on the stone at p after the end: its chain (the stones joined to it along the lines)
// becomes dead when it was alive and alive when it was dead; no other stone changes. Nothing for
// an empty point. With `unsettled`, the chain is unsettled no more: the player has decided it.
void ToggleDeadGroup(const Cells& board, DeadMarks& dead, Point p, DeadMarks* unsettled = nullptr);

enum class Counting { Territory, Area };

struct Count {
    // For each point: the colour whose territory it is (a dead stone's point included), or Empty
    // for a point that counts for nobody (a living stone, dame, seki).
    Cells owner{};
    // Indexed by colour.
    std::array<int32_t, 3> territory{};
    std::array<int32_t, 3> prisoners{};  // captured during the game plus dead stones taken off
    std::array<int32_t, 3> stones{};     // living stones on the board
    std::array<double, 3> total{};
    double komi = DefaultKomi;
    Counting counting = Counting::Territory;

    // "B+3.5", "W+0.5", or "Draw" when the totals are equal.
    std::string Result() const;
};

// Counts `board` with the `dead` stones taken off. An empty region is territory when only one
// colour's stones border it; by territory, the eyes of groups in seki count for nobody. `hama` is GameData::Hama: by colour, the
// stones of that colour captured during the game.
Count CountPosition(const Cells& board, const std::array<int32_t, 3>& hama, const DeadMarks& dead,
                    Counting counting = Counting::Territory, double komi = DefaultKomi);

}  // namespace qxj
