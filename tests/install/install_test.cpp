// The board as a user gets it: the Debian package, built here and unpacked into a temporary root,
// holds its parts, says what it needs and passes the distribution's checks; its launcher, started
// from another folder on a real X server (Xvfb) as the menu entry and its actions start it, plays
// GNU Go (found off the PATH too), a GTP engine through the packaged gtp2gmp, two boards, or a far
// end on the serial ports by real mouse clicks, says in a box when GNU Go is not installed, and
// however the board ends, leaves no process and no folder behind. Of two boards, the one left when
// the other is killed in a game says at once that its opponent is gone.
// Run under xvfb-run with the xcb platform.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QGuiApplication>
#include <QImage>
#include <QScreen>

#include <algorithm>
#include <array>
#include <cstdio>
#include <memory>
#include <optional>
#include <set>
#include <sstream>
#include <string>

#include <QApplication>
#include <QTest>

#include "board_geometry.h"
#include "board_picture.h"
#include "far_end.h"
#include "moves.h"
#include "process.h"
#include "sgf_moves.h"

namespace {

using namespace qxj;
using namespace qxj::test;
namespace fs = std::filesystem;

const std::string BuildDir = QXJ_BUILD_DIR;

// What a command printed on its standard output and error, and whether it ended with 0.
std::pair<bool, std::string> Shell(const std::string& command) {
    std::string output;
    FILE* pipe = popen((command + " 2>&1").c_str(), "r");
    if (!pipe) return {false, ""};
    char buffer[4096];
    while (size_t n = fread(buffer, 1, sizeof buffer, pipe)) output.append(buffer, n);
    return {pclose(pipe) == 0, output};
}

bool Have(const char* tool) { return Shell(std::string("command -v ") + tool).first; }

const std::string Metainfo = "share/metainfo/org.example.qxjboard.metainfo.xml";

// Every file the package installs under /usr, and which of them are programs.
const std::vector<std::string> Programs = {"bin/qxjboard", "bin/gtp2gmp", "bin/qxjscore", "lib/qxjboard/qxjboard",
                                           "lib/qxjboard/opponent.sh", "lib/qxjboard/tcp_cable.sh"};
const std::vector<std::string> PackageFiles = [] {
    std::vector<std::string> files = Programs;
    files.insert(files.end(), {"lib/qxjboard/qxjcom.dll", "share/applications/qxjboard.desktop", Metainfo,
                               "share/icons/hicolor/64x64/apps/qxjboard.png", "share/man/man6/qxjboard.6.gz",
                               "share/man/man1/gtp2gmp.1.gz", "share/man/man1/qxjscore.1.gz", "share/doc/qxjboard/copyright",
                               "share/doc/qxjboard/changelog.gz"});
    for (const char* tile : TileFiles) files.push_back(std::string("share/qxjboard/") + tile);
    return files;
}();

// The package, built once for every test and unpacked into a root of its own.
class Package : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        if (dir_) return;
        dir_ = std::make_unique<TempDir>();
        const auto [built, log] = Shell("cpack -G DEB --config '" + BuildDir + "/CPackConfig.cmake' -B '" + dir_->path + "'");
        if (!built) {
            failure_ = "cpack failed: " + log;
            return;
        }
        for (const auto& entry : fs::directory_iterator(dir_->path))
            if (entry.path().extension() == ".deb") deb_ = entry.path();
        root_ = dir_->path + "/root";
        const auto [unpacked, why] = Shell("dpkg-deb -x '" + deb_ + "' '" + root_ + "'");
        if (!unpacked) failure_ = "dpkg-deb -x failed: " + why;
    }
    void SetUp() override { ASSERT_TRUE(failure_.empty()) << failure_; }

    static std::string Usr(const std::string& file) { return root_ + "/usr/" + file; }

    static inline std::unique_ptr<TempDir> dir_;
    static inline std::string deb_, root_, failure_;
};

