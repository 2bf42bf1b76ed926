// The SGF text of a game: exact lines, letters, colours from the history, names, setup, handicap and
// komi, and our own files read back and written again.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "board_diagram.h"
#include "game.h"
#include "random_game.h"
#include "sgf.h"
#include "sgf_reader.h"

using namespace qxj;
using namespace qxj::test;

namespace {

// Splits at CR LF; fails the test on any lone CR or LF, or on text after the last CR LF.
std::vector<std::string> Lines(const std::string& text) {
    // A lone CR or LF is reported but stays within its line, and the scan goes on, so one run
    // shows all of them.
    std::vector<std::string> lines;
    size_t start = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        // The length is checked before the next byte is looked at, so a CR as the very last byte
        // counts as lone.
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
            lines.push_back(text.substr(start, i - start));
            // Steps over the LF and sets the start of the next line behind it. For "ab\r\n" the
            // line is "ab", i goes from 2 to 3 and start becomes 4, the size of the text, as the
            // check at the end wants.
            start = ++i + 1;
        } else if (text[i] == '\r' || text[i] == '\n') {
            ADD_FAILURE() << "lone " << (text[i] == '\r' ? "CR" : "LF") << " at byte " << i;
        }
    }
    EXPECT_EQ(start, text.size()) << "the last line must end in CR LF";
    return lines;
}

// Plays the moves from an empty board with the colours given; a point of 0, 0 is a pass. A refused
// move fails the test but the rest are still played, because the ASSERT macros cannot be used in a
// function that returns a value.
GameData Played(const std::vector<Move>& moves) {
    GameData game;
    ResetGame(game);
    NullObserver view;
    for (const Move& m : moves) EXPECT_TRUE(Play(game, view, m.point.x, m.point.y, m.colour)) << m.point.x << "," << m.point.y;
    return game;
}

// Three lines, so the first move stands at index 3 of the split text, and a text without setup has
// four lines more than moves once the closing bracket is counted. It must stay above WrittenGames,
// which is built from it: constants in one source file are initialised in the order they are
// defined.
const std::string Head = "(\r\n;GM[1]SZ[19]TM[60]KM[5.5]\r\nPB[BName]PW[WName]\r\n";

}  // namespace

// Column 16 is p and row 4 is d, so {16, 4} gives pd. A pass is written as tt, one letter beyond
// s, the last line of the board.
TEST(SgfText, TwoMovesAndTwoPassesByteForByte) {
    const GameData game = Played({{4, 4, Black}, {16, 4, White}, {0, 0, Black}, {0, 0, White}});
    EXPECT_EQ(SgfText(game, "BName", "WName"), Head + ";B[dd]\r\n;W[pd]\r\n;B[tt]\r\n;W[tt]\r\n)\r\n");
}

// Three ways to a game without moves must give the same text, the default komi included, even for
// data that no call has prepared.
TEST(SgfText, NoMoveGivesFourLines) {
    GameData fresh;  // as at process start: all zero, not yet reset
    GameData reset;
    ResetGame(reset);
    // A long game cleared by ResetGame leaves old entries behind its start marker.
    GameData cleared;
    NullObserver view;
    PlayRandomGame(cleared, view, 7, 200);
    ResetGame(cleared);
    for (const GameData* game : {&fresh, &reset, &cleared})
        EXPECT_EQ(SgfText(*game, "BName", "WName"), Head + ")\r\n");
}

TEST(SgfText, CornerAndEdgeLettersColumnFirst) {
    struct Case {
        int32_t x, y;
        const char* letters;
    };
    // The letters run without a gap, unlike the usual board coordinates, which leave out I: column
    // 9 is i and column 10 is j. The points off the diagonal, such as sa and as, would show the
    // two letters swapped.
    const Case cases[] = {{1, 1, "aa"},   {19, 19, "ss"}, {19, 1, "sa"}, {1, 19, "as"},
                          {10, 1, "ja"},  {1, 10, "aj"},  {16, 4, "pd"}, {19, 10, "sj"},
                          {10, 19, "js"}, {0, 0, "tt"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.letters);
        const GameData game = Played({{c.x, c.y, Black}});
        // at(3) is the first move's line. If the text is too short it throws, where plain indexing
        // would read past the end.
        EXPECT_EQ(Lines(SgfText(game, "BName", "WName")).at(3), std::string(";B[") + c.letters + "]");
    }
}

