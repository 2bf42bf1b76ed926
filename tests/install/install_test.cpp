// The board as a user gets it: the Debian package, built here and unpacked into a temporary root,
// holds its parts, says what it needs and passes the distribution's checks; its launcher, started
// from another folder on a real X server (Xvfb) as the menu entry and its actions start it, plays
// GNU Go, a GTP engine through the packaged gtp2gmp, two boards, or a far end on the serial ports by
// real mouse clicks, and however the board ends, leaves no process and no folder behind.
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
    for (const char* action : {"gnugo", "pair", "serial"})
        EXPECT_EQ(DesktopExec(desktop, action).at(0), "qxjboard") << action;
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

void ClickAt(QPoint at) {
    const auto [ok, output] = Shell("xdotool mousemove --sync " + std::to_string(at.x()) + " " + std::to_string(at.y()) + " click 1");
    EXPECT_TRUE(ok) << output;
}

// The launcher started from another folder with a private TMPDIR and state folder, and the boards
// it shows; the last board found is the one played on.
class Launch {
public:
    Launch(const std::string& root, std::vector<std::string> argv, bool gnugoOnPath)
        : screen_(QString::fromStdString(root + "/usr/share/qxjboard")), program_(root + "/usr/lib/qxjboard/qxjboard") {
        fs::create_directories(Elsewhere());
        fs::create_directories(Temp());
        // A session has its own runtime folder; without one Qt would make one in TMPDIR.
        const std::string runtime = dir_.path + "/runtime";
        fs::create_directories(runtime);
        fs::permissions(runtime, fs::perms::owner_all);
        // The launcher's name is looked up on the PATH, as the menu does.
        std::string path = root + "/usr/bin:/usr/local/bin:/usr/bin:/bin";
        if (gnugoOnPath) path += ":/usr/games";
        ScopedEnv paths("PATH", path), temp("TMPDIR", Temp()), state("XDG_STATE_HOME", dir_.path + "/state"),
            session("XDG_RUNTIME_DIR", runtime);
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

    // True once `count` empty boards are on the screen.
    bool AwaitBoards(size_t count) {
        std::vector<QPoint> found;
        WaitUntil([&] { return (found = screen_.FindBoards()).size() >= count || !launcher_->Running(); }, Ms(30000));
        if (found.size() != count) return false;
        corner_ = found.back();
        return true;
    }

    // The program's processes: the launcher itself once it has become the program, or below it.
    std::vector<pid_t> Boards() const {
        std::vector<pid_t> boards;
        auto add = [&](pid_t pid) {
            std::error_code error;
            if (fs::read_symlink("/proc/" + std::to_string(pid) + "/exe", error) == program_) boards.push_back(pid);
        };
        add(launcher_->Pid());
        for (const auto& [name, pid] : Descendants(launcher_->Pid())) add(pid);
        return boards;
    }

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
                ASSERT_TRUE(PlayMove(game, none, kept[i].x, kept[i].y, kept[i].colour));
                ++game.MovesPlayed;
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
    QPoint corner_;
};

// How a run ends; each must take the cable, bridge, engine and GNU Go down and remove the folder.
enum class End { Exit, SessionGone, TermToLauncher };

struct LaunchCase {
    const char* name;
    const char* action;              // the menu entry's ("") or one of its actions' command line, or
    std::vector<std::string> argv;   // this command line
    bool gnugoOnPath;
    size_t boards;
    std::vector<const char*> helpers;  // processes beside the boards once the game has begun
    const char* said;
    int32_t stones;
    End end;
};

void PrintTo(const LaunchCase& c, std::ostream* os) { *os << c.name; }

class Launched : public Package, public ::testing::WithParamInterface<LaunchCase> {};

TEST_P(Launched, PlaysAndLeavesNothingBehind) {
    const LaunchCase& c = GetParam();
    ASSERT_TRUE(Have("xdotool")) << "xdotool is installed by scripts/deps.sh";
    ASSERT_FALSE(qgetenv("DISPLAY").isEmpty()) << "run under xvfb-run";
    ASSERT_TRUE(NoStrays(10000ms)) << "processes of an earlier test are still about";
    const std::vector<std::string> argv =
        c.argv.empty() ? DesktopExec(Usr("share/applications/qxjboard.desktop"), c.action) : c.argv;
    ASSERT_FALSE(argv.empty()) << "no Exec line for the action " << c.action;

    Launch run(root_, argv, c.gnugoOnPath);
    ASSERT_TRUE(run.TilesLoaded());
    ASSERT_TRUE(run.AwaitBoards(c.boards)) << run.Said();
    EXPECT_EQ(run.Boards().size(), c.boards);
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
        LaunchCase{"MenuEntryWithGnuGo", "", {}, true, 1, {"socat", "gnugo"}, "joined to GNU Go (level 10)", 3, End::Exit},
        LaunchCase{"EngineThroughThePackagedBridge", "", {"qxjboard", "--engine", "gnugo --mode gtp --level 1"}, true, 1,
                   {"socat", "gtp2gmp", "gnugo"}, "joined to the GTP engine", 2, End::SessionGone},
        LaunchCase{"PairAction", "pair", {}, true, 2, {"socat", "sleep"}, "two boards", 0, End::TermToLauncher},
        LaunchCase{"MenuEntryWithoutGnuGo", "", {}, false, 1, {}, "the board starts on the serial ports", 0, End::TermToLauncher}),
    [](const ::testing::TestParamInfo<LaunchCase>& info) { return info.param.name; });

// The serial ports action: the board alone on the ports as the environment names them, playing a far
// end on a pty by clicks; the kept record is the game played.
TEST_F(Package, OnTheSerialPortsTheBoardPlaysAFarEndByClicks) {
    ASSERT_TRUE(Have("xdotool")) << "xdotool is installed by scripts/deps.sh";
    Ports ports;
    FarEnd end({.seed = 2, .passFrom = 6});
    ports.Plug(end);
    end.NewGame(White);  // the board plays Black and waits for the far end at Start
    Launch run(root_, DesktopExec(Usr("share/applications/qxjboard.desktop"), "serial"), true);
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

}  // namespace

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
