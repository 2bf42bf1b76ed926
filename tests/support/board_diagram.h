// Small ASCII positions for rule tests: 'X' black, 'O' white, '.' empty. The first row is y = 1,
// the first column x = 1 (or the given offset); everything outside the diagram is empty.
#pragma once

#include <string>
#include <vector>

#include "game.h"
#include "score.h"

namespace qxj::test {

// The stones are the game's setup, so that a take-back replays them.
inline void SetPosition(GameData& game, const std::vector<std::string>& rows, int32_t x0 = 1, int32_t y0 = 1) {
    GameHistory setup;
    for (size_t r = 0; r < rows.size(); ++r)
        for (size_t c = 0; c < rows[r].size(); ++c) {
            const char ch = rows[r][c];
            if (ch == 'X' || ch == 'O')
                setup.setup.push_back({{x0 + static_cast<int32_t>(c), y0 + static_cast<int32_t>(r)}, ch == 'X' ? Black : White});
        }
    BeginGame(game, setup);
}

// A position for the count: as SetPosition, with 'x' and 'o' for black and white stones that are
// dead; returns those.
inline DeadMarks SetScoredPosition(GameData& game, const std::vector<std::string>& rows, int32_t x0 = 1,
                                   int32_t y0 = 1) {
    DeadMarks dead{};
    for (size_t r = 0; r < rows.size(); ++r)
        for (size_t c = 0; c < rows[r].size(); ++c) {
            const int32_t x = x0 + static_cast<int32_t>(c), y = y0 + static_cast<int32_t>(r);
            const char ch = rows[r][c];
            if (ch == '.') game.Board[x][y] = Empty;
            if (ch == 'X' || ch == 'x') game.Board[x][y] = Black;
            if (ch == 'O' || ch == 'o') game.Board[x][y] = White;
            dead[x][y] = ch == 'x' || ch == 'o';
        }
    return dead;
}

// The same area of a board as a diagram; '?' marks a cell holding anything but 0, 1 or 2.
inline std::vector<std::string> Diagram(const BoardCells& board, int32_t width, int32_t height, int32_t x0 = 1,
                                        int32_t y0 = 1) {
    std::vector<std::string> rows;
    for (int32_t y = y0; y < y0 + height; ++y) {
        std::string row;
        for (int32_t x = x0; x < x0 + width; ++x) {
            const int32_t v = board[x][y];
            row += v == Black ? 'X' : v == White ? 'O' : v == Empty ? '.' : '?';
        }
        rows.push_back(row);
    }
    return rows;
}
inline std::vector<std::string> Diagram(const GameData& game, int32_t width, int32_t height, int32_t x0 = 1,
                                        int32_t y0 = 1) {
    return Diagram(game.Board, width, height, x0, y0);
}

// Keeps the order of the view notifications: "P x,y" for DrawPoint, "L x,y" for DrawLastMove.
class RecordingObserver final : public BoardObserver {
public:
    std::vector<std::string> calls;
    void DrawPoint(int32_t x, int32_t y) override { calls.push_back("P " + Pt(x, y)); }
    void DrawLastMove(int32_t x, int32_t y) override { calls.push_back("L " + Pt(x, y)); }

private:
    static std::string Pt(int32_t x, int32_t y) { return std::to_string(x) + "," + std::to_string(y); }
};

// A move as the turn cycle plays it: the counters follow every accepted move.
inline bool Play(GameData& game, BoardObserver& view, int32_t x, int32_t y, int32_t colour) {
    return AcceptMove(game, view, Point{x, y}, colour);
}

inline std::vector<int32_t> RecordEntries(const GameData& game, int32_t from, int32_t to) {
    return {game.MoveRecord.begin() + from, game.MoveRecord.begin() + to + 1};
}

}  // namespace qxj::test