// The Exec line of the menu entry (action "") or of one of its actions, split into words.
std::vector<std::string> DesktopExec(const std::string& desktopFile, const std::string& action) {
    std::ifstream in(desktopFile);
    const std::string group = action.empty() ? "[Desktop Entry]" : "[Desktop Action " + action + "]";
    bool inGroup = false;
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line[0] == '[') inGroup = line == group;
        if (inGroup && line.rfind("Exec=", 0) == 0) {
            std::istringstream words(line.substr(5));
            std::vector<std::string> argv;
            for (std::string word; words >> word;) argv.push_back(word);
            return argv;
        }
    }
    return {};
}

TEST_F(Package, HoldsItsPartsSaysWhatItNeedsAndPassesTheChecks) {
    EXPECT_EQ(fs::path(deb_).filename(), std::string("qxjboard_") + QXJ_VERSION + "_amd64.deb");

    // Every file, and nothing else.
    const auto [listed, contents] = Shell("dpkg-deb --contents '" + deb_ + "'");
    ASSERT_TRUE(listed) << contents;
    std::set<std::string> packed;
    std::istringstream lines(contents);
    for (std::string line; std::getline(lines, line);)
        if (line[0] == '-') packed.insert(line.substr(line.find(" ./usr/") + 7));
    for (const std::string& file : PackageFiles) EXPECT_EQ(packed.erase(file), 1u) << file << " is not in the package";
    EXPECT_TRUE(packed.empty()) << *packed.begin() << " is not expected";
    for (const std::string& program : Programs) EXPECT_EQ(access(Usr(program).c_str(), X_OK), 0) << program;
    EXPECT_EQ(QImage(QString::fromStdString(Usr("share/icons/hicolor/64x64/apps/qxjboard.png"))).size(), QSize(64, 64));

    auto field = [&](const char* name) { return Shell("dpkg-deb -f '" + deb_ + "' " + name).second; };
    const std::string depends = field("Depends");
    for (const char* needed : {"libqt6widgets6", "libqt6gui6", "libqt6core6", "libstdc++6", "libfontconfig1",
                               "fonts-ipafont-gothic", "fonts-liberation", "fonts-dejavu-core", "socat"})
        EXPECT_NE(depends.find(needed), std::string::npos) << needed << " missing from: " << depends;
    EXPECT_EQ(field("Recommends"), "gnugo\n");
    EXPECT_EQ(field("Suggests"), "leela-zero\n");

    const std::string desktop = Usr("share/applications/qxjboard.desktop");
    const auto [valid, complaints] = Shell("desktop-file-validate '" + desktop + "'");
    EXPECT_TRUE(valid && complaints.empty()) << complaints;
    for (const char* action : {"gnugo", "resume", "pair", "serial"})
        EXPECT_EQ(DesktopExec(desktop, action).at(0), "qxjboard") << action;
    EXPECT_EQ(DesktopExec(desktop, "resume"), (std::vector<std::string>{"qxjboard", "--resume", "last"}));
    if (Have("appstreamcli")) {
        const auto [clean, said] = Shell("appstreamcli validate --pedantic --no-net '" + Usr(Metainfo) + "'");
        EXPECT_TRUE(clean) << said;
        EXPECT_EQ(said.find("W:"), std::string::npos) << said;
    } else {
        ADD_FAILURE() << "appstreamcli is installed by scripts/deps.sh";
    }

    // The manual page names every option the launcher takes, and both pages read cleanly.
    const auto [helped, help] = Shell("'" + Usr("bin/qxjboard") + "' --help");
    ASSERT_TRUE(helped) << help;
    const auto [read, page] = Shell("MANWIDTH=200 man --warnings -l '" + Usr("share/man/man6/qxjboard.6.gz") + "'");
    ASSERT_TRUE(read) << page;
    std::istringstream usage(help.substr(0, help.find('\n')));
    for (std::string word; usage >> word;)
        if (word.find("--") != std::string::npos) {
            const std::string option = word.substr(word.find("--"), word.find_last_not_of("]") - word.find("--") + 1);
            EXPECT_NE(page.find(option), std::string::npos) << option << " is not in the manual page";
        }
    EXPECT_NE(page.find(std::string("qxjboard ") + QXJ_VERSION), std::string::npos);
    for (const char* variable : {"QXJBOARD_OPPONENT", "QXJBOARD_NOTICE", "QXJBOARD_GAMES_PATH"})
        EXPECT_NE(page.find(variable), std::string::npos) << variable << " is not in the manual page";
    // What the launcher and its scripts say names no file the package leaves out.
    for (const char* script : {"bin/qxjboard", "lib/qxjboard/opponent.sh", "lib/qxjboard/tcp_cable.sh"})
        EXPECT_EQ(ReadFile(Usr(script)).find("deps.sh"), std::string::npos) << script;
    const auto [bridgeRead, bridgePage] = Shell("MANWIDTH=200 man --warnings -l '" + Usr("share/man/man1/gtp2gmp.1.gz") + "'");
    EXPECT_TRUE(bridgeRead && bridgePage.find("--engine") != std::string::npos) << bridgePage;

    if (!Have("lintian")) GTEST_SKIP() << "no lintian";
    const auto [linted, findings] = Shell("lintian --allow-root '" + deb_ + "'");
    EXPECT_EQ(findings.find("E: "), std::string::npos) << findings;
    std::printf("lintian: %s\n", findings.empty() ? "nothing to say" : findings.c_str());
}

