// The window over a stand-in library whose far end goes while the opponent is to move. With the
// optional farend: one box gives the reason, both clocks stop, the kept copy and a Save hold the
// game. With only the five entry points: nothing shows and the game waits as it always has.
#include <dlfcn.h>

#include <QFile>
#include <QTemporaryDir>

#include <filesystem>

#include "answerer.h"
#include "window.h"

namespace {

using namespace qxj;
using namespace qxj::test;

const QString kStandIns = QStringLiteral(STANDIN_ROOT);

// The stand-in's far end goes, as a line's does when the engine behind it dies.
void FarEndGoes(const Window& w, const char* cause, const char* words) {
    using Goes = void (*)(const char*, const char*);
    const auto goes = reinterpret_cast<Goes>(dlsym(w->Link().handle, "standin_far_end_gone"));
    ASSERT_NE(goes, nullptr);
    goes(cause, words);
}

QByteArray Contents(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Black's stone at 4,4, then White's clock runs until it has shown a second.
void PlayOneStoneAndWait(const Window& w) {
    w.Start();
    ASSERT_EQ(w.game().GameState, MyTurn);
    w.ClickPoint(4, 4);
    ASSERT_EQ(w.game().GameState, OpponentTurn);
    const QString zero = w->WhiteTime->text();
    ASSERT_TRUE(QTest::qWaitFor([&] { return w->WhiteTime->text() != zero; }, 20000)) << "White's clock never ran";
}

TEST(FarEndGoneWindow, OneBoxStoppedClocksAndTheGameStillSaves) {
    Answerer boxes;
    Window w(RunDir, kStandIns + "/six");
    ASSERT_FALSE(w->EndRequested());
    ASSERT_TRUE(boxes.seen.empty());
    ASSERT_NE(w->Link().table.farend, nullptr);
    PlayOneStoneAndWait(w);

    FarEndGoes(w, "the line hung up", "gtp2gmp: the engine crashed (signal 9, Killed)");
    ASSERT_TRUE(QTest::qWaitFor([&] { return !boxes.seen.empty(); }, 20000)) << "no box";
    EXPECT_EQ(boxes.seen[0].title, "QXJBOARD");
    EXPECT_EQ(boxes.seen[0].text,
              "The opponent is gone: the line hung up.\ngtp2gmp: the engine crashed (signal 9, Killed)");
    EXPECT_EQ(w->StatusBar1->PanelText(1), "Opponent gone");
    EXPECT_FALSE(w->Timer1->isActive());
    EXPECT_EQ(w.game().GameState, OpponentTurn);

    // Both clocks stay as they were, and no second box comes.
    const QString black = w->BlackTime->text(), white = w->WhiteTime->text();
    QTest::qWait(1500);
    EXPECT_EQ(w->BlackTime->text(), black);
    EXPECT_EQ(w->WhiteTime->text(), white);
    EXPECT_EQ(boxes.seen.size(), 1u);

    // The kept copy was written at the end, and Save writes the same game.
    const std::filesystem::path kept = w->KeptRecord().File();
    ASSERT_FALSE(kept.empty());
    const QByteArray keptText = Contents(QString::fromStdString(kept.string()));
    EXPECT_TRUE(keptText.contains(";B[dd]")) << keptText.toStdString();
    QTemporaryDir out;
    const QString saved = out.filePath(QStringLiteral("gone.sgf"));
    boxes.names = {saved};
    w->SaveS1->trigger();
    EXPECT_EQ(boxes.dialogsAnswered, 1);
    EXPECT_EQ(Contents(saved), keptText);
    EXPECT_EQ(w.game().MovesPlayed, 1);
    EXPECT_TRUE(Consistent(*w.form));
}

TEST(FarEndGoneWindow, FiveEntryPointsOnlyNothingShowsAndTheClockRunsOn) {
    Answerer boxes;
    Window w(RunDir, kStandIns + "/five");
    ASSERT_FALSE(w->EndRequested());
    EXPECT_TRUE(boxes.seen.empty()) << "a box about the missing sixth entry point";
    EXPECT_EQ(w->Link().table.farend, nullptr);
    PlayOneStoneAndWait(w);

    FarEndGoes(w, "the line hung up", "");
    const QString white = w->WhiteTime->text();
    EXPECT_TRUE(QTest::qWaitFor([&] { return w->WhiteTime->text() != white; }, 20000)) << "White's clock stopped";
    QTest::qWait(1500);
    EXPECT_TRUE(boxes.seen.empty());
    EXPECT_TRUE(w->Timer1->isActive());
    EXPECT_EQ(w->StatusBar1->PanelText(1), "Waiting...");
    EXPECT_EQ(w.game().GameState, OpponentTurn);
}

}  // namespace

namespace {

// A library with the five entry points cannot take moves back: the item is greyed out, and neither
// the key nor the handler changes the game.
TEST(TakeBackWindow, FiveEntryPointsOnlyTheItemIsGreyedOut) {
    Answerer boxes;
    Window w(RunDir, kStandIns + "/five");
    ASSERT_FALSE(w->EndRequested());
    EXPECT_FALSE(w->TakeBack1->isEnabled());
    PlayOneStoneAndWait(w);
    const int32_t moves = w.game().MovesPlayed;
    QTest::keyClick(w.form.get(), Qt::Key_Z, Qt::ControlModifier);
    w->TakeBack1Click();
    QTest::qWait(300);
    EXPECT_EQ(w.game().MovesPlayed, moves);
    EXPECT_TRUE(boxes.seen.empty());
    EXPECT_TRUE(Consistent(*w.form));
}

}  // namespace