TEST(SgfText, ColoursFollowTheRecordThroughCapturesAndPasses) {
    // Black's 7th move at (2,1) takes the white stones at (1,1) and (3,1): two groups, one line.
    const GameData capture = Played({{1, 2, Black}, {1, 1, White}, {3, 2, Black}, {3, 1, White}, {4, 1, Black},
                                     {10, 10, White}, {2, 1, Black}, {15, 15, White}});
    ASSERT_EQ(capture.Hama[White], 2);
    // Eight moves take three entries each and the captures four more, 28 in all, yet the text has
    // only eight move lines. The writer has to tell the two kinds of entry apart, or a capture
    // would appear as a move or shift the colours after it.
    ASSERT_EQ(capture.RecordLength, 8 * 3 + 2 * 2);
    EXPECT_EQ(SgfText(capture, "BName", "WName"),
              Head + ";B[ab]\r\n;W[aa]\r\n;B[cb]\r\n;W[ca]\r\n;B[da]\r\n;W[jj]\r\n;B[ba]\r\n;W[oo]\r\n)\r\n");

    // A pass by either colour keeps the colour its turn gives.
    const GameData passes = Played({{0, 0, Black}, {3, 3, White}, {17, 17, Black}, {0, 0, White}, {0, 0, Black}});
    EXPECT_EQ(SgfText(passes, "BName", "WName"),
              Head + ";B[tt]\r\n;W[cc]\r\n;B[qq]\r\n;W[tt]\r\n;B[tt]\r\n)\r\n");

    // Long random games, rich in captures: one CR LF line per move or pass, in order.
    for (uint32_t seed = 1; seed <= 20; ++seed) {
        SCOPED_TRACE(seed);
        GameData game;
        NullObserver view;
        // From 340 moves for the first seed to 1100 for the last, far more than the 361 points of
        // the board, so points are played again after captures.
        const RandomGame g = PlayRandomGame(game, view, seed, 300 + 40 * static_cast<int>(seed));
        const std::vector<std::string> lines = Lines(SgfText(game, "BName", "WName"));
        // The four lines beyond the moves are the opening bracket, the root, the names and the
        // closing bracket.
        ASSERT_EQ(lines.size(), g.played.size() + 4);
        for (size_t i = 0; i < g.played.size(); ++i) {
            const Move& m = g.played[i];
            const std::string expected = std::string(";") + (m.colour == Black ? "B" : "W") + "[" +
                                         SgfLetters(m.point) + "]";
            // Stops at the first wrong line, since one line lost or added would make all the later
            // ones differ as well.
            ASSERT_EQ(lines[i + 3], expected) << "move " << i + 1;
        }
        EXPECT_EQ(lines.back(), ")");
    }
}

TEST(SgfText, NamesAreEscapedAndNonAsciiNamesDeclareUtf8) {
    struct Case {
        const char* black;
        const char* white;
        bool utf8;
        const char* namesLine;
    };
    // Only "]" and the backslash get a backslash in front; "[" and blanks stay as they are. So \]
    // becomes \\\]. One name with a character outside ASCII is enough to declare the character
    // set, while plain names leave the root as it was.
    const Case cases[] = {
        {"BName", "WName", false, "PB[BName]PW[WName]"},
        {"", "", false, "PB[]PW[]"},
        {" two  spaces ", "x", false, "PB[ two  spaces ]PW[x]"},
        {"a]b", "c\\d", false, "PB[a\\]b]PW[c\\\\d]"},
        {"[x]", "\\]", false, "PB[[x\\]]PW[\\\\\\]]"},
        {"本因坊秀策", "WName", true, "PB[本因坊秀策]PW[WName]"},
        {"BName", "Müller]", true, "PB[BName]PW[Müller\\]]"},
    };
    GameData game;
    ResetGame(game);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.namesLine);
        const std::vector<std::string> lines = Lines(SgfText(game, c.black, c.white));
        ASSERT_EQ(lines.size(), 4u);
        EXPECT_EQ(lines[1], c.utf8 ? ";GM[1]SZ[19]TM[60]KM[5.5]CA[UTF-8]" : ";GM[1]SZ[19]TM[60]KM[5.5]");
        EXPECT_EQ(lines[2], c.namesLine);
    }
}

