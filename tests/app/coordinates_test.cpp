// View > Coordinates on the real window, the settings file that remembers it, and the tips of the
// position read-outs.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QMessageBox>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "preferences.h"
#include "private_folders.h"
#include "window.h"

namespace {

using namespace qxj;
using namespace qxj::test;

// Each test its own config folder, so that one test's choice never reaches another's window.
class Coordinates : public ::testing::Test {
protected:
    void SetUp() override {
        config_ = CaseTemp() + "/config-" + ::testing::UnitTest::GetInstance()->current_test_info()->name();
        RemoveTree(config_);
        std::filesystem::create_directories(config_);
        setenv("XDG_CONFIG_HOME", config_.c_str(), 1);
    }
    std::string SettingsFile() const { return config_ + "/qxjboard/qxjboard.conf"; }
    std::string config_;
};

const QRgb Blue = qRgb(0, 0, 255);

// The label cells of the margin that no control covers: the left and right columns and the bottom row.
struct Cell {
    int32_t x, y;
};
std::vector<Cell> LabelCells() {
    std::vector<Cell> cells;
    for (int32_t v = 1; v <= BoardSize; ++v) cells.insert(cells.end(), {{0, v}, {BoardSize + 1, v}, {v, BoardSize + 1}});
    return cells;
}

int WhitePixels(const QImage& surface, Cell c) {
    int white = 0;
    for (int dx = 0; dx < TileSize; ++dx)
        for (int dy = 0; dy < TileSize; ++dy)
            white += surface.pixel(TileLeft(c.x) + dx, TileTop(c.y) + dy) != Blue;
    return white;
}

QImage SurfaceImage(const Window& w) { return w->Surface()->grab().toImage().convertToFormat(QImage::Format_RGB32); }

bool NoBox() { return !QApplication::activeModalWidget(); }

TEST_F(Coordinates, OffByDefaultTheMarginIsTheWindowsBlue) {
    Window w;
    ASSERT_FALSE(w->EndRequested());
    EXPECT_FALSE(w->Coordinates1->isChecked());
    const QImage shown = SurfaceImage(w);
    for (const Cell c : LabelCells()) EXPECT_EQ(WhitePixels(shown, c), 0) << c.x << "," << c.y;
    EXPECT_EQ(w.PictureMismatch(), "");
    EXPECT_FALSE(QFile::exists(QString::fromStdString(SettingsFile()))) << "nothing chosen, nothing written";
}

TEST_F(Coordinates, OnTheLabelsStandInTheMarginAndTheTilesStayAsTheyWere) {
    Window w;
    ASSERT_FALSE(w->EndRequested());
    const QImage before = SurfaceImage(w);
    w.ChooseItem(w->Coordinates1);
    ASSERT_TRUE(QTest::qWaitFor([&] { return w->Coordinates1->isChecked(); }, 5000));
    QImage shown;
    ASSERT_TRUE(QTest::qWaitFor([&] { shown = SurfaceImage(w); return WhitePixels(shown, {0, 1}) > 0; }, 5000));
    for (const Cell c : LabelCells()) {
        const int white = WhitePixels(shown, c);
        EXPECT_GT(white, 4) << "no label at " << c.x << "," << c.y;
        EXPECT_LT(white, TileSize * TileSize / 2) << "a blot, not a label, at " << c.x << "," << c.y;
    }
    const QRect board(BoardLeft, BoardTop, BoardPixels, BoardPixels);
    EXPECT_EQ(shown.copy(board), before.copy(board)) << "a label reached a tile";
    EXPECT_EQ(w.PictureMismatch(), "");
    // Centred on the line: the pixels of "10" (row 10) lie as much above the line's row as below.
    int above = 0, below = 0;
    const int line = TileTop(10) + TileSize / 2;
    for (int dx = 0; dx < TileSize; ++dx)
        for (int dy = 0; dy < TileSize; ++dy)
            if (shown.pixel(TileLeft(0) + dx, TileTop(10) + dy) != Blue) (TileTop(10) + dy < line ? above : below) += 1;
    EXPECT_LE(std::abs(above - below), (above + below) / 3) << above << " above, " << below << " below";
    // Off again: the window as it was.
    w.ChooseItem(w->Coordinates1);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !w->Coordinates1->isChecked(); }, 5000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return SurfaceImage(w) == before; }, 5000));
}