// The board as the screen shows it: the tiles of the position, found on the screen by its corner.
class Screen {
public:
    explicit Screen(const QString& tilesDir) {
        for (int32_t i = 0; i < TileCount; ++i)
            tiles_[i] = QImage(tilesDir + QLatin1Char('/') + QLatin1String(TileFiles[i])).convertToFormat(QImage::Format_RGB32);
    }
    bool TilesLoaded() const {
        return std::all_of(tiles_.begin(), tiles_.end(), [](const QImage& t) { return t.size() == QSize(TileSize, TileSize); });
    }

    // The screen's pixels of the boards' top-left tiles, once the empty boards are on the screen.
    std::vector<QPoint> FindBoards() {
        const QImage shot = Grab();
        const QImage& corner = tiles_[static_cast<int>(Tile::LTop)];
        std::vector<QPoint> found;
        for (int y = 0; y + BoardPixels <= shot.height(); ++y)
            for (int x = 0; x + BoardPixels <= shot.width(); ++x)
                if (shot.pixel(x, y) == corner.pixel(0, 0) && shot.copy(x, y, TileSize, TileSize) == corner)
                    found.emplace_back(x, y);
        return found;
    }

    // The points whose tile is not the one `game` gives (the latest stone with its marker).
    std::vector<std::string> Wrong(QPoint board, const GameData& game) {
        const QImage shot = Grab();
        std::vector<std::string> wrong;
        for (int32_t x = 1; x <= BoardSize; ++x)
            for (int32_t y = 1; y <= BoardSize; ++y) {
                const Tile tile = ExpectedTile(game, x, y);
                if (shot.copy(board.x() + (x - 1) * TileSize, board.y() + (y - 1) * TileSize, TileSize, TileSize) !=
                    tiles_[static_cast<int>(tile)])
                    wrong.push_back(std::to_string(x) + "," + std::to_string(y));
            }
        return wrong;
    }

private:
    static QImage Grab() { return QGuiApplication::primaryScreen()->grabWindow(0).toImage().convertToFormat(QImage::Format_RGB32); }
    std::array<QImage, TileCount> tiles_;
};

// Where GNU Go is: on the PATH, only in Debian's games folder, or nowhere.
enum class Gnu { OnPath, InGamesFolder, Absent };

void ClickAt(QPoint at) {
    // A move --sync to where the pointer already is waits for a motion that never comes.
    const std::string here = Shell("xdotool getmouselocation").second;
    const bool there = here.rfind("x:" + std::to_string(at.x()) + " y:" + std::to_string(at.y()) + " ", 0) == 0;
    const auto [ok, output] = Shell(there ? std::string("xdotool click 1")
                                          : "xdotool mousemove --sync " + std::to_string(at.x()) + " " + std::to_string(at.y()) + " click 1");
    EXPECT_TRUE(ok) << output;
}