namespace {

// A game given by its start and its moves, with the exact text it must produce. The same list
// serves the byte comparison and the round trip further down.
struct Written {
    const char* name;
    GameHistory start;
    std::vector<Move> moves;
    const char* black;
    const char* white;
    std::string text;
};

// The stones are listed as pd and then dp, but the expected text has AB[dp][pd]: the writer orders
// them by column and does not keep the order given. The 0 after the komi names no first mover,
// which with a handicap means White.
const GameHistory Handicap2{{{{16, 4}, Black}, {{4, 16}, Black}}, 2, 0.5, 0, {}};

// PL is written only where the turn would otherwise be misread, that is with no move yet and a
// first mover other than the usual one: White after plain setup, Black after a handicap. Once
// there is a move, its colour tells. Komi is written in its shortest form, so 0 and not 0.0.
const Written WrittenGames[] = {
    {"an even game with the default komi, as always", {}, {{4, 4, Black}, {0, 0, White}}, "BName", "WName",
     Head + ";B[dd]\r\n;W[tt]\r\n)\r\n"},
    {"komi 6.5", {{}, 0, 6.5, 0, {}}, {{4, 4, Black}}, "BName", "WName",
     "(\r\n;GM[1]SZ[19]TM[60]KM[6.5]\r\nPB[BName]PW[WName]\r\n;B[dd]\r\n)\r\n"},
    {"komi 0", {{}, 0, 0, 0, {}}, {}, "B", "W", "(\r\n;GM[1]SZ[19]TM[60]KM[0]\r\nPB[B]PW[W]\r\n)\r\n"},
    {"handicap 2: HA, the stones column by column, White first", Handicap2, {{16, 16, White}}, "BName", "WName",
     "(\r\n;GM[1]SZ[19]TM[60]KM[0.5]HA[2]\r\nPB[BName]PW[WName]\r\nAB[dp][pd]\r\n;W[pp]\r\n)\r\n"},
    {"handicap 2 before White's first move: White first goes without saying", Handicap2, {}, "黒", "W",
     "(\r\n;GM[1]SZ[19]TM[60]KM[0.5]HA[2]CA[UTF-8]\r\nPB[黒]PW[W]\r\nAB[dp][pd]\r\n)\r\n"},
    {"setup stones of both colours, White to move first", {{{{3, 3}, White}, {{1, 1}, Black}}, 0, 5.5, White, {}},
     {}, "BName", "WName", Head + "AB[aa]AW[cc]PL[W]\r\n)\r\n"},
    {"White first after setup, with moves: their colours say it", {{{{1, 1}, Black}}, 0, 5.5, White, {}},
     {{2, 1, White}, {3, 1, Black}, {0, 0, White}}, "BName", "WName",
     Head + "AB[aa]\r\n;W[ba]\r\n;B[ca]\r\n;W[tt]\r\n)\r\n"},
    {"Black first after a handicap", {{{{4, 4}, Black}}, 2, 0.5, Black, {}}, {}, "B", "W",
     "(\r\n;GM[1]SZ[19]TM[60]KM[0.5]HA[2]\r\nPB[B]PW[W]\r\nAB[dd]PL[B]\r\n)\r\n"},
};

// Unlike Played, this begins from a given setup, komi and first mover. A refused move fails the
// test but does not stop it.
GameData Begun(const GameHistory& start, const std::vector<Move>& moves) {
    GameData game;
    BeginGame(game, start);
    NullObserver view;
    for (const Move& m : moves) EXPECT_TRUE(AcceptMove(game, view, m.point, m.colour)) << m.point.x << "," << m.point.y;
    return game;
}

struct Names {
    const char* black;
    const char* white;
};

}  // namespace

