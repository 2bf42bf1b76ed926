// --resume on the real window, offscreen, against a far end on a pty: a kept copy opens on its
// position and goes on with the new moves after the old ones, in Save and in the new kept copy; a
// game that ended by two passes opens on its count; a foreign record with setup stones and White to
// move; "last"; and every file that cannot be continued gives one box naming it, an empty board and
// nothing written.
#include <filesystem>
#include <fstream>

#include "answerer.h"
#include "board_diagram.h"
#include "far_end.h"
#include "process.h"
#include "settled_game.h"
#include "resume.h"
#include "sgf.h"
#include "sgf_reader.h"
#include "window.h"

namespace {

using namespace qxj;
using namespace qxj::test;
namespace fs = std::filesystem;

std::string Status(const Window& w) { return w->StatusBar1->PanelText(1).toStdString(); }

void Write(const fs::path& path, const std::string& text) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

// Every file below `folder`, by name.
std::vector<std::string> Files(const fs::path& folder) {
    std::vector<std::string> names;
    std::error_code e;
    for (const auto& entry : fs::recursive_directory_iterator(folder, e)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

bool BoardEmpty(const GameData& game) {
    for (int32_t x = 1; x <= BoardSize; ++x)
        for (int32_t y = 1; y <= BoardSize; ++y)
            if (game.Board[x][y] != Empty) return false;
    return game.MovesPlayed == 0 && game.RecordLength == 0 && HistoryOf(game) == GameHistory{};
}

class ResumeWindow : public testing::Test {
protected:
    fs::path Kept() const { return fs::path(state.path) / "qxjboard"; }

    TempDir state;
    ScopedEnv stateHome{"XDG_STATE_HOME", state.path};
    TempDir files;
    Ports ports;
    FarEnd end{{.seed = 3}};
    int plugged = (ports.Plug(end), 0);
    Window w;
    FollowingLink link{w->Link().table, &end};
    Watchdog watchdog{std::chrono::seconds(60)};
    Answerer hand;
};

TEST_F(ResumeWindow, AKeptCopyOpensOnItsPositionAndGoesOnWithTheNewMovesAfterTheOld) {
    GameData old;
    NullObserver none;
    PlayRandomGame(old, none, 5, 240, 0.0);
    ASSERT_GT(old.Hama[Black] + old.Hama[White], 0) << "a game with prisoners to show";
    const std::string black = "Shusaku]", white = "Gennan \\ 因碩";
    const std::string text = SgfText(old, black, white);
    const fs::path copy = Kept() / "2026-12-01_10-00-00.sgf";
    Write(copy, text);

    ASSERT_TRUE(w->ResumeGame("last"));
    EXPECT_TRUE(hand.seen.empty()) << hand.Texts().join("; ").toStdString();
    EXPECT_EQ(w.game().Board, old.Board);
    EXPECT_EQ(w.game().Hama, old.Hama);
    EXPECT_EQ(HistoryOf(w.game()), HistoryOf(old));
    EXPECT_EQ(w.game().MovesPlayed, 240);
    EXPECT_TRUE(Consistent(*w.form)) << "the stones and the last-move marker";
    EXPECT_EQ(w->Moves->text(), QStringLiteral("Turn 241"));
    EXPECT_EQ(w->BlackHama->text(), QStringLiteral("Hama=%1").arg(old.Hama[White]));
    EXPECT_EQ(w->WhiteHama->text(), QStringLiteral("Hama=%1").arg(old.Hama[Black]));
    const RecordedMove last = *LastMove(old);
    EXPECT_EQ(w->WhitePosition->text(), QStringLiteral("X,Y=%1,%2").arg(last.x).arg(last.y));
    EXPECT_EQ(w->BName->text().toStdString(), black);
    EXPECT_EQ(w->WName->text().toStdString(), white);
    EXPECT_EQ(Status(w), "Game Waiting to Start");

    // Saved before a move, the kept copy comes back byte for byte; nothing else was written.
    const QString first = QString::fromStdString(files.path + "/first.sgf");
    hand.names = {first};
    w.ChooseItem(w->SaveS1);
    EXPECT_EQ(ReadBytes(first).toStdString(), text);
    EXPECT_EQ(Files(Kept()), std::vector<std::string>{copy.filename().string()});

    // Black to move; three moves each against a far end that holds the same position.
    end.StartFrom(old);
    end.SetTerms({1, Black, PositionCheck(PositionOf(old), Black)});
    w.Click(w.Centre(w->StartBtn));
    std::mt19937 rng(7);
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(QTest::qWaitFor([&] { return w.game().GameState == MyTurn; }, 10000)) << "move " << i;
        const auto p = RandomLegalPoint(w.game(), rng);
        ASSERT_TRUE(p);
        w.ClickPoint(p->x, p->y);
    }
    ASSERT_TRUE(QTest::qWaitFor([&] { return w.game().GameState == MyTurn; }, 10000));
    const std::vector<Move> moves = RecordMoves(w.game());
    ASSERT_EQ(moves.size(), 246u);
    EXPECT_EQ(std::vector<Move>(moves.begin(), moves.begin() + 240), RecordMoves(old));
    EXPECT_EQ(end.Moves(), std::vector<Move>(moves.begin() + 240, moves.end()));
    EXPECT_TRUE(Consistent(*w.form));

    // The new kept copy and Save: the old moves, then the new.
    ASSERT_TRUE(w->KeptRecord().Finish(std::chrono::seconds(10)));
    const fs::path kept = w->KeptRecord().File();
    ASSERT_FALSE(kept.empty());
    EXPECT_NE(kept, copy) << "the old copy is kept as it was";
    EXPECT_EQ(ReadFile(copy.string()), text);
    // The new copy names the old one, so that "last" never offers the old one again; Save does not.
    const std::string keptText = ReadFile(kept.string());
    EXPECT_EQ(keptText, SgfText(w.game(), black, white, copy.filename().string()));
    const QString second = QString::fromStdString(files.path + "/second.sgf");
    hand.names = {second};
    w.ChooseItem(w->SaveS1);
    const std::string saved = ReadBytes(second).toStdString();
    EXPECT_EQ(saved, SgfText(w.game(), black, white));
    EXPECT_EQ(saved.substr(0, text.size() - 3), text.substr(0, text.size() - 3)) << "old moves first";
    EXPECT_EQ(NewestUnfinishedGame(Kept()).value(), kept);
}

TEST_F(ResumeWindow, AGameEndedByTwoPassesOpensOnItsCountAndStartBeginsTheNextGame) {
    GameData settled;
    NullObserver none;
    for (const Move& m : SettledGame()) ASSERT_TRUE(AcceptMove(settled, none, m.point, m.colour));
    const fs::path file = fs::path(files.path) / "settled.sgf";
    Write(file, SgfText(settled, "B", "W"));

    ASSERT_TRUE(w->ResumeGame(file.string()));
    ASSERT_NE(w->ShownCount(), nullptr);
    EXPECT_EQ(Status(w), "B 169+1  W 152+0+5.5  B+12.5");
    EXPECT_EQ(w.PictureMismatch(), "");
    const std::string before = ReadFile(file.string());
    w.Click(w.Centre(w->StartBtn));
    EXPECT_TRUE(hand.Texts().isEmpty()) << hand.Texts().join("; ").toStdString();
    EXPECT_EQ(w.game().GameState, MyTurn);
    EXPECT_EQ(w->ShownCount(), nullptr);
    EXPECT_TRUE(BoardEmpty(w.game()));
    EXPECT_EQ(w.PictureMismatch(), "");
    EXPECT_TRUE(WaitUntil([&] { return end.Games() == 1; }, Ms(20000))) << "the far end had no new game";
    EXPECT_TRUE(w->KeptRecord().Begun());
    // The finished game's file stays as it was; the new game is kept in a file of its own.
    EXPECT_EQ(ReadFile(file.string()), before);
    w.ClickPoint(4, 4);
    ASSERT_TRUE(w->KeptRecord().Finish(Ms(20000)));
    EXPECT_EQ(Files(Kept()).size(), 1u);
}

TEST_F(ResumeWindow, AForeignRecordWithSetupStonesAndWhiteToMove) {
    const fs::path file = fs::path(files.path) / "foreign.sgf";
    Write(file, "(;GM[1]FF[4]CA[UTF-8]AP[Sabaki:0.52.2]SZ[19]KM[6.5]PB[Black]PW[White]AB[dd][pd]AW[pp]\n;W[dp]\n;B[qd])");
    ASSERT_TRUE(w->ResumeGame(file.string()));
    const std::vector<std::string> board = Diagram(w.game(), BoardSize, BoardSize);
    EXPECT_EQ(board[3], "...X...........XX..");
    EXPECT_EQ(board[15], "...O...........O...");
    EXPECT_EQ(LastMove(w.game())->colour, Black);
    EXPECT_TRUE(Consistent(*w.form));
    EXPECT_EQ(w->Moves->text(), QStringLiteral("Turn 3"));

    // White to move: the person as White has the turn, against a far end that holds the game.
    end.SetTerms({1, White, PositionCheck(PositionOf(w.game()), White)});
    end.Hold(true);
    w.ChooseColour(White);
    w.Click(w.Centre(w->StartBtn));
    // White waits for the far end's answers to its questions, then has the turn.
    ASSERT_TRUE(QTest::qWaitFor([&] { return w.game().GameState == MyTurn; }, 10000));
    EXPECT_EQ(Status(w), "GAME STARTED!!   My Turn");

    // Saved again: the setup, the komi and each move's colour stay.
    const QString saved = QString::fromStdString(files.path + "/again.sgf");
    hand.names = {saved};
    w.ChooseItem(w->SaveS1);
    EXPECT_EQ(ReadBytes(saved).toStdString(),
              "(\r\n;GM[1]SZ[19]TM[60]KM[6.5]\r\nPB[Black]PW[White]\r\nAB[dd][pd]AW[pp]\r\n;W[dp]\r\n;B[qd]\r\n)\r\n");
}

TEST_F(ResumeWindow, AFileThatCannotBeContinuedGivesOneBoxNamingItAndWritesNothing) {
    const fs::path dir = files.path;
    Write(dir / "nine.sgf", "(;GM[1]SZ[9];B[aa])");
    Write(dir / "cut.sgf", "(;GM[1]SZ[19];B[aa];W[b");
    Write(dir / "illegal.sgf", "(;B[aa];W[aa])");
    Write(dir / "hostile.sgf", "(;" + std::string(100000, '(') + "B[aa]");
    fs::create_directory(dir / "folder.sgf");
    const auto bytes = [&](const char* name) { return ReadFile((dir / name).string()); };
    const std::string nine = bytes("nine.sgf"), cut = bytes("cut.sgf");
    const struct {
        std::string what;
        std::string named;  // the path the box names
        std::string why;
    } cases[] = {
        {(dir / "missing.sgf").string(), (dir / "missing.sgf").string(), "Cannot read the file: No such file or directory"},
        {(dir / "folder.sgf").string(), (dir / "folder.sgf").string(), "not a game record: it is a folder"},
        {(dir / "nine.sgf").string(), (dir / "nine.sgf").string(), "board size \"9\", not 19"},
        {(dir / "cut.sgf").string(), (dir / "cut.sgf").string(), "truncated: the file ends in the middle of the game"},
        {(dir / "illegal.sgf").string(), (dir / "illegal.sgf").string(), "move 2: W \"aa\" is against the rules"},
        {(dir / "hostile.sgf").string(), (dir / "hostile.sgf").string(), "not an SGF game record: \"B\" at byte 100003"},
        {"last", Kept().string(), "no kept game that did not end"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        hand.seen.clear();
        EXPECT_FALSE(w->ResumeGame(c.what));
        ASSERT_EQ(hand.seen.size(), 1u);
        EXPECT_EQ(hand.seen[0].text.toStdString(), "The game cannot be continued from\n" + c.named + "\n\n" + c.why);
        EXPECT_TRUE(BoardEmpty(w.game()));
        EXPECT_EQ(w->Moves->text(), QStringLiteral("Turn"));
        EXPECT_EQ(Status(w), "Game Waiting to Start");
        EXPECT_TRUE(w.PictureMismatch().empty());
    }
    EXPECT_EQ(bytes("nine.sgf"), nine);
    EXPECT_EQ(bytes("cut.sgf"), cut);
    EXPECT_FALSE(fs::exists(Kept())) << "the kept copies' folder was made";
    EXPECT_EQ(end.Games(), 0);
}

}  // namespace

namespace {

// Two ends continue a game each from its file: the same file plays on, different files are told
// before the first move, with either colour on the board.
TEST_F(ResumeWindow, TwoEndsFromOneFilePlayOnAndFromTwoFilesAreToldBeforeTheFirstMove) {
    const std::string ours = "(;GM[1]SZ[19]KM[6.5]AB[dd][pd]AW[pp];W[dp];B[qd])";
    const std::string theirs = "(;GM[1]SZ[19]KM[6.5]AB[dd][pd]AW[pp];W[dq];B[qd])";
    const fs::path file = fs::path(files.path) / "ours.sgf";
    Write(file, ours);
    struct Case {
        const char* name;
        int32_t colour;
        const std::string* farEnds;
        bool agree;
    };
    const Case cases[] = {
        {"Black, the same file", Black, &ours, true},
        {"White, the same file", White, &ours, true},
        {"Black, another file", Black, &theirs, false},
        {"White, another file", White, &theirs, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        w.ChooseItem(w->Reset1);
        hand.seen.clear();
        ASSERT_TRUE(w->ResumeGame(file.string()));
        auto far = ReadSgfGame(*c.farEnds);
        ASSERT_TRUE(far.ok()) << far.error();
        end.StartFrom(far->game);
        end.SetTerms({1, SideToMove(far->game), PositionCheck(PositionOf(far->game), SideToMove(far->game))});
        end.Hold(true);
        w.ChooseColour(c.colour);
        w.Click(w.Centre(w->StartBtn));
        if (c.agree) {
            ASSERT_TRUE(QTest::qWaitFor([&] { return end.Agreed().has_value(); }, 10000))
                << hand.Texts().join("; ").toStdString();
            const int32_t turn = c.colour == White ? MyTurn : OpponentTurn;
            EXPECT_TRUE(QTest::qWaitFor([&] { return w.game().GameState == turn; }, 10000));
            EXPECT_TRUE(hand.seen.empty()) << hand.Texts().join("; ").toStdString();
            EXPECT_EQ(end.Agreed()->firstColour, White);
        } else {
            ASSERT_TRUE(QTest::qWaitFor([&] { return !hand.seen.empty(); }, 10000));
            ASSERT_EQ(hand.seen.size(), 1u) << hand.Texts().join("; ").toStdString();
            EXPECT_TRUE(hand.seen[0].text.contains("newgame error!!")) << hand.Texts().join("; ").toStdString();
            EXPECT_EQ(hand.seen[0].informative, QStringLiteral("the far end holds another position"));
            EXPECT_EQ(w.game().MovesPlayed, 2);
            EXPECT_NE(w.game().GameState, MyTurn);
        }
    }
}

// A White board with no handicap of its own learns the far end's when the game starts: the stones
// on the fixed points, and White moves first.
TEST_F(ResumeWindow, AWhiteBoardTakesTheHandicapOfTheFarEnd) {
    end.SetTerms({4, White, 0});
    end.Hold(true);
    w.ChooseColour(White);
    w.Click(w.Centre(w->StartBtn));
    ASSERT_TRUE(QTest::qWaitFor([&] { return w.game().GameState == MyTurn; }, 10000)) << hand.Texts().join("; ").toStdString();
    EXPECT_TRUE(hand.seen.empty()) << hand.Texts().join("; ").toStdString();
    EXPECT_EQ(HistoryOf(w.game()).handicap, 4);
    for (const Point p : FixedHandicap(4)) EXPECT_EQ(w.game().Board[p.x][p.y], Black);
    EXPECT_TRUE(Consistent(*w.form)) << "the stones are on the screen";
    ASSERT_TRUE(end.Agreed().has_value());
    EXPECT_EQ(end.Agreed()->handicap, 4);
}

}  // namespace
