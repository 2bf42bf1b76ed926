// Files we write, read back by two independent SGF readers: GNU Go replays them under its own
// rules, @sabaki/sgf parses them. Both must get our moves, colours, names and final position; and
// @sabaki/sgf the same trees (variations, comments, every property) as we wrote, which we read
// back from its own writing.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <random>
#include <sstream>

#include "game.h"
#include "gnugo.h"
#include "sabaki_sgf.h"
#include "random_game.h"
#include "sgf.h"
#include "sgf_reader.h"
#include "sgf_tree.h"

using namespace qxj;
using namespace qxj::test;
namespace fs = std::filesystem;

namespace {

struct Names {
    const char* black;
    const char* white;
};
// Plain, escaped and non-ASCII names in turn, so that every reader meets each kind.
const Names NameSets[] = {{"BName", "WName"}, {"黒 太郎", "Weiß]\\"}, {"a]b\\c[", ""}, {" ", "李昌鎬"}};

// Holds what the program knows of one game next to the file written from it, so the tests compare
// a reader's answer with the moves and state in memory and not with a second reading by our own
// code.
struct WrittenGame {
    fs::path file;
    GameData game;
    RandomGame moves;
    Names names;
};

std::string Letters(const Move& m) { return SgfLetters(m.point); }

// The bytes are taken as unsigned char because plain char may be signed; the bytes of a UTF-8 name
// would then be negative and pass as ASCII.
bool IsAscii(const std::string& s) {
    for (unsigned char c : s)
        if (c >= 0x80) return false;
    return true;
}

// The games are made once and shared by both tests through static members, so a test must leave
// them as it found them.
class SgfReaders : public testing::Test {
protected:
    static void SetUpTestSuite() {
        folder_ = std::make_unique<TempDir>();
        dir_ = folder_->path;
        NullObserver view;
        for (uint32_t seed = 1; seed <= 40; ++seed) {
            auto g = std::make_unique<WrittenGame>();
            // Seed 1 takes the second pair and seed 4 the first again, so 40 seeds use each pair
            // ten times.
            g->names = NameSets[seed % std::size(NameSets)];
            // Lengths from a few moves to past the first capacity of the record.
            const int length = seed == 1 ? 3 : static_cast<int>(20 + seed * 97 % 560);
            // Seed 1 asks for 3 moves, seed 2 for 20 + 194 = 214, and seed 6 for 20 + 582 % 560 =
            // 42; the formula stays within 20 to 579.
            g->moves = PlayRandomGame(g->game, view, seed, length, 0.05);
            g->file = dir_ / ("game" + std::to_string(seed) + ".sgf");
            // The stream is a temporary, so the file is flushed and closed at the end of this
            // statement, before a reader opens it.
            std::ofstream(g->file, std::ios::binary) << SgfText(g->game, g->names.black, g->names.white);
            games_.push_back(std::move(g));
        }
    }
    static void TearDownTestSuite() {
        games_.clear();
        folder_.reset();
    }