// The launcher started from another folder with a private TMPDIR and state folder, and the boards
// it shows; the last board found is the one played on.
class Launch {
public:
    Launch(const std::string& root, std::vector<std::string> argv, Gnu gnugo)
        : screen_(QString::fromStdString(root + "/usr/share/qxjboard")), program_(root + "/usr/lib/qxjboard/qxjboard") {
        fs::create_directories(Elsewhere());
        fs::create_directories(Temp());
        // A session has its own runtime folder; without one Qt would make one in TMPDIR.
        const std::string runtime = dir_.path + "/runtime";
        fs::create_directories(runtime);
        fs::permissions(runtime, fs::perms::owner_all);
        // The launcher's name is looked up on the PATH, as the menu does.
        std::string path = root + "/usr/bin:/usr/local/bin:/usr/bin:/bin";
        if (gnugo == Gnu::OnPath) path += ":/usr/games";
        // No GNU Go anywhere: the games folders are an empty one.
        fs::create_directories(dir_.path + "/no-games");
        ScopedEnv paths("PATH", path), temp("TMPDIR", Temp()), state("XDG_STATE_HOME", dir_.path + "/state"),
            session("XDG_RUNTIME_DIR", runtime),
            games("QXJBOARD_GAMES_PATH", gnugo == Gnu::Absent ? dir_.path + "/no-games" : "/usr/games:/usr/local/games");
        const fs::path previous = fs::current_path();
        fs::current_path(Elsewhere());
        launcher_ = std::make_unique<Child>(argv, -1, dir_.path + "/launcher.err");
        fs::current_path(previous);
    }

    std::string Elsewhere() const { return dir_.path + "/elsewhere"; }
    std::string Temp() const { return dir_.path + "/tmp"; }
    std::string Said() const { return ReadFile(dir_.path + "/launcher.err"); }
    Child& Launcher() { return *launcher_; }
    bool TilesLoaded() const { return screen_.TilesLoaded(); }

    // True once `count` empty boards are on the screen; the last found is the one played on.
    bool AwaitBoards(size_t count) {
        std::vector<QPoint> found;
        WaitUntil([&] { return (found = screen_.FindBoards()).size() >= count || !launcher_->Running(); }, Ms(30000));
        if (found.size() != count) return false;
        corners_ = found;
        corner_ = found.back();
        return true;
    }
    // Plays on the board whose top-left tile is `found`th from the top left (of AwaitBoards).
    void PlayOn(size_t found) { corner_ = corners_.at(found); }

    // The board whose COM1 is the cable's end `end` ("left", "right").
    pid_t BoardOn(const std::string& end) const {
        for (const pid_t board : Boards())
            if (EnvironmentOf(board, "QXJCOM_COM1").value_or("").ends_with("/" + end)) return board;
        return -1;
    }

    // The message boxes of `board` on the screen (their title is the program's, the window's is not).
    static std::vector<std::string> Boxes(pid_t board) {
        std::vector<std::string> boxes;
        std::istringstream ids(Shell("xdotool search --onlyvisible --pid " + std::to_string(board) + " --name QXJBOARD").second);
        for (std::string id; ids >> id;)
            if (Shell("xdotool getwindowname " + id).second == "QXJBOARD\n") boxes.push_back(id);
        return boxes;
    }
    // True once a box of `board` has come on the screen and gone with Return, typed into it as a
    // person does once it has the keyboard (a box just shown may not take a key yet: Return again
    // until it goes). With no window manager, the keyboard then goes back to the board's window.
    static bool AnswerBox(pid_t board) {
        std::vector<std::string> boxes;
        if (!WaitUntil([&] { return !(boxes = Boxes(board)).empty(); }, Ms(30000))) return false;
        const bool gone = WaitUntil(
            [&] {
                if (Boxes(board).empty()) return true;
                Shell("xdotool windowfocus --sync " + boxes[0] + " key Return");
                QTest::qWait(200);
                return false;
            },
            Ms(10000));
        Shell("xdotool search --onlyvisible --pid " + std::to_string(board) + " --name 'QXJ GO BOARD' windowfocus --sync");
        return gone;
    }

    // The program's processes: the launcher itself once it has become the program, or below it.
    std::vector<pid_t> Boards() const { return RunningProgram(launcher_->Pid(), program_); }

