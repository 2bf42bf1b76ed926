// The bridge's core on its own, between a board (the library's own GMP session) and an engine whose
// answers the test writes: the handicap the board and the bridge agree on reaching the engine as
// fixed_handicap (or as Black's plays) with White first; a position handed to the engine before the
// GMP exchange, and checked against the board's; the board's requests to take moves back as GTP
// undo; the komi.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "coords.h"
#include "core.h"
#include "gmp_session.h"
#include "handover.h"
#include "handover_file.h"

namespace {

using namespace std::chrono_literals;
using qxj::Point;
using qxj::GameHistory;
using qxj::gtp::Options;
using qxj::Stone;

// A game handed over, as the program hands it: replayed by the rules.
qxj::gtp::HandedGame Handed(const GameHistory& history) { return qxj::gtp::Replay(history).value(); }

Point At(const char* vertex) { return *qxj::PointOfGtpVertex(vertex); }

// The engine: "=" to everything, genmove from `moves` in turn (then pass), fixed_handicap as GNU Go
// answers it, undo refused from the `undosAllowed`+1-th on, or unknown.
struct Engine {
    std::vector<std::string> moves;
    std::string fixedHandicap;  // empty: GNU Go's own answer
    size_t undosAllowed = 100;
    bool knowsUndo = true;
    size_t genmoves = 0, undos = 0;

    std::string Answer(const std::string& command) {
        if (command.rfind("genmove", 0) == 0) return "= " + (genmoves < moves.size() ? moves[genmoves++] : "pass") + "\n\n";
        if (command.rfind("fixed_handicap", 0) == 0) {
            if (!fixedHandicap.empty()) return fixedHandicap + "\n\n";
            std::string stones;
            for (const Point p : qxj::FixedHandicap(std::stoi(command.substr(15)))) stones += " " + qxj::GtpVertex(p);
            return "=" + stones + "\n\n";
        }
        if (command == "undo" && !knowsUndo) return "? unknown command\n\n";
        if (command == "undo") return ++undos > undosAllowed ? "? cannot undo\n\n" : "= \n\n";
        if (command.rfind("known_command", 0) == 0) return "= false\n\n";
        return "= \n\n";
    }
};

class Rig {
    qxj::gmp::Time now_;
    qxj::gtp::Core core_;

public:
    Rig(const Options& options, int32_t boardColour, qxj::gmp::Terms boardTerms = {})
        : now_(qxj::gmp::Time{} + 1h), core_(options, now_), board(now_) {
        board.SetTerms(boardTerms);
        board.Begin(boardColour, now_);
        core_.Start(now_);
    }

    // Both ends for `ms`, 10 ms a beat.
    void Run(int ms) {
        for (int t = 0; t < ms; t += 10) {
            now_ += 10ms;
            Beat();
        }
    }
    bool Move(const char* vertex) {
        const bool ok = board.QueueMove(At(vertex), now_);
        Run(100);
        return ok;
    }
    bool Undo(int32_t count) {
        const bool ok = board.RequestUndo(count, now_);
        Run(200);
        return ok;
    }
    const qxj::gtp::Core& core() const { return core_; }

    // The commands the engine got, from the one that starts with `from` on (all when empty).
    std::vector<std::string> Commands(const std::string& from = "") const {
        auto it = std::find_if(commands.begin(), commands.end(), [&](const std::string& c) { return c.rfind(from, 0) == 0; });
        return {it, commands.end()};
    }

