// Files we write, read back by two independent SGF readers: GNU Go replays them under its own
// rules, @sabaki/sgf parses them. Both must get our moves, colours, names and final position.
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
#include <sstream>

#include "game.h"
#include "gnugo.h"
#include "sabaki_sgf.h"
#include "random_game.h"
#include "sgf.h"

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

struct WrittenGame {
    fs::path file;
    GameData game;
    RandomGame moves;
    Names names;
};

std::string Letters(const Move& m) { return SgfLetters(m.point); }

bool IsAscii(const std::string& s) {
    for (unsigned char c : s)
        if (c >= 0x80) return false;
    return true;
}

class SgfReaders : public testing::Test {
protected:
    static void SetUpTestSuite() {
        folder_ = std::make_unique<TempDir>();
        dir_ = folder_->path;
        NullObserver view;
        for (uint32_t seed = 1; seed <= 40; ++seed) {
            auto g = std::make_unique<WrittenGame>();
            g->names = NameSets[seed % std::size(NameSets)];
            // Lengths from a few moves to past the first capacity of the record.
            const int length = seed == 1 ? 3 : static_cast<int>(20 + seed * 97 % 560);
            g->moves = PlayRandomGame(g->game, view, seed, length, 0.05);
            g->file = dir_ / ("game" + std::to_string(seed) + ".sgf");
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
    for (const std::string& line : Words(output, '\n')) {
        if (line.rfind("FILE ", 0) == 0)
            current = line.substr(5);
        else
            facts[current].push_back(line);
    }
    ASSERT_EQ(facts.size(), games_.size());
    for (const auto& g : games_) {
        SCOPED_TRACE(g->file.string());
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
        EXPECT_EQ(facts[g->file.string()], expected);
    }
}