    // The window's surface lies where its board's first tile says.
    QPoint Surface() const { return corner_ - QPoint(BoardLeft, BoardTop); }
    void Start() { ClickAt(Surface() + QPoint(96 + 25, 360 + 12)); }
    void Pass() { ClickAt(Surface() + QPoint(160 + 25, 360 + 12)); }
    // File, then its Exit by its key once the menu shows.
    void Exit() {
        const std::string windows = "xdotool search --onlyvisible --pid " + std::to_string(Boards().at(0));
        auto shown = [&] {
            const std::string ids = Shell(windows).second;
            return std::count(ids.begin(), ids.end(), '\n');
        };
        const auto before = shown();
        ClickAt(Surface() + QPoint(15, -10));  // the menu bar lies just above the surface
        EXPECT_TRUE(WaitUntil([&] { return shown() > before; }, Ms(10000))) << "the File menu did not open";
        const auto [ok, output] = Shell("xdotool key x");
        EXPECT_TRUE(ok) << output;
    }

    // The texts of every game kept on disk.
    std::string KeptTexts() const {
        std::string texts;
        std::error_code error;
        for (const auto& entry : fs::directory_iterator(dir_.path + "/state/qxjboard", error))
            if (entry.path().extension() == ".sgf") texts += ReadFile(entry.path().string());
        return texts;
    }

    // The moves the board keeps on disk.
    std::vector<Move> Kept() const {
        std::error_code error;
        for (const auto& entry : fs::directory_iterator(dir_.path + "/state/qxjboard", error))
            if (entry.path().extension() == ".sgf") return SgfMoves(entry.path().string());
        return {};
    }

    // Plays `stones` by clicks on free points; each answer, as the board keeps it, must come, and the
    // screen must show the position of the kept moves.
    void PlayStones(int32_t stones) {
        const std::pair<int32_t, int32_t> wanted[] = {{4, 4}, {16, 4}, {4, 16}, {16, 16}, {10, 10}, {3, 3}, {17, 17}, {3, 17}};
        GameData game;
        ResetGame(game);
        NullObserver none;
        size_t next = 0;
        for (int32_t turn = 0; turn < stones; ++turn) {
            while (game.Board[wanted[next].first][wanted[next].second] != Empty) ++next;
            const auto [x, y] = wanted[next];
            ClickAt(Surface() + QPoint(TileLeft(x) + 8, TileTop(y) + 8));
            const size_t played = 2u * (turn + 1);
            ASSERT_TRUE(WaitUntil([&] { return Kept().size() == played; }, Ms(60000)))
                << "no answer to the click at " << x << "," << y << ":" << Describe(Kept()) << "\n" << Said();
            const std::vector<Move> kept = Kept();
            EXPECT_EQ(kept[played - 2], (Move{x, y, Black}));
            for (size_t i = played - 2; i < played; ++i) {
                ASSERT_TRUE(PlayMove(game, none, kept[i].point.x, kept[i].point.y, kept[i].colour));
            }
        }
        // The last stone is painted after the tick that takes it.
        std::vector<std::string> wrong;
        WaitUntil([&] { return (wrong = screen_.Wrong(corner_, game)).empty(); }, Ms(20000));
        EXPECT_EQ(wrong, std::vector<std::string>{}) << "the board after " << 2 * stones << " moves";
    }

private:
    TempDir dir_;
    Screen screen_;
    fs::path program_;
    std::unique_ptr<Child> launcher_;
    std::vector<QPoint> corners_;
    QPoint corner_;
};

// How a run ends; each must take the cable, bridge, engine and GNU Go down and remove the folder.
enum class End { Exit, SessionGone, TermToLauncher };

struct LaunchCase {
    const char* name;
    const char* action;              // the menu entry's ("") or one of its actions' command line, or
    std::vector<std::string> argv;   // this command line
    Gnu gnugo;
    size_t boards;
    std::vector<const char*> helpers;  // processes beside the boards once the game has begun
    bool notice;                       // a box says GNU Go is missing
    const char* said;
    int32_t stones;
    End end;
};

void PrintTo(const LaunchCase& c, std::ostream* os) { *os << c.name; }

class Launched : public Package, public ::testing::WithParamInterface<LaunchCase> {};

