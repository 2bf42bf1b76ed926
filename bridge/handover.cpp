#include "handover.h"

#include <string>

#include "coords.h"
#include "game.h"

namespace qxj::gtp {

namespace {

std::string Named(const PlayedMove& m) { return (m.colour == Black ? "black " : "white ") + GtpVertex(m.point); }

}  // namespace

bool IsNewGame(const GameHistory& history) { return !IsContinued(history); }

Result<HandedGame> Replay(const GameHistory& history) {
    // BeginGame leaves out what cannot be set up; here that is a fault of the game handed over.
    PositionCells seen{};
    for (const SetupStone& s : history.setup) {
        if (s.colour != Black && s.colour != White) return Fail("a setup stone of no colour");
        if (!OnBoard(s.point)) return Fail("a setup stone off the board");
        if (seen[CellIndex(s.point.x, s.point.y)] != Empty) return Fail("two setup stones on " + GtpVertex(s.point));
        seen[CellIndex(s.point.x, s.point.y)] = s.colour;
    }
    GameData game;
    BeginGame(game, history);
    NullObserver none;
    for (const PlayedMove& m : history.moves) {
        if (m.colour != Black && m.colour != White) return Fail("a move of no colour");
        if (!m.point.IsPass() && !OnBoard(m.point)) return Fail("a move off the board");
        if (!m.point.IsPass() && game.Board[m.point.x][m.point.y] != Empty) return Fail("the move " + Named(m) + " on a stone");
        if (AcceptMove(game, none, m.point, m.colour)) continue;
        // Refused on an empty point: a ko retaken at once, unless the move is refused after a pass too.
        GameData after = game;
        const bool ko = AcceptMove(after, none, PassPoint, Opponent(m.colour)) && AcceptMove(after, none, m.point, m.colour);
        return Fail("the move " + Named(m) + (ko ? " retakes the ko at once" : " takes its own last liberty"));
    }
    return HandedGame{history, PositionOf(game)};
}

}  // namespace qxj::gtp
