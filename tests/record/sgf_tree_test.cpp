// The generic SGF tree: what it reads of variations, comments, unknown properties and collections,
// each refusal with its reason, our files written back byte for byte, and a game read from a tree
// written back with the line played.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "board_diagram.h"
#include "game.h"
#include "random_game.h"
#include "sgf.h"
#include "sgf_reader.h"
#include "sgf_tree.h"

using namespace qxj;
using namespace qxj::test;
namespace fs = std::filesystem;

namespace {

// The written text without its CR LF line ends: the tree in one line.
std::string Compact(const std::string& text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text.compare(i, 2, "\r\n") == 0) ++i;
        else out += text[i];
    }
    return out;
}

std::string CompactTree(std::string_view text) {
    const auto read = ParseSgf(text);
    EXPECT_TRUE(read) << read.error();
    return read ? Compact(WriteSgf(*read)) : std::string();
}

TEST(SgfTree, ReadsVariationsCommentsUnknownPropertiesAndCollections) {
    const struct {
        const char* name;
        std::string text;
        const char* tree;  // as written, without the line ends
    } cases[] = {
        {"a main line", "(;GM[1];B[aa];W[bb])", "(;GM[1];B[aa];W[bb])"},
        {"variations, nested", "(;B[aa](;W[bb](;B[cc])(;B[dd]))(;W[ee]))",
         "(;B[aa](;W[bb](;B[cc])(;B[dd]))(;W[ee]))"},
        {"a single variation is the main line", "(;B[aa](;W[bb](;B[cc])))", "(;B[aa];W[bb];B[cc])"},
        {"comments keep their escapes", "(;C[a \\] b \\\\ c];B[aa]C[(;B[bb\\])])", "(;C[a \\] b \\\\ c];B[aa]C[(;B[bb\\])])"},
        {"a soft line break stays in the value", "(;C[one \\\ntwo])", "(;C[one \\\ntwo])"},
        {"unknown properties, several values, in file order", "(;ZZ[1][2]B[aa]XY[]MN[x:y])",
         "(;ZZ[1][2]B[aa]XY[]MN[x:y])"},
        {"blanks between every token", " ( \n; GM [1] \t[2]\r\n ; B[aa] ( ;W[bb] ) ( ;W[cc] ) ) ",
         "(;GM[1][2];B[aa](;W[bb])(;W[cc]))"},
        {"lower case in old identifiers", "(;GaMe[1]SiZe[19];Black[aa])", "(;GM[1]SZ[19];B[aa])"},
        {"empty parentheses hold nothing", "(;B[aa]()(;W[bb]))", "(;B[aa];W[bb])"},
        {"parentheses without nodes around a variation", "(;B[aa]((;W[bb]))((;W[cc])))", "(;B[aa](;W[bb])(;W[cc]))"},
        {"what follows a variation inside its parent is passed over", "(;B[aa](;W[bb]);W[cc]x[)]y(;W[dd]))",
         "(;B[aa](;W[bb])(;W[dd]))"},
        {"a collection, text before, between and after", "header (;B[aa]) between (;W[bb];B[cc]) after",
         "(;B[aa])(;W[bb];B[cc])"},
        {"nodes without properties", "(;;B[aa];)", "(;;B[aa];)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(CompactTree(c.text), c.tree);
    }

    // The values as written, and as text.
    const auto read = ParseSgf("(;C[a \\] b \\\\ c \\\r\nd]AB[aa][bb];B[cc])(;W[dd])");
    ASSERT_TRUE(read) << read.error();
    ASSERT_EQ(read->games.size(), 2u);
    const SgfGame& game = read->games[0];
    ASSERT_EQ(game.nodes.size(), 2u);
    EXPECT_EQ(game.nodes[0].Find("C")->values, std::vector<std::string>{"a \\] b \\\\ c \\\r\nd"});
    EXPECT_EQ(SgfUnescape(game.nodes[0].Find("C")->values[0]), "a ] b \\ c d");
    EXPECT_EQ(game.nodes[0].Find("AB")->values, (std::vector<std::string>{"aa", "bb"}));
    EXPECT_EQ(game.nodes[1].parent, 0);
    EXPECT_EQ(game.nodes[0].children, std::vector<SgfNodeId>{1});
    EXPECT_EQ(game.MainLine(), (std::vector<SgfNodeId>{0, 1}));
    EXPECT_EQ(game.nodes[1].Find("C"), nullptr);
    // Only as many games as asked for: the rest of the text is not looked at.
    const auto first = ParseSgf("(;B[aa])(;B[", 1);
    ASSERT_TRUE(first) << first.error();
    EXPECT_EQ(first->games.size(), 1u);
    for (const auto& [text, unescaped] : std::vector<std::pair<std::string, std::string>>{
             {"a\\\nb", "ab"}, {"a\\\r\nb", "ab"}, {"a\\\n\rb", "ab"}, {"a\\\rb", "ab"}, {"a\\\n\nb", "a\nb"},
             {"\\a\\", "a"}, {"a\nb", "a\nb"}})
        EXPECT_EQ(SgfUnescape(text), unescaped) << text;
}

TEST(SgfTree, RefusesBadInputSayingWhatAndWhere) {
    const std::string many(SgfMaxValueBytes + 1, 'x');
    std::string variations = "(;B[aa]";
    for (int32_t i = 0; i < 1'000'000; ++i) variations += "(;)";
    std::string values = "(;AB";
    for (int32_t i = 0; i <= SgfMaxValues; ++i) values += "[aa]";
    std::string deep = "(;B[aa]";
    for (int32_t i = 0; i < 100'000; ++i) deep += "(;";
    const struct {
        const char* name;
        std::string text;
        const char* why;
    } cases[] = {
        {"no game", "hello (world)", "not an SGF game record"},
        {"garbage in a node", "(;B[aa]x)", "not an SGF game record: \"x\" at byte 8"},
        {"garbage in a later variation", "(;B[aa](;W[bb])(;W[cc]#))", "not an SGF game record: \"#\" at byte 23"},
        {"a value without a property", "(;[aa])", "not an SGF game record: \"[\" at byte 3"},
        {"a property outside a node", "(;B[aa](W[bb]))", "not an SGF game record: \"W\" at byte 9"},
        {"an identifier without capitals", "(;abc[1])", "not an SGF game record: \"abc\" at byte 3"},
        {"a property without a value", "(;B;W[aa])", "property \"B\" without a value at byte 4"},
        {"cut in a value", "(;C[abc", "truncated: the file ends in the middle of the game"},
        {"cut after an escape", "(;C[\\", "truncated"},
        {"cut in a later game", "(;B[aa])(;W[", "truncated"},
        {"100,000 empty parentheses, cut", "(;" + std::string(100'000, '('), "truncated"},
        {"variations 100,000 deep", deep, "variations inside each other more than 10000 deep at byte 20008"},
        {"a huge property value", "(;C[" + many + "])", "a property value longer than 1048576 bytes at byte 5"},
        {"a million variations", variations, "more than 500000 nodes at byte 1500006"},
        {"more than a million values", values, "more than 1000000 property values at byte 4000005"},
        {"hundreds of MB", std::string(SgfMaxBytes + 1, ' '), "too large: 16777217 bytes, more than the 16777216 of any record"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto read = ParseSgf(c.text);
        ASSERT_FALSE(read);
        EXPECT_EQ(read.error().rfind(c.why, 0), 0u) << read.error();
    }

    // Right at the limits, a file reads.
    std::string deepest = "(;B[aa]", widest = "(;B[aa]";
    for (int32_t i = 0; i < SgfMaxDepth; ++i) deepest += "(;";
    deepest += std::string(static_cast<size_t>(SgfMaxDepth) + 1, ')');
    for (int32_t i = 1; i < SgfMaxNodes; ++i) widest += "(;)";
    widest += ")";
    const std::string longest = "(;C[" + std::string(SgfMaxValueBytes, 'x') + "])";
    for (const std::string* text : std::vector<const std::string*>{&deepest, &widest, &longest}) {
        const auto read = ParseSgf(*text);
        EXPECT_TRUE(read) << read.error();
    }
    EXPECT_EQ(ParseSgf(widest)->games[0].nodes[0].children.size(), static_cast<size_t>(SgfMaxNodes) - 1);
}

std::vector<fs::path> GoldenFiles() {
    std::vector<fs::path> files;
    for (const char* dir : {QXJ_SOURCE_DIR "/tests/fuzz/sgf_corpus", QXJ_SOURCE_DIR "/bench/game/data"})
        for (const auto& entry : fs::directory_iterator(dir))
            if (entry.path().extension() == ".sgf") files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    return files;
}

std::string Bytes(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// What we write reads back as the same tree and writes again as the same bytes; what SgfText
// writes is already in the tree writer's form.
TEST(SgfTree, WhatWeWriteReadsBackAndWritesAgainByteForByte) {
    const std::vector<fs::path> files = GoldenFiles();
    ASSERT_GT(files.size(), 50u);
    for (const fs::path& file : files) {
        SCOPED_TRACE(file.filename().string());
        const auto read = ParseSgf(Bytes(file));
        ASSERT_TRUE(read) << read.error();
        const std::string written = WriteSgf(*read);
        const auto again = ParseSgf(written);
        ASSERT_TRUE(again) << again.error();
        EXPECT_EQ(*again, *read);
        EXPECT_EQ(WriteSgf(*again), written);
    }
    NullObserver none;
    for (uint32_t seed = 1; seed <= 20; ++seed) {
        GameData game;
        PlayRandomGame(game, none, seed, 25 * static_cast<int>(seed), 0.05);
        const char* names[][2] = {{"BName", "WName"}, {"a]b\\c[", "本因坊 秀策"}};
        const std::string text = SgfText(game, names[seed % 2][0], names[seed % 2][1], seed % 3 ? "" : "x]y.sgf");
        const auto read = ParseSgf(text);
        ASSERT_TRUE(read) << read.error();
        EXPECT_EQ(WriteSgf(*read), text) << "seed " << seed;
    }
    const GameHistory handicap{{{{16, 4}, Black}, {{4, 16}, Black}}, 2, 0.5, 0, {}};
    GameData game;
    BeginGame(game, handicap);
    const std::string text = SgfText(game, "B", "W");
    EXPECT_EQ(WriteSgf(ParseSgf(text).value()), text);
}

TEST(SgfTree, TheReaderTakesTheGameItIsToldOf) {
    const std::string text = "(;B[aa])\n(;KM[6.5]PB[second];W[bb];B[cc])";
    const auto first = ReadSgfGame(text);
    ASSERT_TRUE(first) << first.error();
    EXPECT_EQ(first->game.MovesPlayed, 1);
    const auto second = ReadSgfGame(text, 1);
    ASSERT_TRUE(second) << second.error();
    EXPECT_EQ(second->game.MovesPlayed, 2);
    EXPECT_EQ(HistoryOf(second->game).komi, 6.5);
    EXPECT_EQ(second->blackName, "second");
    EXPECT_EQ(Compact(WriteSgfGame(SgfGameOf(second->game.Tree))), "(;KM[6.5]PB[second];W[bb];B[cc])");
    const auto third = ReadSgfGame(text, 2);
    ASSERT_FALSE(third);
    EXPECT_EQ(third.error(), "no game 3 in the file: it holds 2");
    // A later game cut short does not spoil the first.
    EXPECT_TRUE(ReadSgfGame("(;B[aa])(;W[b"));
    EXPECT_EQ(ReadSgfGame("(;B[aa])(;W[b", 1).error(), "truncated: the file ends in the middle of the game");
}

// Past the main line only brackets and parentheses count, as they always did; the limits hold
// everywhere.
TEST(SgfTree, TheReaderPassesOverTextOutOfPlaceAfterTheMainLine) {
    std::string deep = "(;B[aa](;W[bb])";
    for (int i = 0; i < 10'001; ++i) deep += "(;";
    const struct {
        const char* name;
        std::string text;
        const char* tree;  // "" for a refusal
        const char* why = "";
    } cases[] = {
        {"garbage in a later variation: the tree ends there", "(;B[aa](;W[bb])(;W[cc]#;B[dd])(;W[ee]))",
         "(;B[aa](;W[bb])(;W[cc]))"},
        {"a property without a value in a later variation", "(;B[aa](;W[bb])(;C))", "(;B[aa](;W[bb])(;))"},
        {"nodes after a variation", "(;B[aa](;W[bb]);W[cc])", "(;B[aa];W[bb])"},
        {"the same, cut short", "(;B[aa](;W[bb])(;W[cc]#", "", "truncated: the file ends in the middle of the game"},
        {"garbage in the main line", "(;B[aa](;W[bb]#)(;W[cc]))", "", "not an SGF game record: \"#\" at byte 15"},
        {"a move against the rules before the garbage says so first", "(;B[aa];W[aa]#)", "",
         "move 2: W \"aa\" is against the rules"},
        {"a limit crossed after the main line", deep, "", "variations inside each other more than 10000 deep"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto read = ReadSgfGame(c.text);
        if (*c.tree == '\0') {
            ASSERT_FALSE(read);
            EXPECT_EQ(read.error().rfind(c.why, 0), 0u) << read.error();
            continue;
        }
        ASSERT_TRUE(read) << read.error();
        EXPECT_EQ(read->game.MovesPlayed, 2);
        EXPECT_EQ(Compact(WriteSgfGame(SgfGameOf(read->game.Tree))), c.tree);
    }
}

GameData Continued(GameData game, const std::vector<Move>& moves) {
    NullObserver none;
    for (const Move& m : moves) EXPECT_TRUE(AcceptMove(game, none, m.point, m.colour)) << m.point.x << "," << m.point.y;
    return game;
}

// The game of `history` without its last `back` moves, as after taking them back.
GameData TakenBack(const GameHistory& history, size_t back) {
    GameHistory start = history;
    start.moves.clear();
    GameData game;
    BeginGame(game, start);
    std::vector<Move> moves;
    for (size_t i = 0; i + back < history.moves.size(); ++i)
        moves.push_back({history.moves[i].point.x, history.moves[i].point.y, history.moves[i].colour});
    return Continued(game, moves);
}

TEST(SgfTree, AGameFromATreeWritesBackTheTreeWithTheLinePlayed) {
    const std::string foreign =
        "(;GM[1]FF[4]SZ[19]KM[6.5]RU[Japanese]PB[Black]PW[White]C[a \\] comment]XX[kept]"
        ";B[aa]C[first]"
        "(;W[bb]TR[cc];B[cc];W[dd])"
        "(;W[ee]C[a variation]))";
    const struct {
        const char* name;
        size_t back;              // moves taken back from the file's main line
        std::vector<Move> moves;  // then played
        const char* black;
        const char* white;
        const char* tree;
    } cases[] = {
        {"the file as read", 0, {}, "Black", "White",
         "(;GM[1]FF[4]SZ[19]KM[6.5]RU[Japanese]PB[Black]PW[White]C[a \\] comment]XX[kept];B[aa]C[first]"
         "(;W[bb]TR[cc];B[cc];W[dd])(;W[ee]C[a variation]))"},
        {"played on past the end", 0, {{5, 5, Black}, {0, 0, White}}, "Black", "White",
         "(;GM[1]FF[4]SZ[19]KM[6.5]RU[Japanese]PB[Black]PW[White]C[a \\] comment]XX[kept];B[aa]C[first]"
         "(;W[bb]TR[cc];B[cc];W[dd];B[ee];W[tt])(;W[ee]C[a variation]))"},
        {"another move after a take-back: the new line first", 2, {{6, 6, Black}}, "Black", "White",
         "(;GM[1]FF[4]SZ[19]KM[6.5]RU[Japanese]PB[Black]PW[White]C[a \\] comment]XX[kept];B[aa]C[first]"
         "(;W[bb]TR[cc](;B[ff])(;B[cc];W[dd]))(;W[ee]C[a variation]))"},
        {"the variation played: it becomes the main line", 3, {{5, 5, White}}, "Black", "White",
         "(;GM[1]FF[4]SZ[19]KM[6.5]RU[Japanese]PB[Black]PW[White]C[a \\] comment]XX[kept];B[aa]C[first]"
         "(;W[ee]C[a variation])(;W[bb]TR[cc];B[cc];W[dd]))"},
        {"taken back only: the line ends where it was left, the rest beside it", 1, {}, "Black", "White",
         "(;GM[1]FF[4]SZ[19]KM[6.5]RU[Japanese]PB[Black]PW[White]C[a \\] comment]XX[kept];B[aa]C[first]"
         "(;W[bb]TR[cc](;B[cc])(;B[cc];W[dd]))(;W[ee]C[a variation]))"},
        {"other names, one needing UTF-8", 0, {}, "黒]", "W",
         "(;GM[1]FF[4]SZ[19]KM[6.5]RU[Japanese]CA[UTF-8]PB[黒\\]]PW[W]C[a \\] comment]XX[kept];B[aa]C[first]"
         "(;W[bb]TR[cc];B[cc];W[dd])(;W[ee]C[a variation]))"},
    };
    const auto read = ReadSgfGame(foreign);
    ASSERT_TRUE(read) << read.error();
    ASSERT_EQ(read->game.MovesPlayed, 4);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const GameData game = Continued(TakenBack(HistoryOf(read->game), c.back), c.moves);
        const std::string text = SgfTreeText(read->game.Tree, game, c.black, c.white);
        EXPECT_EQ(Compact(text), c.tree);
        const auto again = ReadSgfGame(text);
        ASSERT_TRUE(again) << again.error();
        EXPECT_EQ(HistoryOf(again->game), HistoryOf(game));
        EXPECT_EQ(again->blackName, c.black);
        EXPECT_EQ(SgfTreeText(again->game.Tree, again->game, c.black, c.white), text) << "written again";
    }
    // A line the tree has no place for (it leaves the root's own move) is written as a line.
    const auto rooted = ReadSgfGame("(;B[aa];W[bb])");
    ASSERT_TRUE(rooted) << rooted.error();
    const GameData other = Continued(TakenBack(HistoryOf(rooted->game), 2), {{3, 3, Black}});
    EXPECT_FALSE(TreeWithLine(rooted->game.Tree, other, "B", "W"));
    EXPECT_EQ(SgfTreeText(rooted->game.Tree, other, "B", "W"), SgfText(other, "B", "W"));
}

// Our own record (a kept copy, its mark included), read and played on, gives what SgfText gives.
TEST(SgfTree, OurRecordReadAndPlayedOnWritesSgfTextsBytes) {
    NullObserver none;
    for (uint32_t seed = 1; seed <= 12; ++seed) {
        SCOPED_TRACE(seed);
        GameData full;
        const RandomGame g = PlayRandomGame(full, none, seed, 30 * static_cast<int>(seed), 0.05);
        const size_t half = g.played.size() / 2;
        const GameData first = TakenBack(HistoryOf(full), g.played.size() - half);
        const auto read = ReadSgfGame(SgfText(first, "B]", "W", "2026-12-01_10-00-00.sgf"));
        ASSERT_TRUE(read) << read.error();
        EXPECT_EQ(SgfTreeText(read->game.Tree, read->game, "B]", "W"), SgfText(first, "B]", "W"));
        EXPECT_EQ(SgfTreeText(read->game.Tree, full, "B]", "W"), SgfText(full, "B]", "W"));
    }
    // Handicap, White first.
    const GameHistory handicap{{{{16, 4}, Black}, {{4, 16}, Black}}, 2, 0.5, 0, {}};
    GameData game;
    BeginGame(game, handicap);
    const auto read = ReadSgfGame(SgfText(game, "B", "W"));
    ASSERT_TRUE(read) << read.error();
    const GameData played = Continued(game, {{16, 16, White}, {4, 4, Black}});
    EXPECT_EQ(SgfTreeText(read->game.Tree, played, "B", "W"), SgfText(played, "B", "W"));
    // Without a tree: the line.
    EXPECT_EQ(SgfTreeText(GameTree{}, played, "B", "W"), SgfText(played, "B", "W"));
}

}  // namespace

// The game tree of a file read holds all of its chosen game: the main line played by the rules,
// every variation stored as it stands (a bad one does not refuse the game), the comments without
// their escapes, the root's information and every other property as written; and writes it back.
TEST(SgfTree, TheGameTreeHoldsTheWholeGameOfTheFile) {
    const std::string foreign =
        "(;GM[1]FF[4]SZ[19]KM[6.5]RU[Japanese]RE[W+R]DT[2026-12-01]PB[Black \\] one]PW[White]"
        "C[a \\] comment]XX[kept][two]"
        ";B[aa]C[first]"
        "(;W[bb]TR[cc];B[cc];W[dd];C[the end])"
        "(;W[aa]C[a move against the rules, only stored])"
        "(;W[ee]AB[ff]AE[aa]LB[ee:x]))";
    const auto read = ReadSgfGame(foreign);
    ASSERT_TRUE(read) << read.error();
    const GameData& game = read->game;
    const GameTree& tree = game.Tree;
    EXPECT_EQ(game.MovesPlayed, 4);
    // The line ends at the main line's last node, a comment after the last move.
    const std::vector<NodeId> line = MainLine(tree);
    ASSERT_EQ(line.size(), 6u);
    EXPECT_EQ(game.Current, line.back());
    EXPECT_FALSE(tree[line.back()].move);
    EXPECT_EQ(tree.Notes(line.back()).comment, "the end");
    EXPECT_EQ(LatestMove(game), (PlayedMove{{4, 4}, White}));
    EXPECT_EQ(tree.info.komi, 6.5);
    EXPECT_EQ(tree.info.rules, "Japanese");
    EXPECT_EQ(tree.info.result, "W+R");
    EXPECT_EQ(tree.info.date, "2026-12-01");
    EXPECT_EQ(tree.info.blackName, "Black ] one");
    EXPECT_EQ(tree.info.whiteName, "White");
    EXPECT_EQ(tree.Notes(RootNode).comment, "a ] comment");
    const auto& unknown = tree.Notes(RootNode).unknown;
    EXPECT_NE(std::find(unknown.begin(), unknown.end(), TreeProperty{"XX", {"kept", "two"}}), unknown.end());
    EXPECT_EQ(tree.Notes(line[2]).unknown, (std::vector<TreeProperty>{{"W", {}}, {"TR", {"cc"}}}));
    // The variations, beside the second move: stored, their moves not played.
    const std::vector<NodeId> second = Children(tree, line[1]);
    ASSERT_EQ(second.size(), 3u);
    EXPECT_EQ(tree[second[1]].move, (PlayedMove{{1, 1}, White}));
    EXPECT_EQ(tree.Notes(second[1]).comment, "a move against the rules, only stored");
    EXPECT_EQ(tree.Notes(second[2]).setup, (std::vector<SetupStone>{{{6, 6}, Black}}));
    EXPECT_EQ(tree.Notes(second[2]).cleared, (std::vector<Point>{{1, 1}}));
    // Going there replays them.
    EXPECT_EQ(Diagram(PositionAt(tree, second[2]).board, 6, 6),
              (std::vector<std::string>{"......", "......", "......", "......", "....O.", ".....X"}));
    EXPECT_EQ(Diagram(PositionAt(tree, game.Current).board, 6, 6), Diagram(game.Board, 6, 6));
    // Written back from the game tree: the file's tree, byte for byte.
    EXPECT_EQ(WriteSgfGame(SgfGameOf(tree)), WriteSgfGame(ParseSgf(foreign)->games[0]));
    // Played on: the new move after the comment, the tree kept around it.
    GameData on = game;
    NullObserver none;
    ASSERT_TRUE(PlayMove(on, none, {5, 5}, Black));
    EXPECT_EQ(Compact(SgfTreeText(on.Tree, on, "Black ] one", "White")),
              "(;GM[1]FF[4]SZ[19]KM[6.5]RU[Japanese]RE[W+R]DT[2026-12-01]PB[Black \\] one]PW[White]"
              "C[a \\] comment]XX[kept][two];B[aa]C[first]"
              "(;W[bb]TR[cc];B[cc];W[dd];C[the end];B[ee])"
              "(;W[aa]C[a move against the rules, only stored])"
              "(;W[ee]AB[ff]AE[aa]LB[ee:x]))");
    // AE empties its points on the main line too, as the tree's replay does; after a move it is
    // setup after moves, which cannot be continued.
    const auto emptied = ReadSgfGame("(;AB[aa][bb];AE[aa];B[cc])");
    ASSERT_TRUE(emptied) << emptied.error();
    EXPECT_EQ(HistoryOf(emptied->game).setup, (std::vector<SetupStone>{{{2, 2}, Black}}));
    EXPECT_EQ(emptied->game.Board[1][1], Empty);
    EXPECT_FALSE(emptied->setupAfterMoves);
    EXPECT_TRUE(ReadSgfGame("(;B[aa];AE[aa])").value().setupAfterMoves);
    EXPECT_TRUE(ReadSgfGame("(;B[aa];AE[zz])")) << "an AE the board cannot take is passed over";
    // Saved as the line, as a resumed game is: the same bytes as before the tree.
    EXPECT_EQ(SgfText(on, "B", "W"), SgfText(Continued(TakenBack(HistoryOf(game), 0), {{5, 5, Black}}), "B", "W"));
}

// Nodes without a move between two moves change none of the rules: a ko is refused across them,
// and a node of the file with two moves is two nodes of the tree, written back as one.
TEST(SgfTree, NodesWithoutAMoveOrWithTwoKeepTheRules) {
    const std::string ko = "(;AB[ba][ab][bc]AW[ca][db][cc][bb];B[cb]";
    const struct {
        const char* name;
        std::string text;
        const char* why;  // "" where the file reads
        size_t setup = 0;  // then the stones of the history's setup
        bool after = false;  // and whether setup came after a move
    } cases[] = {
        {"a ko retake", ko + ";W[bb])", "move 2: W \"bb\" is against the rules"},
        {"a ko retake after a comment", ko + ";C[x];W[bb])", "move 2: W \"bb\" is against the rules"},
        {"a ko retake after an empty node", ko + ";;W[bb])", "move 2: W \"bb\" is against the rules"},
        {"a move elsewhere between", ko + ";C[x];W[ss];B[rr];W[bb])", "", 7},
        {"two moves in one node", "(;B[aa]W[bb];B[cc]C[x]W[dd])", ""},
        {"two moves in the root", "(;B[aa]W[bb](;B[cc])(;B[dd]))", ""},
        {"three moves in a node, a comment after the second", "(;GM[1];B[aa]W[bb]C[x]B[cc];W[dd])", ""},
        {"setup after the root's move: after it in the tree too", "(;B[aa]AB[bb]C[x];W[cc])", "", 0, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto read = ReadSgfGame(c.text);
        if (*c.why != '\0') {
            ASSERT_FALSE(read);
            EXPECT_EQ(read.error(), c.why);
            continue;
        }
        ASSERT_TRUE(read) << read.error();
        const GameData& game = read->game;
        EXPECT_EQ(Compact(WriteSgfGame(SgfGameOf(game.Tree))), c.text);
        EXPECT_EQ(Diagram(PositionAt(game.Tree, game.Current).board, 19, 19), Diagram(game.Board, 19, 19));
        EXPECT_EQ(HistoryOf(game).setup.size(), c.setup);
        EXPECT_EQ(read->setupAfterMoves, c.after);
    }
}

// Every file of the corpora read into the game tree writes back from it; what that writes reads
// back as the same game and writes again byte for byte, and so does the game's line (SgfText). A
// file right at the limits reads into the game tree too.
TEST(SgfTree, EveryFileReadIntoTheGameTreeWritesBackAndAgainByteForByte) {
    size_t games = 0;
    for (const fs::path& file : GoldenFiles()) {
        SCOPED_TRACE(file.filename().string());
        const std::string text = Bytes(file);
        const auto read = ReadSgfGame(text);
        if (!read) continue;
        ++games;
        const GameData& game = read->game;
        EXPECT_EQ(Diagram(PositionAt(game.Tree, game.Current).board, 19, 19), Diagram(game.Board, 19, 19));
        // Written from the game tree, the same game tree again (a pass "" comes back as "tt").
        const std::string tree = WriteSgfGame(SgfGameOf(game.Tree));
        const auto back = ReadSgfGame(tree);
        ASSERT_TRUE(back) << back.error();
        EXPECT_EQ(back->game.Tree, game.Tree);
        EXPECT_EQ(WriteSgfGame(SgfGameOf(back->game.Tree)), tree);
        for (const bool tree : {true, false}) {
            SCOPED_TRACE(tree ? "the tree" : "the line");
            const std::string written = tree ? SgfTreeText(game.Tree, game, read->blackName, read->whiteName)
                                             : SgfText(game, read->blackName, read->whiteName);
            const auto again = ReadSgfGame(written);
            ASSERT_TRUE(again) << again.error();
            EXPECT_EQ(HistoryOf(again->game), HistoryOf(game));
            EXPECT_EQ(again->game.Board, game.Board);
            EXPECT_EQ(again->game.Hama, game.Hama);
            const std::string twice = tree ? SgfTreeText(again->game.Tree, again->game, again->blackName, again->whiteName)
                                           : SgfText(again->game, again->blackName, again->whiteName);
            EXPECT_EQ(twice, written);
        }
    }
    EXPECT_GT(games, 50u);
    // A game played here, its tree only the line: SgfText's bytes.
    NullObserver none;
    for (uint32_t seed = 1; seed <= 6; ++seed) {
        GameData game;
        PlayRandomGame(game, none, seed, 40 * static_cast<int>(seed), 0.05);
        EXPECT_EQ(SgfTreeText(game.Tree, game, "a]b", "本因坊"), SgfText(game, "a]b", "本因坊"));
        EXPECT_EQ(WriteSgfGame(SgfGameOf(game.Tree)), SgfText(game, "", ""));
    }
    std::string deepest = "(;B[aa]", widest = "(;B[aa]";
    for (int32_t i = 0; i < SgfMaxDepth; ++i) deepest += "(;C[x]";
    deepest += std::string(static_cast<size_t>(SgfMaxDepth) + 1, ')');
    for (int32_t i = 1; i < SgfMaxNodes; ++i) widest += "(;)";
    widest += ")";
    for (const std::string* text : {&deepest, &widest}) {
        const auto read = ReadSgfGame(*text);
        ASSERT_TRUE(read) << read.error();
        EXPECT_EQ(read->game.Tree.size(), text == &deepest ? SgfMaxDepth + 2 : SgfMaxNodes + 1);
        EXPECT_EQ(WriteSgfGame(SgfGameOf(read->game.Tree)), WriteSgfGame(ParseSgf(*text)->games[0]));
    }
}
