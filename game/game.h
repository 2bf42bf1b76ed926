// The state of one game and the rules that change it. Knows nothing of windows or the line.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "history.h"
#include "position.h"
#include "point.h"
#include "tree.h"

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

// A value derived from the game's line: read as a plain integer anywhere, written only where
// game/ follows the line, so that raising it by hand does not compile.
template <typename T>
class Derived {
public:
    constexpr operator T() const { return value_; }

private:
    friend struct LineKeeper;
    T value_{};
};

// Everything one game is made of. Zero at construction, as at process start; ResetGame clears it.
struct GameData {
    // Board[x][y], x the column 1..19 from the left, y the row 1..19 from the top; index 0 unused.
    BoardCells Board{};
    // Entry 0 is the start marker -1 (after ResetGame); each move or pass of the line appends
    // [capture points...] x y -1. Entries past RecordLength are never read, and keep what they
    // held when the line is cut short.
    std::vector<int32_t> MoveRecord = std::vector<int32_t>(MoveRecordCapacity, 0);
    // The record's length, the moves and the passes in a row of the line: written by game/ each
    // time the line changes.
    int32_t RecordLength = 0;
    Derived<int32_t> MovesPlayed;
    Derived<int32_t> PassCount;
    // The game's tree: the root's setup and terms, every move played, and what was taken back.
    GameTree Tree;
    // The end of the game's line, the node of its latest move: the root before the first.
    Derived<NodeId> Current;
    std::array<int32_t, 3> Hama{};     // indexed by colour: stones of that colour captured
    std::array<double, 3> UsedTime{};  // indexed by colour, in days
    double LastStamp = 0.0;
    double NowStamp = 0.0;
    double ShownTime = 0.0;
    int32_t ComPort = 0;
    int32_t MyColor = 0;
    int32_t GameState = Idle;

    // game/ only: what the record's entries held before the line wrote them, and the record's
    // size before each time the line made it grow; a line cut short gives them back.
    struct RecordUnderneath {
        std::vector<int32_t> held;                       // held[k - 1] for entry k of the line
        std::vector<std::pair<int32_t, size_t>> grown;  // {the entry that did not fit, the size before}
    } Underneath;
};

// The game's history: the line from the root to the current node. Computed on each call rather
// than kept beside the tree, so that no copy can go stale: a few hundred nodes take microseconds,
// and the rules themselves never ask for it.
inline GameHistory HistoryOf(const GameData& game) { return HistoryAt(game.Tree, game.Current); }

// The latest move or pass of the game's line, or nothing before the first.
std::optional<PlayedMove> LatestMove(const GameData& game);

// Clears the board, the record, the tree, the prisoners, the clock totals, the counters and the
// state of play; keeps the settings, the time stamps and the old record entries past index 0.
void ResetGame(GameData& game);

// Resets the game and begins it from `history`'s setup, komi, handicap and first mover, which go
// into the tree's root; its moves are not played (PlayMove plays them). The setup is kept column
// by column, a point once (the last stone given for it); stones off the board or of no colour are
// left out.
void BeginGame(GameData& game, const GameHistory& history);

// Takes the game played in `from` (its board, record, tree, prisoners and counters), with clocks at
// zero; keeps `game`'s settings, time stamps and state of play. For a game continued from a file.
void TakeGameFrom(GameData& game, const GameData& from);

// The side to move in `game`.
int32_t SideToMove(const GameData& game);

// Resets the game and begins a new one with a fixed handicap of `stones` (2..9) on the board, White
// to move; any other count gives an even game with Black to move. The komi stays as chosen, except
// that the default of the old handicap becomes the default of the new one.
void PlaceHandicap(GameData& game, int32_t stones);

// Whether `history` goes on from somewhere a new game does not start: moves, setup stones other than
// its handicap's fixed points, or a first mover other than a new game's.
bool IsContinued(const GameHistory& history);

// The board's points as the position check reads them.
PositionCells PositionOf(const GameData& game);

// Plays a stone or, for the pass point, a pass for colour at the end of the game's line. Returns
// false, changing nothing, for an occupied point, a ko retake (the current node's ko point), a
// suicide, a point off the board or a colour other than Black or White. An accepted move becomes
// the line's new end: a new child of the current node, or the child that already holds the same
// move (one taken back before); either becomes the first child, the main line. The record and its
// counters follow.
bool PlayMove(GameData& game, BoardObserver& view, Point p, int32_t colour);
inline bool PlayMove(GameData& game, BoardObserver& view, int32_t x, int32_t y, int32_t colour) {
    return PlayMove(game, view, Point{x, y}, colour);
}

// Adds a node without a move at the end of the game's line (a record's node that holds only a
// comment, setup or other properties) and makes it the line's end; its index. The board, the
// record and the counters stay as they are.
NodeId AddLineNode(GameData& game);

// A move of the game as the turn cycle and the record reader take it: PlayMove, which counts.
inline bool AcceptMove(GameData& game, BoardObserver& view, Point p, int32_t colour) {
    return PlayMove(game, view, p, colour);
}

// Takes back the last `moves` moves and passes of the line (all of them when it holds fewer) and
// returns how many went; see TakeBackTo.
int32_t TakeBack(GameData& game, BoardObserver& view, int32_t moves = 1);

// Cuts the game's line back to `node`, which lies on it: the board becomes the position replayed
// there, the prisoners lose what the moves cut off took, and the record (its entries past the end
// included) and the counters are as if the line had always ended there. The nodes stay in the
// tree, a variation after `node`. The view hears of every point whose value changed, column by
// column, and then of the last-move marker on the line's latest stone, when its latest move is
// one. A node off the line changes nothing.
void TakeBackTo(GameData& game, BoardObserver& view, NodeId node);

// ---- Reading the move record: the only code outside game.cpp that knows its layout ----

// One move or pass of the record: its point, its colour (the line's; for a move the line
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