    Engine engine;
    qxj::gmp::Session board;
    std::vector<std::string> commands, messages;
    std::vector<Point> received;

private:
    void Beat() {
        for (int round = 0; round < 64 && !core_.toEngine().empty(); ++round) {
            std::string in(core_.toEngine());
            core_.WroteToEngine(in.size());
            std::string reply;
            for (size_t end; (end = in.find('\n')) != std::string::npos; in.erase(0, end + 1)) {
                commands.push_back(in.substr(0, end));
                reply += engine.Answer(commands.back());
            }
            core_.FromEngine(reply, now_);
        }
        core_.Tick(now_);
        for (auto& m : core_.TakeMessages()) messages.push_back(m);
        const std::vector<uint8_t> bytes = core_.toLine();
        core_.WroteToLine(bytes.size());
        board.Receive(bytes.data(), bytes.size(), now_);
        board.Tick(now_);
        const std::vector<uint8_t> back = board.TakeOutput();
        core_.FromLine(back.data(), back.size(), now_);
        while (const auto m = board.TakeMove()) received.push_back(*m);
    }
};

using Lines = std::vector<std::string>;

TEST(BridgeCoreHandicap, TheBoardOffersFourStones) {
    Rig rig({}, qxj::Black, {4, qxj::White, 0});
    rig.engine.moves = {"C3"};
    rig.Run(3000);
    ASSERT_TRUE(rig.board.agreedTerms().has_value());
    EXPECT_EQ(rig.board.agreedTerms()->handicap, 4);
    EXPECT_EQ(rig.commands, (Lines{"boardsize 19", "clear_board", "komi 5.5", "known_command final_score", "komi 0.5",
                                    "fixed_handicap 4", "genmove white"}));
    EXPECT_EQ(rig.received, (std::vector<Point>{At("C3")})) << "White moves first";
}

TEST(BridgeCoreHandicap, TheBridgeOffersThreeAndTheBoardMovesFirst) {
    Options options;
    options.colour = qxj::Black;
    options.handicap = 3;
    Rig rig(options, qxj::White);
    rig.engine.moves = {"C3"};
    rig.Run(3000);
    ASSERT_TRUE(rig.board.agreedTerms().has_value());
    EXPECT_EQ(rig.board.agreedTerms()->handicap, 3) << "the board learns the bridge's handicap";
    EXPECT_EQ(rig.board.agreedTerms()->firstColour, qxj::White);
    ASSERT_TRUE(rig.Move("R3"));
    rig.Run(500);
    EXPECT_EQ(rig.commands, (Lines{"boardsize 19", "clear_board", "komi 0.5", "known_command final_score",
                                    "fixed_handicap 3", "play white R3", "genmove black"}));
    EXPECT_EQ(rig.received, (std::vector<Point>{At("C3")}));
}

TEST(BridgeCoreHandicap, WithoutFixedHandicapTheStonesArePlayedAndAChosenKomiStays) {
    Options options;
    options.komi = 6.5;
    Rig rig(options, qxj::Black, {2, qxj::White, 0});
    rig.engine.fixedHandicap = "? unknown command";
    rig.Run(3000);
    EXPECT_EQ(rig.commands, (Lines{"boardsize 19", "clear_board", "komi 6.5", "known_command final_score",
                                    "fixed_handicap 2", "play black D4", "play black Q16", "genmove white"}));
    EXPECT_EQ(rig.core().status(), std::nullopt);
}

TEST(BridgeCoreHandicap, StonesElsewhereThanTheBoardsStopTheGame) {
    Rig rig({}, qxj::Black, {2, qxj::White, 0});
    rig.engine.fixedHandicap = "= D4 Q4";
    rig.Run(3000);
    EXPECT_EQ(rig.core().status(), 1);
    ASSERT_FALSE(rig.messages.empty());
    EXPECT_NE(rig.messages.back().find("handicap stones elsewhere than the board"), std::string::npos) << rig.messages.back();
    EXPECT_TRUE(rig.received.empty());
    EXPECT_EQ(rig.Commands("genmove"), Lines{});
}

// The board plays White with four stones of its own choosing. A bridge offering none learns them
// by asking; one handed the board's new game (as the board writes it in the hand-over file) offers
// them with the board's komi; either way the engine gets fixed_handicap and waits for White's move.
// A bridge handed other stones gets no game.
TEST(BridgeCoreHandicap, TheBoardAsWhiteChoosesTheStones) {
    GameHistory four;
    for (const Point p : qxj::FixedHandicap(4)) four.setup.push_back({p, qxj::Black});
    four.handicap = 4;  // White to move
    four.komi = 2.5;
    GameHistory two = four;
    two.setup.resize(2);
    two.handicap = 2;
    const struct {
        const char* name;
        std::optional<GameHistory> handed;
        Lines commands;
        std::string failure;  // the bridge's word, when there is no game
    } cases[] = {
        {"learned by asking",
         std::nullopt,
         {"boardsize 19", "clear_board", "komi 5.5", "known_command final_score", "komi 0.5", "fixed_handicap 4",
          "play white C3", "genmove black"},
         ""},
        {"handed over", four,
         {"boardsize 19", "clear_board", "komi 2.5", "known_command final_score", "fixed_handicap 4", "play white C3",
          "genmove black"},
         ""},
        {"handed other stones", two, {"boardsize 19", "clear_board", "komi 2.5", "known_command final_score"},
         "the board chose another handicap than the bridge's 2"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Options options;
        if (c.handed) options.position = Handed(*c.handed);
        Rig rig(options, qxj::White, {4, qxj::White, 0});
        rig.Run(3000);
        EXPECT_TRUE(rig.received.empty()) << "Black moved first";
        if (c.failure.empty()) {
            ASSERT_TRUE(rig.board.agreedTerms().has_value());
            EXPECT_EQ(rig.board.agreedTerms()->handicap, 4);
            EXPECT_TRUE(rig.Move("C3"));
            rig.Run(500);
        } else {
            EXPECT_EQ(rig.core().status(), 1);
            ASSERT_FALSE(rig.messages.empty());
            EXPECT_EQ(rig.messages.back(), c.failure);
            EXPECT_EQ(rig.board.refusal(), qxj::gmp::Refusal::OtherHandicap);
        }
        EXPECT_EQ(rig.commands, c.commands);
    }
}

// A bridge that takes the colour the board leaves it waits for the board's second packet before it
// takes Black: noise may have made the first one, an offering board's NEWGAME, of an OK whose
// checksum fits, and the board repeats its NEWGAME within 250 ms. A White board OKs the line every
// second.
TEST(BridgeCoreColour, TakesBlackOnlyOnTheSecondPacketWithoutAnOffer) {
    using qxj::gmp::Command;
    using qxj::gmp::Packet;
    const struct {
        const char* name;
        Packet first, second;
        Command answer;  // the bridge's first command
    } cases[] = {
        {"a White board's nudges", {false, false, Command::Ok, 0}, {false, false, Command::Ok, 0}, Command::NewGame},
        {"a Black board's NEWGAME garbled into an OK, then its repeat", {true, false, Command::Ok, 0},
         {true, false, Command::NewGame, 0}, Command::Query},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto now = qxj::gmp::Time{} + 1h;
        qxj::gtp::Core core(Options{}, now);
        core.Start(now);
        const auto hear = [&](const Packet& p) {
            const auto bytes = qxj::gmp::Encode(p);
            core.FromLine(bytes.data(), bytes.size(), now);
            for (int beat = 0; beat < 25; ++beat) core.Tick(now += 10ms);
        };
        hear(c.first);
        EXPECT_TRUE(core.toLine().empty()) << "one packet chose the colour";
        hear(c.second);
        qxj::gmp::PacketReader reader;
        std::optional<Packet> said;
        for (const uint8_t b : core.toLine())
            if (auto p = reader.Feed(b); p && !said) said = p;
        ASSERT_TRUE(said.has_value());
        EXPECT_EQ(static_cast<int>(said->command), static_cast<int>(c.answer));
    }
}

// A game of two setup stones and three moves, the last of which takes a stone, White to move.
GameHistory Continued() {
    GameHistory p;
    p.setup = {{At("D4"), qxj::Black}, {At("Q16"), qxj::White}};
    p.moves = {{At("A2"), qxj::White}, {At("A1"), qxj::Black}, {At("B1"), qxj::White}};
    p.komi = 6.5;
    return p;  // Black to move
}

TEST(BridgeCorePosition, ReplayTakesCapturesAndRefusesWhatCannotBe) {
    const auto replayed = qxj::gtp::Replay(Continued());
    ASSERT_TRUE(replayed.ok()) << replayed.error();
    const qxj::PositionCells& cells = replayed->board;
    EXPECT_EQ(cells[qxj::CellIndex(1, 19)], qxj::Empty) << "A1 was taken";
    EXPECT_EQ(cells[qxj::CellIndex(2, 19)], qxj::White);
    EXPECT_EQ(cells[qxj::CellIndex(4, 16)], qxj::Black);
    EXPECT_EQ(replayed->history, Continued());
    const struct {
        std::vector<qxj::SetupStone> setup;
        std::vector<qxj::PlayedMove> moves;
        const char* error;
    } bad[] = {
        {{{At("D4"), qxj::Black}, {At("D4"), qxj::White}}, {}, "two setup stones on D4"},
        {{}, {{At("D4"), qxj::Black}, {At("D4"), qxj::White}}, "the move white D4 on a stone"},
        {{{At("A2"), qxj::White}, {At("B1"), qxj::White}}, {{At("A1"), qxj::Black}}, "the move black A1 takes its own last liberty"},
        {{{qxj::PassPoint, qxj::Black}}, {}, "a setup stone off the board"},
        {{}, {{At("D4"), 3}}, "a move of no colour"},
        {{}, {{qxj::Point{20, 1}, qxj::Black}}, "a move off the board"},
        // Black takes White's D4 at E4; White takes back at once:
        //   .XO.     row 5, C to F
        //   XOxO     row 4: x is Black's E4
        //   .XO.     row 3
        {{{At("C4"), qxj::Black}, {At("D5"), qxj::Black}, {At("D3"), qxj::Black}, {At("D4"), qxj::White},
          {At("E5"), qxj::White}, {At("E3"), qxj::White}, {At("F4"), qxj::White}},
         {{At("E4"), qxj::Black}, {At("D4"), qxj::White}},
         "the move white D4 retakes the ko at once"},
    };
    for (const auto& c : bad) {
        GameHistory p;
        p.setup = c.setup;
        p.moves = c.moves;
        const auto r = qxj::gtp::Replay(p);
        ASSERT_FALSE(r.ok()) << c.error;
        EXPECT_EQ(r.error(), c.error);
    }
}

// The position goes to the engine before the game; a board on the same position plays on, the
// side to move first; a board on another is told before the first move, whichever end asks.
TEST(BridgeCorePosition, HandedToTheEngineAndCheckedAgainstTheBoards) {
    const qxj::gtp::HandedGame position = Handed(Continued());
    const int32_t same = qxj::PositionCheck(position.board, qxj::Black);
    qxj::PositionCells other = position.board;
    other[qxj::CellIndex(1, 19)] = qxj::Black;
    const int32_t differs = qxj::PositionCheck(other, qxj::Black);
    for (const int32_t boardColour : {qxj::Black, qxj::White}) {
        SCOPED_TRACE(boardColour == qxj::Black ? "the board offers" : "the bridge offers");
        Options options;
        options.position = position;
        options.colour = qxj::Opponent(boardColour);
        {
            Rig rig(options, boardColour, {1, qxj::Black, same});
            rig.engine.moves = {"C3"};
            rig.Run(3000);
            ASSERT_TRUE(rig.board.agreedTerms().has_value());
            EXPECT_EQ(rig.board.agreedTerms()->firstColour, qxj::Black);
            const Lines handOver = {"boardsize 19", "clear_board", "komi 6.5", "play black D4", "play white Q16",
                                    "play white A2", "play black A1", "play white B1", "known_command final_score"};
            const Lines got = rig.Commands();
            ASSERT_GE(got.size(), handOver.size());
            EXPECT_EQ(Lines(got.begin(), got.begin() + static_cast<long>(handOver.size())), handOver);
            if (boardColour == qxj::Black) {
                ASSERT_TRUE(rig.Move("R3"));
                EXPECT_EQ(rig.Commands("play black R3"), (Lines{"play black R3", "genmove white"}));
            } else {
                EXPECT_EQ(rig.Commands("genmove"), Lines{"genmove black"});
                EXPECT_EQ(rig.received, (std::vector<Point>{At("C3")}));
            }
            EXPECT_EQ(rig.core().status(), std::nullopt) << (rig.messages.empty() ? "" : rig.messages.back());
        }
        {
            Rig rig(options, boardColour, {1, qxj::Black, differs});
            rig.Run(3000);
            EXPECT_EQ(rig.board.phase(), qxj::gmp::Phase::Refused);
            EXPECT_EQ(rig.board.refusal(), qxj::gmp::Refusal::OtherPosition);
            EXPECT_EQ(rig.core().status(), 1);
            ASSERT_FALSE(rig.messages.empty());
            EXPECT_EQ(rig.messages.back(), "the board holds another position than the one handed to the engine");
            EXPECT_EQ(rig.Commands("genmove"), Lines{});
        }
    }
}

// The board takes back two moves and then one; the engine gets undo for each and plays on. An engine
// that cannot take back the second plays the first again, and the board is refused.
TEST(BridgeCoreUndo, TheBoardsRequestsBecomeUndo) {
    Rig rig({}, qxj::Black);
    rig.engine.moves = {"D16", "Q16", "C3"};
    rig.Run(3000);  // past the agreement and the quiet before Black's first move
    ASSERT_TRUE(rig.Move("Q4"));
    rig.Run(200);
    ASSERT_EQ(rig.received, (std::vector<Point>{At("D16")}));
    ASSERT_TRUE(rig.Undo(2));
    EXPECT_EQ(rig.board.undoAnswer(), qxj::gmp::UndoAnswer::Taken);
    EXPECT_EQ(rig.Commands("undo"), (Lines{"undo", "undo"}));
    ASSERT_TRUE(rig.Move("R3"));
    rig.Run(200);
    EXPECT_EQ(rig.Commands("play black R3"), (Lines{"play black R3", "genmove white"}));
    ASSERT_EQ(rig.received.back(), At("Q16"));
    ASSERT_TRUE(rig.Undo(1));
    EXPECT_EQ(rig.board.undoAnswer(), qxj::gmp::UndoAnswer::Taken);
    rig.Run(200);
    EXPECT_EQ(rig.Commands("play black R3"), (Lines{"play black R3", "genmove white", "undo", "genmove white"}));
    EXPECT_EQ(rig.received.back(), At("C3")) << "the engine moves anew";
    EXPECT_EQ(rig.core().status(), std::nullopt);

    Rig refusing({}, qxj::Black);
    refusing.engine.moves = {"D16", "Q16"};
    refusing.engine.undosAllowed = 1;
    refusing.Run(3000);
    ASSERT_TRUE(refusing.Move("Q4"));
    refusing.Run(200);
    ASSERT_TRUE(refusing.Undo(2));
    EXPECT_EQ(refusing.board.undoAnswer(), qxj::gmp::UndoAnswer::Refused);
    EXPECT_EQ(refusing.Commands("undo"), (Lines{"undo", "undo", "play white D16"}));
    ASSERT_TRUE(refusing.Move("R3"));
    refusing.Run(200);
    EXPECT_EQ(refusing.Commands("play black R3"), (Lines{"play black R3", "genmove white"}));
    EXPECT_EQ(refusing.received.back(), At("Q16"));
    EXPECT_EQ(refusing.core().status(), std::nullopt);
}

// A board that steps back further than a pair (CGoban's player does): five moves back become five
// undo, and the engine, to move after them, plays anew; all the moves on the line is a sixth.
TEST(BridgeCoreUndo, ManyMovesBackAreOneUndoEach) {
    Rig rig({}, qxj::Black);
    rig.engine.moves = {"D16", "Q16", "C3", "R17", "E5", "F6"};
    rig.Run(1000);
    for (const char* vertex : {"Q4", "D4", "K10"}) {
        ASSERT_TRUE(rig.Move(vertex));
        rig.Run(200);
    }
    ASSERT_EQ(rig.received, (std::vector<Point>{At("D16"), At("Q16"), At("C3")}));
    EXPECT_FALSE(rig.Undo(7)) << "more than the six played cannot go";
    ASSERT_TRUE(rig.Undo(5));
    EXPECT_EQ(rig.board.undoAnswer(), qxj::gmp::UndoAnswer::Taken);
    EXPECT_EQ(rig.Commands("undo"), (Lines{"undo", "undo", "undo", "undo", "undo", "genmove white"}));
    rig.Run(200);
    ASSERT_EQ(rig.received.size(), 4u);
    EXPECT_EQ(rig.received.back(), At("R17")) << "the engine moves anew after the board's first stone";
    EXPECT_EQ(rig.core().status(), std::nullopt);
}

// An engine that knows no undo: the board's requests are taken all the same, the engine given the
// game again from a cleared board; it is asked undo once only.
TEST(BridgeCoreUndo, AnEngineWithoutUndoIsGivenTheGameAgain) {
    Rig rig({}, qxj::Black);
    rig.engine.moves = {"D16", "Q16", "C3"};
    rig.engine.knowsUndo = false;
    rig.Run(3000);
    ASSERT_TRUE(rig.Move("Q4"));
    rig.Run(200);
    ASSERT_EQ(rig.received, (std::vector<Point>{At("D16")}));
    ASSERT_TRUE(rig.Undo(2));
    EXPECT_EQ(rig.board.undoAnswer(), qxj::gmp::UndoAnswer::Taken);
    EXPECT_EQ(rig.Commands("undo"), (Lines{"undo", "clear_board", "komi 5.5"}));
    ASSERT_TRUE(rig.Move("R3"));
    rig.Run(200);
    ASSERT_EQ(rig.received.back(), At("Q16"));
    ASSERT_TRUE(rig.Undo(1));
    EXPECT_EQ(rig.board.undoAnswer(), qxj::gmp::UndoAnswer::Taken);
    rig.Run(200);
    EXPECT_EQ(rig.Commands("play black R3"),
              (Lines{"play black R3", "genmove white", "clear_board", "komi 5.5", "play black R3", "genmove white"}));
    EXPECT_EQ(rig.received.back(), At("C3")) << "the engine moves anew";
    EXPECT_EQ(rig.core().status(), std::nullopt);
    EXPECT_NE(std::find(rig.messages.begin(), rig.messages.end(),
                        "the engine knows no undo; it is given the game again from a cleared board"),
              rig.messages.end());
}

}  // namespace

// The hand-over file, read as the board reads its records: setup stones, the moves with their
// colours, the komi, the handicap and the side to move; what the reader refuses is refused here.
TEST(HandOverFile, GivesThePositionOfTheRecord) {
    using qxj::gtp::PositionFromSgf;
    const auto foreign = PositionFromSgf("(;GM[1]SZ[19]KM[6.5]AB[dd][pp]AW[dp]PL[W];W[pd];B[qq];W[])");
    ASSERT_TRUE(foreign.ok()) << foreign.error();
    const GameHistory& f = foreign->history;
    EXPECT_EQ(f.setup.size(), 3u);
    ASSERT_EQ(f.moves.size(), 3u);
    EXPECT_EQ(f.moves[0].colour, qxj::White);
    EXPECT_EQ(f.moves[1].colour, qxj::Black);
    EXPECT_TRUE(f.moves[2].point.IsPass());
    EXPECT_EQ(qxj::SideToMove(f), qxj::Black);
    EXPECT_EQ(f.komi, 6.5);
    EXPECT_EQ(f.handicap, 0) << "none";
    // The reader's board is the rules' replay.
    const auto replayed = qxj::gtp::Replay(f);
    ASSERT_TRUE(replayed.ok()) << replayed.error();
    EXPECT_EQ(replayed->board, foreign->board);

    const auto handicap = PositionFromSgf("(;GM[1]SZ[19]HA[2]KM[0.5]AB[dp][pd])");
    ASSERT_TRUE(handicap.ok()) << handicap.error();
    EXPECT_EQ(handicap->history.handicap, 2);
    EXPECT_EQ(qxj::SideToMove(handicap->history), qxj::White);
    EXPECT_TRUE(handicap->history.moves.empty());
    // A new game: the bridge offers its terms as a new game's.
    const auto isNew = [](const char* sgf) { return qxj::gtp::IsNewGame(PositionFromSgf(sgf)->history); };
    EXPECT_TRUE(qxj::gtp::IsNewGame(handicap->history));
    EXPECT_FALSE(qxj::gtp::IsNewGame(f));
    EXPECT_TRUE(isNew("(;GM[1]SZ[19]KM[0])"));
    EXPECT_FALSE(isNew("(;GM[1]SZ[19]HA[2]KM[0.5]AB[dp][dd])")) << "not the fixed points";
    EXPECT_FALSE(isNew("(;GM[1]SZ[19]HA[2]KM[0.5]AB[dp][pd]PL[B])")) << "Black to move";

    for (const char* bad : {"", "(;GM[1]SZ[9];B[aa])", "(;GM[1]SZ[19];B[dd];W[dd])", "(;GM[1]SZ[19];B[dd]", "(;B[aa];AW[bb])"})
        EXPECT_FALSE(PositionFromSgf(bad).ok()) << bad;
}
