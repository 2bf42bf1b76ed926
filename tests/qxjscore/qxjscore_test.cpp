// qxjscore as a script runs it: our saved file and a kept copy counted, bad files reported one line
// each on standard error while the others are still counted, and the exit status.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <ctime>
#include <fstream>
#include <string>
#include <vector>

#include "autosave.h"
#include "board_diagram.h"
#include "gnugo.h"
#include "process.h"
#include "score_set.h"
#include "settled_game.h"
#include "sgf.h"

using namespace qxj;
using namespace qxj::test;

namespace {

struct Outcome {
    int status = -1;
    std::string out, err;
};

Outcome Qxjscore(const TempDir& dir, const std::vector<std::string>& args) {
    std::string command = std::string(QXJ_RUN_DIR) + "/qxjscore";
    for (const std::string& a : args) command += " '" + a + "'";
    const std::string out = dir.path + "/out", err = dir.path + "/err";
    const int raw = std::system((command + " >" + out + " 2>" + err).c_str());
    return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, ReadFile(out), ReadFile(err)};
}

std::string Write(const TempDir& dir, const std::string& name, const std::string& text) {
    const std::string path = dir.path + "/" + name;
    std::ofstream(path, std::ios::binary) << text;
    return path;
}

// The settled game, or its first `moves` moves.
std::string SettledRecord(size_t moves = SettledGame().size()) {
    GameData game;
    ResetGame(game);
    NullObserver none;
    const auto all = SettledGame();
    for (size_t i = 0; i < moves && i < all.size(); ++i) EXPECT_TRUE(Play(game, none, all[i].point.x, all[i].point.y, all[i].colour));
    return SgfText(game, "BName", "WName");
}

std::string Block(const std::string& path) {
    using C = SettledCount;
    return "file: " + path + "\ndead:\nunsettled:\n" + "black: territory " + std::to_string(C::blackTerritory) + " prisoners " +
           std::to_string(C::blackPrisoners) + " total 170\n" + "white: territory " + std::to_string(C::whiteTerritory) +
           " prisoners " + std::to_string(C::whitePrisoners) + " komi 5.5 total 157.5\n" + "result: " + C::result + "\n";
}

TEST(Qxjscore, CountsOurFileAndTheKeptCopy) {
    TempDir dir;
    const std::string saved = Write(dir, "saved.sgf", SettledRecord());
    Autosave kept(dir.path + "/state");
    kept.Begin(std::time(nullptr));
    ASSERT_TRUE(kept.Write(SettledRecord()).ok());
    const Outcome run = Qxjscore(dir, {saved, kept.File().string()});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(run.out, Block(saved) + Block(kept.File().string()));
}

TEST(Qxjscore, CountsByArea) {
    TempDir dir;
    const std::string saved = Write(dir, "saved.sgf", SettledRecord());
    const Outcome run = Qxjscore(dir, {"--area", saved});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "file: " + saved +
                           "\ndead:\nunsettled:\nblack: stones 21 territory 169 total 190\n"
                           "white: stones 19 territory 152 komi 5.5 total 176.5\nresult: " +
                           SettledCount::areaResult + "\n");
}

// A game that stopped before two passes is estimated (a settled one as it would be counted) and said
// to be unfinished; the unsettled line names the stones of a group that lives only if its own side
// moves first.
TEST(Qxjscore, SaysWhenTheGameIsUnfinishedAndNamesUnsettledGroups) {
    TempDir dir;
    // The settled game without its two passes: Black's last wall stone ends it.
    const std::string cut = Write(dir, "cut.sgf", SettledRecord(SettledGame().size() - 2));
    // Black's side holds a white corner group with a straight three of eye space: White to move
    // lives, Black to move kills; after two passes it is dead and unsettled.
    const std::string corner = Write(dir, "corner.sgf",
                                     "(;GM[1]SZ[19]KM[5.5]AB[ea][eb][ac][bc][cc][dc][ec]"
                                     "AW[da][ab][bb][cb][db];B[tt];W[tt])");
    const Outcome run = Qxjscore(dir, {cut, corner});
    EXPECT_EQ(run.status, 0) << run.err;
    const std::string finished = Block(cut);
    EXPECT_EQ(run.out.substr(0, finished.size() + 18), finished + "state: unfinished\n");
    EXPECT_NE(run.out.find("file: " + corner + "\ndead: ab bb cb da db\nunsettled: ab bb cb da db\nblack:"),
              std::string::npos)
        << run.out;
    EXPECT_EQ(run.out.find("state:", finished.size() + 18), std::string::npos) << "the corner game ended by two passes";
}

// "W+3.5", or GNU Go's "W+33.3 (upper bound: ...)": Black's margin.
double MarginOf(const std::string& result) {
    if (result.size() < 3 || result[1] != '+') return 0;
    return (result[0] == 'B' ? 1 : -1) * std::atof(result.c_str() + 2);
}