    static inline std::unique_ptr<TempDir> folder_;
    static inline fs::path dir_;
    static inline std::vector<std::unique_ptr<WrittenGame>> games_;
};

// Empty pieces are dropped, so a newline at the end adds no entry, while a line such as "PW " with
// an empty name is kept.
std::vector<std::string> Words(const std::string& text, char sep = ' ') {
    std::vector<std::string> words;
    std::istringstream in(text);
    for (std::string w; std::getline(in, w, sep);)
        if (!w.empty()) words.push_back(w);
    return words;
}

std::string Upper(std::string s) {
    for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

}  // namespace

TEST_F(SgfReaders, GnuGoReplaysTheSameGame) {
    GtpClient gnugo;
    int moves = 0, captured = 0;
    for (const auto& g : games_) {
        SCOPED_TRACE(g->file.string());
        const std::string next = gnugo.Ask("loadsgf " + g->file.string());
        EXPECT_EQ(next, g->game.MovesPlayed % 2 == 0 ? "black" : "white");

        // move_history lists the latest move first, and past about 450 moves only the latest ones.
        std::vector<std::string> expected;
        for (auto it = g->moves.played.rbegin(); it != g->moves.played.rend(); ++it)
            expected.push_back(std::string(it->colour == Black ? "black " : "white ") + Upper(GtpVertex(it->point)));
        const auto history = Words(gnugo.Ask("move_history"), '\n');
        EXPECT_GE(history.size(), std::min<size_t>(expected.size(), 400));
        if (history.size() < expected.size()) expected.resize(history.size());
        EXPECT_EQ(history, expected);

        EXPECT_EQ(gnugo.ListStones(Black), GtpClient::Stones(g->game, Black));
        EXPECT_EQ(gnugo.ListStones(White), GtpClient::Stones(g->game, White));
        EXPECT_EQ(std::stoi(gnugo.Ask("captures black")), g->game.Hama[White]);
        EXPECT_EQ(std::stoi(gnugo.Ask("captures white")), g->game.Hama[Black]);
        EXPECT_EQ(std::stod(gnugo.Ask("get_komi")), 5.5);
        moves += g->game.MovesPlayed;
        captured += g->game.Hama[Black] + g->game.Hama[White];
    }
    EXPECT_GT(captured, 200) << "the games should hold many captures";
    std::printf("GNU Go replayed %zu files, %d moves, %d stones captured\n", games_.size(), moves, captured);
}

TEST_F(SgfReaders, SabakiParsesTheSameMovesAndNames) {
    std::vector<std::string> files;
    for (const auto& g : games_) files.push_back(g->file.string());
    bool ok = false;
    const std::string output = ReadBySabaki(files, &ok);
    ASSERT_TRUE(ok)
        << "the reader failed (is tests/oracles/node_modules installed? scripts/deps.sh does it)\n" << output;

    std::map<std::string, std::vector<std::string>> facts;  // file -> its lines after FILE
    std::string current;
    // Text before the first FILE line would land under an empty name and make the count below one
    // too many.
    for (const std::string& line : Words(output, '\n')) {
        if (line.rfind("FILE ", 0) == 0)
            current = line.substr(5);
        else
            facts[current].push_back(line);
    }
    ASSERT_EQ(facts.size(), games_.size());
    for (const auto& g : games_) {
        SCOPED_TRACE(g->file.string());
        // The character set is expected only when a name needs it: the second and fourth pairs of
        // names have it, the first and third do not.
        const bool utf8 = !IsAscii(g->names.black) || !IsAscii(g->names.white);
        std::vector<std::string> expected = {
            "TREES 1",
            std::string("ROOT ") + (utf8 ? "CA=UTF-8 " : "") + "GM=1 KM=5.5 SZ=19 TM=60",
            std::string("PB ") + g->names.black,
            std::string("PW ") + g->names.white,
        };
        for (const Move& m : g->moves.played)
            expected.push_back(std::string("M ") + (m.colour == Black ? "B " : "W ") + Letters(m));
        expected.push_back("END");
        // A file the reader skipped gives an empty list here, which fails the comparison.
        EXPECT_EQ(facts[g->file.string()], expected);
    }
}

namespace {

// A JSON string as JSON.stringify writes it.
std::string Json(std::string_view text) {
    std::string out = "\"";
    for (const char c : text) {
        const auto u = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') out += std::string("\\") + c;
        else if (c == '\n') out += "\\n";
        else if (c == '\t') out += "\\t";
        else if (c == '\b') out += "\\b";
        else if (c == '\f') out += "\\f";
        else if (u < 0x20) {
            char code[8];
            std::snprintf(code, sizeof code, "\\u%04x", u);
            out += code;
        } else out += c;
    }
    return out + "\"";
}

// Our tree in the facts read_sgf.js --tree prints: the values as text (@sabaki/sgf also drops
// every CR), a property named twice in a node as one.
std::string TreeFacts(const std::string& file, const SgfCollection& collection) {
    std::string out = "FILE " + file + "\nTREES " + std::to_string(collection.games.size()) + "\n";
    for (size_t g = 0; g < collection.games.size(); ++g) {
        const SgfGame& game = collection.games[g];
        std::vector<std::pair<SgfNodeId, std::string>> pending{{0, std::to_string(g)}};
        while (!pending.empty()) {
            const auto [id, at] = pending.back();
            pending.pop_back();
            const SgfNode& node = game.nodes[static_cast<size_t>(id)];
            std::map<std::string, std::vector<std::string>> data;
            for (const SgfProperty& p : node.properties)
                for (const std::string& raw : p.values) {
                    std::string text = SgfUnescape(raw);
                    std::erase(text, '\r');
                    data[p.id].push_back(text);
                }
            out += "N " + at + " {";
            for (auto it = data.begin(); it != data.end(); ++it) {
                out += (it == data.begin() ? "" : ",") + Json(it->first) + ":[";
                for (size_t v = 0; v < it->second.size(); ++v) out += (v ? "," : "") + Json(it->second[v]);
                out += "]";
            }
            out += "}\n";
            for (size_t c = node.children.size(); c-- > 0;) pending.push_back({node.children[c], at + "." + std::to_string(c)});
        }
    }
    return out + "END\n";
}

// A tree of `nodes` nodes hung at random, with moves, comments full of brackets, escapes, soft line
// breaks and line ends, and properties nobody knows.
SgfGame RandomTree(std::mt19937& rng, int nodes) {
    const std::string letters = "abcdefghijklmnopqrs";
    const std::string text = "ab ]\\[();\n:xyz";
    const auto pick = [&](const std::string& from) { return from[rng() % from.size()]; };
    SgfGame game;
    game.nodes.emplace_back().properties = {{"GM", {"1"}}, {"SZ", {"19"}}, {"XY", {"1", "2"}}};
    for (int i = 1; i < nodes; ++i) {
        // Mostly down the newest line, now and then a variation of an older node.
        const auto parent = static_cast<SgfNodeId>(rng() % 4 ? game.nodes.size() - 1 : rng() % game.nodes.size());
        SgfNode& node = game.nodes[static_cast<size_t>(game.Add(parent))];
        node.properties.push_back({rng() % 2 ? "B" : "W", {std::string{pick(letters), pick(letters)}}});
        if (rng() % 3 == 0) {
            std::string comment;
            for (int n = static_cast<int>(rng() % 40); n > 0; --n) comment += pick(text);
            const size_t soft = rng() % 4 == 0 ? rng() % (comment.size() + 1) : comment.size();
            std::string raw = SgfEscape(comment.substr(0, soft));
            if (soft < comment.size()) raw += "\\\n" + SgfEscape(comment.substr(soft));
            node.properties.push_back({"C", {raw}});
        }
        if (rng() % 5 == 0) node.properties.push_back({"ZQ", {std::string(1, pick(letters)), "x:y"}});
    }
    return game;
}

}  // namespace

TEST(SabakiTrees, ReadsTheTreesWeWriteAndWeReadTheTreesItWrites) {
    TempDir dir;
    std::vector<std::pair<std::string, SgfCollection>> written;
    const auto write = [&](const std::string& name, const SgfCollection& collection) {
        const std::string file = (fs::path(dir.path) / name).string();
        std::ofstream(file, std::ios::binary) << WriteSgf(collection);
        written.push_back({file, collection});
    };
    std::mt19937 rng(5);
    for (int i = 1; i <= 20; ++i) {
        SgfCollection collection;
        for (int g = 0; g <= i % 3; ++g) collection.games.push_back(RandomTree(rng, 1 + static_cast<int>(rng() % 300)));
        write("random" + std::to_string(i) + ".sgf", collection);
    }
    const auto foreign = ParseSgf(
        "(;GM[1]FF[4]SZ[19]KM[6.5]PB[Black]PW[White]C[a \\] comment\\\nsoft]XX[kept];B[aa]C[first]"
        "(;W[bb]TR[cc];B[cc];W[dd])(;W[ee]C[a variation]))");
    ASSERT_TRUE(foreign) << foreign.error();
    write("foreign.sgf", *foreign);
    // A game read from a tree, taken back two moves and played on: written back with its tree.
    auto read = ReadSgfGame(WriteSgf(*foreign));
    ASSERT_TRUE(read) << read.error();
    // The same tree read into the game tree and written back from it: the same tree again.
    const SgfCollection fromGameTree{{SgfGameOf(read->game.Tree)}};
    EXPECT_EQ(TreeFacts("", fromGameTree), TreeFacts("", *foreign));
    write("game_tree.sgf", fromGameTree);
    GameHistory start = HistoryOf(read->game);
    start.moves.resize(2);
    GameData game;
    BeginGame(game, start);
    NullObserver none;
    for (const PlayedMove& m : start.moves) ASSERT_TRUE(AcceptMove(game, none, m.point, m.colour));
    ASSERT_TRUE(AcceptMove(game, none, {6, 6}, Black));
    const auto kept = TreeWithLine(read->game.Tree, game, "Black", "White");
    ASSERT_TRUE(kept) << kept.error();
    write("played.sgf", SgfCollection{{*kept}});
    // Played on in the game read itself: its own tree with the line.
    GameData on = read->game;
    ASSERT_EQ(TakeBack(on, none, 2), 2);
    ASSERT_TRUE(AcceptMove(on, none, {6, 6}, Black));
    EXPECT_EQ(SgfTreeText(on.Tree, on, "Black", "White"), WriteSgfGame(*kept));

    std::vector<std::string> files;
    std::string ours;
    for (const auto& [file, collection] : written) {
        files.push_back(file);
        ours += TreeFacts(file, collection);
    }
    bool ok = false;
    const std::string theirs = ReadBySabaki(files, &ok, "--tree");
    ASSERT_TRUE(ok) << "the reader failed (is tests/oracles/node_modules installed? scripts/deps.sh does it)";
    EXPECT_EQ(theirs, ours);
    // The main line of the game played is the line played, as @sabaki/sgf sees it.
    EXPECT_NE(theirs.find("N 0.0.0.0 {\"B\":[\"ff\"]}"), std::string::npos);

    // What @sabaki/sgf writes of the same files, read by us: the same trees.
    for (const auto& [file, collection] : written) {
        SCOPED_TRACE(file);
        const std::string again = ReadBySabaki({file}, &ok, "--stringify");
        ASSERT_TRUE(ok);
        const auto back = ParseSgf(again);
        ASSERT_TRUE(back) << back.error();
        EXPECT_EQ(TreeFacts(file, *back), TreeFacts(file, collection));
    }
}