TEST_P(Launched, PlaysAndLeavesNothingBehind) {
    const LaunchCase& c = GetParam();
    ASSERT_TRUE(Have("xdotool")) << "xdotool is installed by scripts/deps.sh";
    ASSERT_FALSE(qgetenv("DISPLAY").isEmpty()) << "run under tests/support/private_x.sh";
    ASSERT_TRUE(NoStrays(10000ms)) << "processes of an earlier test are still about";
    const std::vector<std::string> argv =
        c.argv.empty() ? DesktopExec(Usr("share/applications/qxjboard.desktop"), c.action) : c.argv;
    ASSERT_FALSE(argv.empty()) << "no Exec line for the action " << c.action;

    Launch run(root_, argv, c.gnugo);
    ASSERT_TRUE(run.TilesLoaded());
    if (c.notice) {
        // On the screen over the board within seconds, once, until answered.
        ASSERT_TRUE(WaitUntil([&] { return run.Boards().size() == 1; }, Ms(20000))) << run.Said();
        EXPECT_TRUE(Launch::AnswerBox(run.Boards().at(0))) << "no box says that GNU Go is missing\n" << run.Said();
    }
    ASSERT_TRUE(run.AwaitBoards(c.boards)) << run.Said();
    EXPECT_EQ(run.Boards().size(), c.boards);
    for (const pid_t board : run.Boards()) EXPECT_TRUE(Launch::Boxes(board).empty()) << "a box";
    EXPECT_NE(run.Said().find(c.said), std::string::npos) << run.Said();
    if (c.stones > 0) {
        run.Start();
        run.PlayStones(c.stones);
    }
    const auto below = Descendants(run.Launcher().Pid());
    for (const char* helper : c.helpers) EXPECT_GT(below.count(helper), 0u) << helper << " is not running";
    for (auto [it, end] = below.equal_range("gtp2gmp"); it != end; ++it)
        EXPECT_EQ(fs::read_symlink("/proc/" + std::to_string(it->second) + "/exe"), Usr("bin/gtp2gmp")) << "not the packaged bridge";
    if (c.helpers.empty()) {
        EXPECT_EQ(below.count("socat"), 0u) << "a cable for the serial ports";
    }

    switch (c.end) {
        case End::Exit: run.Exit(); break;
        case End::SessionGone:  // the X server drops the board, as when the session ends
            for (const pid_t board : run.Boards()) {
                const auto [killed, said] = Shell("xkill -id $(xdotool search --pid " + std::to_string(board) + " | head -n1)");
                EXPECT_TRUE(killed) << said;
            }
            break;
        case End::TermToLauncher: run.Launcher().Signal(SIGTERM); break;
    }
    EXPECT_TRUE(run.Launcher().WaitExit(20000ms)) << run.Said();
    EXPECT_TRUE(NoStrays(10000ms)) << [] {
        std::string left;
        for (const auto& [name, pid] : Descendants(getpid())) left += name + " ";
        return left;
    }();
    EXPECT_TRUE(fs::is_empty(run.Temp())) << [&] {
        std::string left = "left in TMPDIR:";
        for (const auto& entry : fs::recursive_directory_iterator(run.Temp())) left += " " + entry.path().string();
        return left;
    }();
}

INSTANTIATE_TEST_SUITE_P(
    Installed, Launched,
    ::testing::Values(
        LaunchCase{"MenuEntryWithGnuGo", "", {}, Gnu::OnPath, 1, {"socat", "gtp2gmp", "gnugo"}, false, "joined to GNU Go (level 10)", 3,
                   End::Exit},
        LaunchCase{"MenuEntryWithGnuGoOffThePath", "", {}, Gnu::InGamesFolder, 1, {"socat", "gtp2gmp", "gnugo"}, false,
                   "joined to GNU Go (level 10)", 1, End::Exit},
        LaunchCase{"EngineThroughThePackagedBridge", "", {"qxjboard", "--engine", "gnugo --mode gtp --level 1"}, Gnu::OnPath, 1,
                   {"socat", "gtp2gmp", "gnugo"}, false, "joined to the GTP engine", 2, End::SessionGone},
        LaunchCase{"PairAction", "pair", {}, Gnu::OnPath, 2, {"socat", "sleep"}, false, "two boards", 0, End::TermToLauncher},
        LaunchCase{"MenuEntryWithoutGnuGo", "", {}, Gnu::Absent, 1, {}, true, "the board starts on the serial ports", 0,
                   End::TermToLauncher},
        LaunchCase{"PlayGnuGoActionWithoutGnuGo", "gnugo", {}, Gnu::Absent, 1, {}, true, "apt install gnugo", 0, End::Exit}),
    [](const ::testing::TestParamInfo<LaunchCase>& info) { return info.param.name; });