TEST(SgfText, SetupHandicapKomiAndFirstMoverByteForByte) {
    for (const Written& c : WrittenGames) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(SgfText(Begun(c.start, c.moves), c.black, c.white), c.text);
    }
}

// Our own files, and so our kept copies, which are the same text: written, read back and written
// again, the same bytes and the same game.
TEST(SgfText, OurFilesReadBackAndWriteAgainByteForByte) {
    // Holds copies, as each game is built in a variable that ends with its turn of the loop.
    std::vector<std::pair<GameData, Names>> games;
    for (const Written& c : WrittenGames) games.push_back({Begun(c.start, c.moves), {c.black, c.white}});
    NullObserver view;
    for (uint32_t seed = 1; seed <= 12; ++seed) {
        GameData game;
        PlayRandomGame(game, view, seed, 30 * static_cast<int>(seed), 0.1);
        games.push_back({game, {"a]b\\c[", "本因坊 秀策"}});
        // The same moves after a handicap, White first: colours against the record's parity.
        GameData handicap = Begun(Handicap2, {});
        // Colours are swapped because White begins after a handicap. Passes and points already
        // occupied are left out, and a refusal by AcceptMove is ignored, since the handicap stones
        // and the moves left out make this another position than the one the moves came from.
        // Whatever was accepted is the game to be tested.
        for (const Move& m : RecordMoves(game))
            if (!m.point.IsPass() && handicap.Board[m.point.x][m.point.y] == Empty) AcceptMove(handicap, view, m.point, Opponent(m.colour));
        games.push_back({handicap, {"", ""}});
    }
    for (size_t i = 0; i < games.size(); ++i) {
        SCOPED_TRACE("game " + std::to_string(i));
        const auto& [game, names] = games[i];
        const std::string text = SgfText(game, names.black, names.white);
        const auto read = ReadSgfGame(text);
        ASSERT_TRUE(read) << read.error();
        EXPECT_EQ(read->blackName, names.black);
        EXPECT_EQ(read->whiteName, names.white);
        // Equal boards are not enough: two games can reach the same position with another komi,
        // handicap or setup, so the histories are compared too.
        EXPECT_EQ(HistoryOf(read->game), HistoryOf(game));
        EXPECT_EQ(read->game.Board, game.Board);
        EXPECT_EQ(read->game.Hama, game.Hama);
        EXPECT_EQ(read->game.MovesPlayed, game.MovesPlayed);
        // The count the reader arrives at must be the run of passes that the history itself shows
        // at its end.
        EXPECT_EQ(read->game.PassCount, PassesInARow(HistoryOf(game)));
        EXPECT_FALSE(read->setupAfterMoves);
        // Written from what was read alone, names included, so anything the reader lost or changed
        // shows up as a difference in the bytes.
        EXPECT_EQ(SgfText(read->game, read->blackName, read->whiteName), text);
    }
}

// The komi of an even game is one value: the one the launcher gives GNU Go is the board's.
TEST(SgfText, TheLauncherGivesGnuGoTheBoardsKomi) {
    std::ifstream script(std::string(QXJ_SCRIPTS_DIR) + "/opponent.sh");
    ASSERT_TRUE(script);
    std::string line, komi;
    // Only a line that begins with "komi=" counts, and the last such line wins; the 5 characters
    // of the prefix are cut off. If there is none, komi stays empty and the comparison fails. It
    // compares text, so 5.50 or a value in quotes would fail as well.
    while (std::getline(script, line))
        if (line.rfind("komi=", 0) == 0) komi = line.substr(5);
    EXPECT_EQ(komi, KomiText(DefaultKomi));
    // Fixes the value itself, since the comparison above would still hold if the script and the
    // board were changed together.
    EXPECT_EQ(KomiText(DefaultKomi), "5.5");
}
