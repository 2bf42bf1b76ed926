// Reading a game record back: our own files, setup stones and komi, variations, and every kind of
// file that must be refused with its reason.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "board_diagram.h"
#include "game.h"
#include "random_game.h"
#include "settled_game.h"
#include "sgf.h"
#include "sgf_reader.h"

using namespace qxj;
using namespace qxj::test;

namespace {

// Counts the whole board, so that a test which draws only a corner can also tell that no stone
// landed elsewhere.
int32_t Stones(const GameData& game) {
    int32_t n = 0;
    // Points run from 1 to BoardSize in both directions; 0 is no point of the board.
    for (int32_t x = 1; x <= BoardSize; ++x)
        for (int32_t y = 1; y <= BoardSize; ++y) n += game.Board[x][y] != Empty;
    return n;
}

// Writes a random game, reads it back and compares the positions, captures and counts. The games
// grow from 40 to 480 moves with the seed, so both short and long records with captures pass
// through.
TEST(SgfReader, OurOwnFilesGiveBackTheGame) {
    NullObserver none;
    // The second pair holds a bracket, a backslash and a name that looks like a whole game. If one
    // of them were written or read without its escapes, the record would end early or gain a move.
    // The index seed % 3 brings each pair up four times.
    const char* names[][2] = {{"BName", "WName"}, {"a]b\\c[", "(;B[aa])"}, {"黒", ""}};
    for (uint32_t seed = 1; seed <= 12; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        GameData game;
        PlayRandomGame(game, none, seed, 40 * static_cast<int>(seed), 0.05);
        const auto read = ReadSgfGame(SgfText(game, names[seed % 3][0], names[seed % 3][1]));
        ASSERT_TRUE(read) << read.error();
        EXPECT_EQ(read->game.Board, game.Board);
        EXPECT_EQ(read->game.Hama, game.Hama);
        EXPECT_EQ(read->game.MovesPlayed, game.MovesPlayed);
        EXPECT_EQ(HistoryOf(read->game).komi, 5.5);
        // Black begins and passes count as moves, so an even count means that Black is next.
        EXPECT_EQ(SideToMove(read->game), game.MovesPlayed % 2 == 0 ? Black : White);
    }
}

TEST(SgfReader, TheSettledGameReadsBackWithItsCapture) {
    GameData game;
    ResetGame(game);
    NullObserver none;
    // A refused move ends the test here, because a game with a gap would make the comparison below
    // meaningless.
    for (const Move& m : SettledGame()) ASSERT_TRUE(Play(game, none, m.point.x, m.point.y, m.colour));
    const auto read = ReadSgfGame(SgfText(game, "B", "W"));
    ASSERT_TRUE(read) << read.error();
    EXPECT_EQ(read->game.Board, game.Board);
    // Hama is indexed by the colour of the stones taken, so this is one white stone captured by
    // Black.
    EXPECT_EQ(read->game.Hama[White], 1);
}

struct Readable {
    const char* name;
    const char* text;
    std::vector<std::string> corner;  // the top-left 5 x 3, the rest of the board empty
    // Also what a text without a KM property must give.
    double komi = 5.5;
    int32_t toMove = Black;
    // Counted by the colour of the stones that were taken: in the capture case Black takes the
    // white stone at aa, so whiteTaken is 1.
    int32_t blackTaken = 0, whiteTaken = 0;
};

TEST(SgfReader, ReadsSetupKomiVariationsAndPasses) {
    const Readable cases[] = {
        {"setup stones, a rectangle and komi", "(;GM[1]FF[4]SZ[19]KM[6.5]AB[aa][bb:cc]AW[da:ec])",
         {"X..OO", ".XXOO", ".XXOO"}, 6.5},
        {"a move after setup", "(;AB[ba][ab];W[cc])", {".X...", "X....", "..O.."}, 5.5, Black},
        {"a capture", "(;B[ba];W[aa];B[ab])", {".X...", "X....", "....."}, 5.5, White, 0, 1},
        {"the main line of the variations", "(;B[aa](;W[ba];B[ca])(;W[ab]))", {"XOX..", ".....", "....."}, 5.5,
         White},
        {"passes as [] and [tt]", "(;B[];W[tt];B[aa])", {"X....", ".....", "....."}, 5.5, White},
        {"text before the game, blanks, lower case in names, brackets in a comment",
         "header (\n ; GaMe[1] C[a \\] ( ) ;B[zz\\\\]\r\n;B[aa])", {"X....", ".....", "....."}, 5.5, White},
        {"komi with blanks and a sign", "(;KM[ -3.5 ];B[aa])", {"X....", ".....", "....."}, -3.5, White},
        {"only the first game of a collection", "(;B[aa])(;B[zz])", {"X....", ".....", "....."}, 5.5, White},
    };
    for (const Readable& c : cases) {
        SCOPED_TRACE(c.name);
        const auto read = ReadSgfGame(c.text);
        // The result holds either a game or an error, so the test must stop here on a failure
        // before anything reaches into the game.
        ASSERT_TRUE(read) << read.error();
        EXPECT_EQ(Diagram(read->game, 5, 3), c.corner);
        int32_t inCorner = 0;
        // Adds up the characters that are not dots. The first case has 3 + 4 + 4 = 11, which must
        // equal the stones on the whole board.
        for (const std::string& row : c.corner) inCorner += static_cast<int32_t>(row.size()) - std::count(row.begin(), row.end(), '.');
        EXPECT_EQ(Stones(read->game), inCorner) << "stones outside the corner";
        EXPECT_EQ(HistoryOf(read->game).komi, c.komi);
        EXPECT_EQ(SideToMove(read->game), c.toMove);
        EXPECT_EQ(read->game.Hama[Black], c.blackTaken);
        EXPECT_EQ(read->game.Hama[White], c.whiteTaken);
    }
}

struct History {
    const char* name;
    const char* text;
    std::vector<std::string> corner;  // the top-left 4 x 3
    // In the order the history keeps them, column by column: dp, which is {4, 16}, comes before
    // pd, {16, 4}.
    std::vector<SetupStone> setup;
    std::vector<int32_t> colours;     // of the moves, in order
    // `passes` is the run at the end of the game, not the total: B[tt];W[bb];B[tt] has two passes
    // but a run of 1.
    int32_t toMove, passes, handicap;
    double komi;
    const char* black = "";
    const char* white = "";
    // True when the text sets up stones below its first move. Such a stone is on the board but in
    // neither the setup nor the moves.
    bool setupAfterMoves = false;
};

// Checks what the position alone cannot show: who moved in which order, what was set up beforehand
// and who is next. Each game that has no setup after moves is then saved and read again, and must
// give the same history.
TEST(SgfReader, ReadsTheHistorySetupFirstMoverPassesHandicapAndNames) {
    const History cases[] = {
        {"a setup stone and White to move first", "(;GM[1]SZ[19]AB[aa];W[ba];B[ca])", {"XOX.", "....", "...."},
         {{{1, 1}, Black}}, {White, Black}, White, 0, 0, 5.5},
        {"PL before any move", "(;AB[aa]AW[cc]PL[W])", {"X...", "....", "..O."}, {{{1, 1}, Black}, {{3, 3}, White}}, {},
         White, 0, 0, 5.5},
        {"two passes read", "(;B[bb];W[tt];B[])", {"....", ".X..", "...."}, {}, {Black, White, Black}, White, 2, 0, 5.5},
        {"one pass at the end", "(;B[tt];W[bb];B[tt])", {"....", ".O..", "...."}, {}, {Black, White, Black}, White, 1, 0,
         5.5},
        {"a handicap and komi, as GNU Go writes them", "(;GM[1]FF[4]SZ[19]HA[2]KM[0.5]AB[dp][pd]PB[GNU Go]PW[Me];W[aa])",
         {"O...", "....", "...."}, {{{4, 16}, Black}, {{16, 4}, Black}}, {White}, Black, 0, 2, 0.5, "GNU Go", "Me"},
        {"the same colour twice", "(;B[aa];B[ba])", {"XX..", "....", "...."}, {}, {Black, Black}, White, 0, 0, 5.5},
        {"escaped names, the first of each", "(;PB[a\\]b]PW[c];PB[x]B[aa])", {"X...", "....", "...."}, {}, {Black},
         White, 0, 0, 5.5, "a]b", "c"},
        {"setup stones after a move: the position, told apart", "(;B[aa];AW[cc];W[ba])", {"XO..", "....", "..O."}, {},
         {Black, White}, Black, 0, 0, 5.5, "", "", true},
    };
    for (const History& c : cases) {
        SCOPED_TRACE(c.name);
        const auto read = ReadSgfGame(c.text);
        ASSERT_TRUE(read) << read.error();
        const GameData& game = read->game;
        EXPECT_EQ(Diagram(game, 4, 3), c.corner);
        EXPECT_EQ(HistoryOf(game).setup, c.setup);
        // The colours are taken from the recorded moves and not from their number, since
        // "B[aa];B[ba]" is accepted and makes both moves Black's.
        std::vector<int32_t> colours;
        for (const RecordedMove& m : RecordedMoves(game)) colours.push_back(m.colour);
        EXPECT_EQ(colours, c.colours);
        // The last mover's opponent is next, so White after two black moves in a row. Before any
        // move, PL decides.
        EXPECT_EQ(SideToMove(game), c.toMove);
        EXPECT_EQ(game.PassCount, c.passes);
        EXPECT_EQ(game.MovesPlayed, static_cast<int32_t>(c.colours.size()));
        EXPECT_EQ(HistoryOf(game).handicap, c.handicap);
        EXPECT_EQ(HistoryOf(game).komi, c.komi);
        EXPECT_EQ(read->blackName, c.black);
        EXPECT_EQ(read->whiteName, c.white);
        EXPECT_EQ(read->setupAfterMoves, c.setupAfterMoves);
        // No entry of the history names the white stone at cc in this case, so there is no full
        // history to compare after a save.
        if (c.setupAfterMoves) continue;
        // Saved again: the setup stays, each move keeps its colour, and that reads back the same.
        const std::string again = SgfText(game, read->blackName, read->whiteName);
        const auto reread = ReadSgfGame(again);
        ASSERT_TRUE(reread) << reread.error() << "\n" << again;
        EXPECT_EQ(HistoryOf(reread->game), HistoryOf(game)) << again;
        EXPECT_EQ(reread->game.Board, game.Board) << again;
        EXPECT_EQ(reread->game.PassCount, c.passes);
    }
}

// The messages count from one, both moves and bytes: in "(;B[aa]x)" the x is byte 8, and in
// "(;B;W[aa])" byte 4 is the semicolon found where a value should open. Variations that are not
// played must still be followed to their closing bracket, or a cut inside them would pass unseen.
// The last text opens 200000 brackets, so a reader that called itself once for each could run out
// of stack.
TEST(SgfReader, RefusesWhatIsNoGameOfThisBoardSayingWhy) {
    const struct {
        const char* name;
        std::string text;
        const char* why;
    } cases[] = {
        {"empty", "", "not an SGF game record"},
        {"plain text", "hello (world)", "not an SGF game record"},
        {"garbage inside the game", "(;B[aa]x)", "not an SGF game record: \"x\" at byte 8"},
        {"another board size", "(;SZ[13];B[aa])", "board size \"13\", not 19"},
        {"another game", "(;GM[3];B[aa])", "not a game of Go (GM[3])"},
        {"a point off the board", "(;B[aa];W[az])", "move 2: W \"az\" is no point of a 19x19 board"},
        {"two points in one move", "(;B[aa][bb])", "move 1: B \"aa\" is no point of a 19x19 board"},
        {"a setup stone off the board", "(;AB[aa:zz])", "setup stone \"aa:zz\" is no point of a 19x19 board"},
        {"an occupied point", "(;B[aa];W[aa])", "move 2: W \"aa\" is against the rules"},
        {"a suicide", "(;B[ba];W[bb];B[ab];W[aa])", "move 4: W \"aa\" is against the rules"},
        {"a ko retake", "(;B[ba];W[ca];B[ab];W[bb];B[cb];W[ac];B[dd];W[aa];B[ba])",
         "move 9: B \"ba\" is against the rules"},
        {"a komi that is no number", "(;KM[six];B[aa])", "komi \"six\" is not a number"},
        {"an endless komi", "(;KM[inf])", "komi \"inf\" is not a number"},
        {"a handicap of ten", "(;HA[10];B[aa])", "handicap \"10\" is not a number from 0 to 9"},
        {"a handicap that is no number", "(;HA[two])", "handicap \"two\" is not a number from 0 to 9"},
        {"a property without a value", "(;B;W[aa])", "property \"B\" without a value at byte 4"},
        {"cut in a value", "(;B[aa];W[b", "truncated"},
        {"cut after a node", "(;B[aa];W[bb]", "truncated"},
        {"cut in a later variation", "(;B[aa](;W[bb])(;W[cc]", "truncated"},
        {"cut in a later variation's value", "(;B[aa](;W[bb])(;C[)", "truncated"},
        {"cut after an escape", "(;C[\\", "truncated"},
        {"deeply nested and cut", "(;" + std::string(200000, '('), "truncated"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto read = ReadSgfGame(c.text);
        ASSERT_FALSE(read);
        // Only the start of the message is compared, so a case may leave out further detail such
        // as where the text was cut.
        EXPECT_EQ(read.error().rfind(c.why, 0), 0u) << read.error();
    }
}

}  // namespace