// The serial ports action: the board alone on the ports as the environment names them, playing a far
// end on a pty by clicks; the kept record is the game played.
TEST_F(Package, OnTheSerialPortsTheBoardPlaysAFarEndByClicks) {
    ASSERT_TRUE(Have("xdotool")) << "xdotool is installed by scripts/deps.sh";
    Ports ports;
    FarEnd end({.seed = 2, .passFrom = 6});
    ports.Plug(end);
    end.NewGame(White);  // the board plays Black and waits for the far end at Start
    Launch run(root_, DesktopExec(Usr("share/applications/qxjboard.desktop"), "serial"), Gnu::OnPath);
    ASSERT_TRUE(run.AwaitBoards(1)) << run.Said();
    run.Start();
    run.PlayStones(3);
    run.Pass();  // the far end passes too and the game ends
    ASSERT_TRUE(WaitUntil([&] { return run.Kept().size() == 8u; }, Ms(10000)));
    EXPECT_EQ(run.Kept(), end.Moves());
    EXPECT_EQ(end.Moves().back(), (Move{0, 0, White}));
    run.Launcher().Signal(SIGTERM);
    EXPECT_TRUE(run.Launcher().WaitExit(Ms(5000)));
}

// Two boards in a game, and the one whose turn it is killed: the other, waiting for its answer,
// says in a box that its opponent is gone (its line hung up) long before the silence limit, and
// stays open with its game; the launcher stays with it.
TEST_F(Package, OfTwoBoardsTheOneLeftSaysItsOpponentIsGone) {
    ASSERT_TRUE(Have("xdotool")) << "xdotool is installed by scripts/deps.sh";
    ASSERT_TRUE(NoStrays(10000ms)) << "processes of an earlier test are still about";
    Launch run(root_, DesktopExec(Usr("share/applications/qxjboard.desktop"), "pair"), Gnu::OnPath);
    ASSERT_TRUE(run.AwaitBoards(2)) << run.Said();
    const pid_t left = run.BoardOn("left"), right = run.BoardOn("right");
    ASSERT_GT(left, 0);
    ASSERT_GT(right, 0);

    // White on the left board (its white stone in the panel) and Start, then Black on the right.
    run.PlayOn(0);
    ClickAt(run.Surface() + QPoint(184 + 88 + 8, 3 + 33 + 8));
    run.Start();
    run.PlayOn(1);
    run.Start();
    // Black's first stone, taken once Start has made the game; then White, to answer, is killed.
    ClickAt(run.Surface() + QPoint(TileLeft(4) + 8, TileTop(4) + 8));
    ASSERT_TRUE(WaitUntil([&] { return run.KeptTexts().find(";B[dd]") != std::string::npos; }, Ms(30000)))
        << "no stone played\n" << run.Said();
    kill(left, SIGKILL);

    // The silence limit is 180 s: a box well before that is the hang-up's.
    EXPECT_TRUE(Launch::AnswerBox(right)) << "no box on the board left\n" << run.Said();
    EXPECT_NE(run.Said().find("the far end is gone: the line hung up"), std::string::npos) << run.Said();
    EXPECT_TRUE(run.Launcher().Running());
    EXPECT_EQ(run.Boards(), std::vector<pid_t>{right});

    run.Launcher().Signal(SIGTERM);
    EXPECT_TRUE(run.Launcher().WaitExit(20000ms)) << run.Said();
    EXPECT_TRUE(NoStrays(10000ms));
    EXPECT_TRUE(fs::is_empty(run.Temp()));
}

}  // namespace

int main(int argc, char** argv) {
    qxj::test::PrivateFolders::Make();
    QApplication application(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
