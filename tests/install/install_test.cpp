// The board as a user gets it: installed into a prefix and started by its launcher from another
// folder on a real X server (Xvfb), it shows every tile of the board and plays a short game by
// real mouse clicks against the far end on a pty; and the Debian package holds the same files,
// declares what it needs and passes lintian. Run under xvfb-run with the xcb platform.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QGuiApplication>
#include <QImage>
#include <QScreen>

#include <array>
#include <cstdio>
#include <memory>
#include <optional>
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

// What a command printed on its standard output, and whether it ended with 0.
std::pair<bool, std::string> Shell(const std::string& command) {
    std::string output;
    FILE* pipe = popen((command + " 2>&1").c_str(), "r");
    if (!pipe) return {false, ""};
    char buffer[4096];
    while (size_t n = fread(buffer, 1, sizeof buffer, pipe)) output.append(buffer, n);
    return {pclose(pipe) == 0, output};
}

bool Have(const char* tool) { return Shell(std::string("command -v ") + tool).first; }

// Everything a user's prefix holds, and the launcher's and the program's rights.
const std::vector<std::string> InstalledFiles = [] {
    std::vector<std::string> files = {"bin/qxjboard", "lib/qxjboard/qxjboard", "lib/qxjboard/qxjcom.dll",
                                      "share/applications/qxjboard.desktop", "share/icons/hicolor/64x64/apps/qxjboard.png",
                                      "share/man/man6/qxjboard.6.gz", "share/doc/qxjboard/copyright",
                                      "share/doc/qxjboard/changelog.gz"};
    for (const char* tile : TileFiles) files.push_back(std::string("share/qxjboard/") + tile);
    return files;
}();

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

    // The screen's pixel of the board's top-left tile, once the empty board is on the screen.
    std::optional<QPoint> FindBoard() {
        const QImage shot = Grab();
        const QImage& corner = tiles_[static_cast<int>(Tile::LTop)];
        for (int y = 0; y + BoardPixels <= shot.height(); ++y)
            for (int x = 0; x + BoardPixels <= shot.width(); ++x)
                if (shot.pixel(x, y) == corner.pixel(0, 0) && shot.copy(x, y, TileSize, TileSize) == corner)
                    return QPoint(x, y);
        return std::nullopt;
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

TEST(Install, FromAnotherFolderTheBoardShowsEveryTileAndPlays) {
    ASSERT_TRUE(Have("xdotool")) << "xdotool is installed by scripts/deps.sh";
    ASSERT_FALSE(qgetenv("DISPLAY").isEmpty()) << "run under xvfb-run";
    TempDir dir;
    const std::string prefix = dir.path + "/prefix", elsewhere = dir.path + "/elsewhere", state = dir.path + "/state";
    fs::create_directories(elsewhere);
    const auto [installed, log] = Shell("cmake --install '" + BuildDir + "' --prefix '" + prefix + "'");
    ASSERT_TRUE(installed) << log;
    for (const std::string& file : InstalledFiles) EXPECT_TRUE(fs::is_regular_file(prefix + "/" + file)) << file;
    EXPECT_EQ(access((prefix + "/bin/qxjboard").c_str(), X_OK), 0);
    EXPECT_EQ(QImage(QString::fromStdString(prefix + "/share/icons/hicolor/64x64/apps/qxjboard.png")).size(), QSize(64, 64));
    const auto [valid, complaints] = Shell("desktop-file-validate '" + prefix + "/share/applications/qxjboard.desktop'");
    EXPECT_TRUE(valid && complaints.empty()) << complaints;

    Screen screen(QString::fromStdString(prefix + "/share/qxjboard"));
    ASSERT_TRUE(screen.TilesLoaded());
    Ports ports;
    FarEnd end({.seed = 2, .passFrom = 6});
    ports.Plug(end);
    end.NewGame(White);  // the board plays Black and waits for the far end at Start
    setenv("XDG_STATE_HOME", state.c_str(), 1);
    const std::string previous = fs::current_path();
    fs::current_path(elsewhere);
    Child board({prefix + "/bin/qxjboard"}, -1, dir.path + "/board.err");
    fs::current_path(previous);

    std::optional<QPoint> found;
    WaitUntil([&] { return (found = screen.FindBoard()).has_value() || !board.Running(); }, Ms(20000));
    ASSERT_TRUE(found) << "no board on the screen: " << ReadFile(dir.path + "/board.err");
    const QPoint corner = *found;
    GameData game;
    ResetGame(game);
    EXPECT_EQ(screen.Wrong(corner, game), std::vector<std::string>{}) << "the empty board";

    // The window's surface lies where its board's first tile says.
    const QPoint surface = corner - QPoint(BoardLeft, BoardTop);
    ClickAt(surface + QPoint(96 + 25, 360 + 12));  // Start
    const fs::path kept = state + "/qxjboard";
    auto keptMoves = [&] {
        std::error_code error;
        for (const auto& entry : fs::directory_iterator(kept, error))
            if (entry.path().extension() == ".sgf") return SgfMoves(entry.path().string());
        return std::vector<Move>{};
    };
    NullObserver none;
    const std::pair<int32_t, int32_t> wanted[] = {{4, 4}, {16, 4}, {4, 16}, {16, 16}, {10, 10}, {3, 3}};
    size_t next = 0;
    for (int turn = 0; turn < 3; ++turn) {
        while (game.Board[wanted[next].first][wanted[next].second] != Empty) ++next;
        const auto [x, y] = wanted[next];
        ClickAt(surface + QPoint(TileLeft(x) + 8, TileTop(y) + 8));
        // The far end has the stone and answers; the board shows the answer and keeps it.
        ASSERT_TRUE(WaitUntil([&] { return end.Moves().size() == 2u * (turn + 1); }, Ms(10000)))
            << "the click at " << x << "," << y << " played nothing";
        ASSERT_TRUE(WaitUntil([&] { return keptMoves().size() == 2u * (turn + 1); }, Ms(10000)));
        for (size_t i = 2 * turn; i < 2u * (turn + 1); ++i) {
            const Move m = end.Moves()[i];
            ASSERT_TRUE(PlayMove(game, none, m.x, m.y, m.colour));
            ++game.MovesPlayed;
        }
    }
    EXPECT_EQ(end.Moves()[0], (Move{4, 4, Black}));
    QTest::qWait(300);  // the paint after the tick
    EXPECT_EQ(screen.Wrong(corner, game), std::vector<std::string>{}) << "the board after six moves";

    ClickAt(surface + QPoint(160 + 25, 360 + 12));  // Pass; the far end passes too and the game ends
    ASSERT_TRUE(WaitUntil([&] { return keptMoves().size() == 8u; }, Ms(10000)));
    EXPECT_EQ(keptMoves(), end.Moves());
    EXPECT_EQ(end.Moves().back(), (Move{0, 0, White}));
    board.Signal(SIGTERM);
    EXPECT_TRUE(board.WaitExit(Ms(5000)));
}

TEST(Install, TheDebianPackageHoldsTheFilesDeclaresItsNeedsAndPassesLintian) {
    if (!Have("dpkg-deb") || !Have("cpack")) GTEST_SKIP() << "no dpkg-deb or cpack";
    TempDir dir;
    const auto [built, log] = Shell("cpack -G DEB --config '" + BuildDir + "/CPackConfig.cmake' -B '" + dir.path + "'");
    ASSERT_TRUE(built) << log;
    std::string deb;
    for (const auto& entry : fs::directory_iterator(dir.path))
        if (entry.path().extension() == ".deb") deb = entry.path();
    ASSERT_EQ(fs::path(deb).filename(), "qxjboard_1.1_amd64.deb");

    const auto [listed, contents] = Shell("dpkg-deb --contents '" + deb + "'");
    ASSERT_TRUE(listed) << contents;
    for (const std::string& file : InstalledFiles)
        EXPECT_NE(contents.find(" ./usr/" + file + "\n"), std::string::npos) << file << " is not in the package";
    EXPECT_NE(contents.find("-rwxr-xr-x root/root"), std::string::npos);

    const auto [read, depends] = Shell("dpkg-deb -f '" + deb + "' Depends");
    ASSERT_TRUE(read);
    for (const char* needed : {"libqt6widgets6", "libqt6gui6", "libqt6core6", "libstdc++6", "libfontconfig1",
                               "fonts-ipafont-gothic", "fonts-liberation", "fonts-dejavu-core"})
        EXPECT_NE(depends.find(needed), std::string::npos) << needed << " missing from: " << depends;

    if (!Have("lintian")) GTEST_SKIP() << "no lintian";
    const auto [linted, findings] = Shell("lintian --allow-root '" + deb + "'");
    EXPECT_EQ(findings.find("E: "), std::string::npos) << findings;
    std::printf("lintian: %s\n", findings.empty() ? "nothing to say" : findings.c_str());
}

}  // namespace

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
