// The state of one game and the rules that change it. Knows nothing of windows or the line.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "history.h"
#include "position.h"
#include "point.h"

namespace qxj {

// Values of GameState.
enum : int32_t { Idle = 0, MyTurn = 1, OpponentTurn = 2 };

// Initial capacity of MoveRecord; the record grows past it when a game needs more.
constexpr int32_t MoveRecordCapacity = 1500;

// Told of every cell that the rules change, after the cell holds its new value.
class BoardObserver {
public:
    virtual ~BoardObserver() = default;
    virtual void DrawPoint(int32_t x, int32_t y) = 0;
    virtual void DrawLastMove(int32_t x, int32_t y) = 0;
};

// Runs the rules without a view (replays, benchmarks).
class NullObserver final : public BoardObserver {
public:
    void DrawPoint(int32_t, int32_t) override {}
    void DrawLastMove(int32_t, int32_t) override {}
};

// Everything one game is made of. Zero at construction, as at process start; ResetGame clears it.
struct GameData {
    // Board[x][y], x the column 1..19 from the left, y the row 1..19 from the top; index 0 unused.
    std::array<std::array<int32_t, BoardSize + 1>, BoardSize + 1> Board{};
    // Entry 0 is the start marker -1 (after ResetGame); each move or pass appends
    // [capture points...] x y -1. Entries past RecordLength are never read.
    std::vector<int32_t> MoveRecord = std::vector<int32_t>(MoveRecordCapacity, 0);
    int32_t RecordLength = 0;
    int32_t MovesPlayed = 0;
    int32_t PassCount = 0;
    // The setup, each move's colour, who moves first, the komi. PlayMove and TakeBack keep its
    // moves one for one with the record's.
    GameHistory History;
    std::array<int32_t, 3> Hama{};     // indexed by colour: stones of that colour captured
    std::array<double, 3> UsedTime{};  // indexed by colour, in days
    double LastStamp = 0.0;
    double NowStamp = 0.0;
    double ShownTime = 0.0;
    int32_t ComPort = 0;
    int32_t MyColor = 0;
    int32_t GameState = Idle;
};

// Clears the board, the record, the history, the prisoners, the clock totals, the counters and the
// state of play; keeps the settings, the time stamps and the old record entries past index 0.
void ResetGame(GameData& game);

// Resets the game and begins it from `history`'s setup, komi, handicap and first mover; its moves
// are not played (AcceptMove plays them). The setup is kept column by column, a point once (the
// last stone given for it); stones off the board or of no colour are left out.
void BeginGame(GameData& game, const GameHistory& history);

// Takes the game played in `from` (its board, record, history, prisoners and counters), with clocks at
// zero; keeps `game`'s settings, time stamps and state of play. For a game continued from a file.
void TakeGameFrom(GameData& game, const GameData& from);

// The side to move in `game`.
inline int32_t SideToMove(const GameData& game) { return SideToMove(game.History); }

// Resets the game and begins a new one with a fixed handicap of `stones` (2..9) on the board, White
// to move; any other count gives an even game with Black to move. The komi stays as chosen, except
// that the default of the old handicap becomes the default of the new one.
void PlaceHandicap(GameData& game, int32_t stones);

// Whether `history` goes on from somewhere a new game does not start: moves, setup stones other than
// its handicap's fixed points, or a first mover other than a new game's.
bool IsContinued(const GameHistory& history);

// The board's points as the position check reads them.
PositionCells PositionOf(const GameData& game);

// What one accepted move or pass changed, kept so that TakeBack can return the game to the moment
// before it. Filled by PlayMove; read only by TakeBack.
struct MoveUndo {
    Point point;                     // the move's point; the pass for a pass
    int32_t colour = Empty;
    std::vector<Point> captured;     // every stone the move took off, of the other colour
    std::optional<Point> previous;   // the move before it, if any: where the last-move marker stood
    int32_t recordLength = 0;
    std::vector<int32_t> overwritten;  // the record entries the move wrote over, from recordLength + 1
    size_t recordSize = 0;           // the record's size, which the move may have grown
    size_t historySize = 0;          // the history's moves before it
    int32_t movesPlayed = 0, passCount = 0;  // the counters before it
    int32_t firstToMove = 0;         // the history's first mover before it
};

// Plays a stone or, for the pass point, a pass for colour. Returns false, changing nothing in the
// record, the history or the prisoner counts, for an occupied point, a ko retake, a suicide, a
// point off the board or a colour other than Black or White. An accepted move goes into the record
// and, with its colour, the history. Does not touch MovesPlayed: AcceptMove does.
// With `undo`, an accepted move also leaves there what TakeBack needs.
bool PlayMove(GameData& game, BoardObserver& view, Point p, int32_t colour, MoveUndo* undo = nullptr);
inline bool PlayMove(GameData& game, BoardObserver& view, int32_t x, int32_t y, int32_t colour) {
    return PlayMove(game, view, Point{x, y}, colour);
}

// A move of the game as the turn cycle and the record reader take it: PlayMove, and for an
// accepted move MovesPlayed one up and PassCount the passes in a row. The one place that counts.
bool AcceptMove(GameData& game, BoardObserver& view, Point p, int32_t colour, MoveUndo* undo = nullptr);

// Takes back the move that filled `undo`, which must be the last change made to the game: the
// board, the prisoners, the record (its entries past the end included), the history and the two
// counters return to what they were. The view hears of every point changed back, column by column,
// and then the last-move marker returns to the move before, when that was a stone. An undo that no
// move filled takes back nothing.
void TakeBack(GameData& game, BoardObserver& view, const MoveUndo& undo);

// ---- Reading the move record: the only code outside game.cpp that knows its layout ----

// One move or pass of the record: its point, its colour (the history's; for a move the history
// lacks, the parity of the index of its end marker: odd is Black) and the points whose groups it
// captured, one point per group.
struct RecordedMove {
    int32_t x = 0, y = 0, colour = 0;
    std::vector<Point> captures;
    Point point() const { return {x, y}; }
    bool IsPass() const { return point().IsPass(); }
};

// The latest move or pass of the record, or nothing before the first one.
std::optional<RecordedMove> LastMove(const GameData& game);

// Every move and pass of the record, in the order played. Never reads past the vector, whatever
// RecordLength says.
std::vector<RecordedMove> RecordedMoves(const GameData& game);

// The last capture point of the latest move, when that move captured: where a ko retake would go.
std::optional<Point> LatestCapturePoint(const GameData& game);

// The four neighbour offsets {dx, dy}, in the order every search walks them:
// below, above, right, left.
inline constexpr int32_t Directions[4][2] = {{0, 1}, {0, -1}, {1, 0}, {-1, 0}};

}  // namespace qxj