std::string LineOf(const std::string& out, const std::string& label) {
    const auto at = out.find("\n" + label);
    if (at == std::string::npos) return "";
    return out.substr(at + 1, out.find('\n', at + 1) - at - 1);
}

// An unfinished game is estimated, not counted as if both had passed where it stopped: GNU Go's
// estimate_score is the oracle. Mid-game positions of the stored set's GNU Go games, and setup
// stones with no move at all.
TEST(Qxjscore, EstimatesAnUnfinishedGameNearGnuGosEstimate) {
    TempDir dir;
    const auto cut = [](const std::string& game, size_t moves) { return FirstMoves(ReadFile(ScoreSetDir + "/" + game + ".sgf"), moves); };
    const struct {
        const char* name;
        std::string text;
    } cases[] = {
        {"g020 at move 80", cut("g020", 80)},
        {"g034 at move 80", cut("g034", 80)},
        {"g101 at move 120", cut("g101", 120)},
        {"four handicap stones", "(;GM[1]FF[4]SZ[19]KM[0.5]HA[4]AB[dd][pd][dp][pp])"},
        {"a corner each and a stone between", "(;GM[1]FF[4]SZ[19]KM[5.5]AB[dd][cf][fc][jd]AW[pp][qn][np][pj])"},
    };
    GtpClient gnugo;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = Write(dir, "game.sgf", c.text);
        const Outcome run = Qxjscore(dir, {path});
        ASSERT_EQ(run.status, 0) << run.err;
        EXPECT_NE(run.out.find("\nstate: unfinished\n"), std::string::npos) << run.out;
        gnugo.Ask("loadsgf " + path);
        const std::string theirs = gnugo.Ask("estimate_score");
        const std::string result = LineOf(run.out, "result: ");
        const double ours = MarginOf(result.substr(std::min(result.size(), size_t{8}))), gnugoMargin = MarginOf(theirs);
        EXPECT_EQ(ours > 0, gnugoMargin > 0) << run.out << "GNU Go: " << theirs;
        EXPECT_LE(std::abs(ours - gnugoMargin), 15) << run.out << "GNU Go: " << theirs;
        // Not the old fault: every stone of one side dead.
        const auto record = ReadSgfGame(c.text);
        ASSERT_TRUE(record);
        const std::string deadLine = LineOf(run.out, "dead:");
        std::istringstream dead(deadLine.substr(std::min(deadLine.size(), size_t{5})));
        std::array<int32_t, 3> deadStones{}, stones{};
        for (std::string letters; dead >> letters;) {
            const Point p = *PointOfSgfLetters(letters);
            ++deadStones[record->game.Board[p.x][p.y]];
        }
        for (int32_t x = 1; x <= BoardSize; ++x)
            for (int32_t y = 1; y <= BoardSize; ++y) ++stones[record->game.Board[x][y]];
        for (const int32_t colour : {Black, White})
            if (stones[colour] > 0) {
                EXPECT_LT(2 * deadStones[colour], stones[colour]) << run.out;
            }
    }
}

TEST(Qxjscore, ReportsEachBadFileOnOneLineAndCountsTheOthers) {
    TempDir dir;
    const std::string good = Write(dir, "good.sgf", SettledRecord());
    const std::string record = SettledRecord();
    const struct {
        const char* name;
        std::string text;
        const char* why;
    } bad[] = {
        {"not-sgf.sgf", "GIF89a\x01\x02", "not an SGF game record"},
        {"small.sgf", "(;GM[1]SZ[9];B[aa])", "board size \"9\", not 19"},
        {"illegal.sgf", "(;B[aa];W[aa])", "move 2: W \"aa\" is against the rules"},
        {"truncated.sgf", record.substr(0, record.size() / 2), "truncated: the file ends in the middle of the game"},
    };
    std::vector<std::string> args{good};
    std::string expectedErr;
    for (const auto& b : bad) {
        args.push_back(Write(dir, b.name, b.text));
        expectedErr += "qxjscore: " + args.back() + ": " + b.why + "\n";
    }
    args.push_back(dir.path + "/missing.sgf");
    expectedErr += "qxjscore: " + args.back() + ": cannot read: No such file or directory\n";
    // Hundreds of MB (a sparse file): read no further than the largest record.
    args.push_back(Write(dir, "huge.sgf", record));
    std::filesystem::resize_file(args.back(), 300u << 20);
    expectedErr += "qxjscore: " + args.back() + ": too large: more than the 16777216 bytes of any record\n";
    args.push_back(good);
    const Outcome run = Qxjscore(dir, args);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, expectedErr);
    EXPECT_EQ(run.out, Block(good) + Block(good));
}

}  // namespace