TEST_F(Coordinates, TheChoiceOutlivesTheWindowAndOnlyItIsKept) {
    {
        Window w;
        w.ChooseItem(w->Coordinates1);
        ASSERT_TRUE(QTest::qWaitFor([&] { return w->Coordinates1->isChecked(); }, 5000));
        w.ChooseColour(White);
    }
    std::ifstream in(SettingsFile());
    const std::string text((std::istreambuf_iterator<char>(in)), {});
    EXPECT_NE(text.find("Coordinates=true"), std::string::npos) << text;
    EXPECT_EQ(text.find("olor"), std::string::npos) << "the colour is never kept: " << text;
    EXPECT_EQ(text.find("ort"), std::string::npos) << "the port is never kept: " << text;
    {
        Window w;
        EXPECT_TRUE(w->Coordinates1->isChecked());
        EXPECT_EQ(w.game().MyColor, Black);
        QImage shown;
        EXPECT_TRUE(QTest::qWaitFor([&] { shown = SurfaceImage(w); return WhitePixels(shown, {5, BoardSize + 1}) > 4; }, 5000));
        w.ChooseItem(w->Coordinates1);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !w->Coordinates1->isChecked(); }, 5000));
    }
    Window w;
    EXPECT_FALSE(w->Coordinates1->isChecked());
}

// A file that is not settings, or a folder where the file should be, or a file where the folder
// should be (which no one, root included, can write below): the defaults, no box, and what stands
// in the way as it was.
TEST_F(Coordinates, ABrokenOrUnwritableFileGivesTheDefaultsWithoutABox) {
    struct Case {
        const char* what;
        std::function<void(const std::string& config)> make;
        bool rewritten;  // a file of ours that says nothing sound is written afresh
    };
    const Case cases[] = {
        {"binary garbage", [](const std::string& c) {
             std::filesystem::create_directories(c + "/qxjboard");
             std::ofstream(c + "/qxjboard/qxjboard.conf") << std::string("\0\xff[View\nCoordinates=\x01\x02", 20);
         }, true},
        {"a folder in the file's place", [](const std::string& c) {
             std::filesystem::create_directories(c + "/qxjboard/qxjboard.conf");
         }, false},
        {"a file in the folder's place", [](const std::string& c) { std::ofstream(c + "/qxjboard") << "x"; }, false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        RemoveTree(config_);
        std::filesystem::create_directories(config_);
        k.make(config_);
        const auto stamp = [&] {
            std::error_code e;
            const auto p = std::filesystem::exists(SettingsFile(), e) ? SettingsFile() : config_ + "/qxjboard";
            return std::filesystem::is_regular_file(p, e) ? std::filesystem::file_size(p, e) : 0;
        };
        const auto size = stamp();
        Window w;
        ASSERT_FALSE(w->EndRequested());
        EXPECT_FALSE(w->Coordinates1->isChecked());
        EXPECT_TRUE(NoBox());
        w.ChooseItem(w->Coordinates1);
        ASSERT_TRUE(QTest::qWaitFor([&] { return w->Coordinates1->isChecked(); }, 5000));
        QTest::qWait(50);  // a box would be up by now
        EXPECT_TRUE(NoBox());
        if (k.rewritten) EXPECT_TRUE(Preferences::Load().coordinates);
        else EXPECT_EQ(stamp(), size);
    }
}

TEST(PositionTip, GivesThePointInLettersAndDigits) {
    const std::pair<const char*, const char*> cases[] = {
        {"X,Y=16,4", "Q16"}, {"X,Y=1,1", "A19"}, {"X,Y=19,19", "T1"}, {"X,Y=9,10", "J10"}, {"X,Y=8,10", "H10"},
        {"PASS", "pass"},   {"X,Y=", ""},         {"X,Y=20,3", ""},    {"Turn", ""},
    };
    for (const auto& [readout, tip] : cases) EXPECT_EQ(PositionTip(readout), tip) << readout;
}

// The turn cycle sets the read-out after each move; its text stays, its tip names the point.
TEST_F(Coordinates, TheReadoutsTipNamesThePointItsTextStays) {
    Window w;
    ASSERT_FALSE(w->EndRequested());
    w->SetReadout(Readout::BlackPosition, "X,Y=16,4");
    w->SetReadout(Readout::WhitePosition, "PASS");
    EXPECT_EQ(w->BlackPosition->text(), QStringLiteral("X,Y=16,4"));
    EXPECT_EQ(w->BlackPosition->toolTip(), QStringLiteral("Q16"));
    EXPECT_EQ(w->WhitePosition->text(), QStringLiteral("PASS"));
    EXPECT_EQ(w->WhitePosition->toolTip(), QStringLiteral("pass"));
    w.Reset();
    EXPECT_EQ(w->BlackPosition->toolTip(), QString());
}

}  // namespace
