// The game ends in the moment the Save command's dialog is answered: the answer is given, but the
// dialog has not returned it yet when the timer's tick ends the game and asks for the end's save.
// The name the user typed must be the file written, and an earlier save must stay as it was.
#include <QTemporaryDir>

#include "window_rig.h"

namespace {

using namespace qxj;
using namespace qxj::robust;

TEST(SaveAnswered, GameEndingBeforeTheDialogReturnsKeepsTheTypedName) {
    const struct {
        const char* answer;
        bool save;
    } cases[] = {{"save", true}, {"cancel", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.answer);
        Cable cable;
        FarEnd end({.passFrom = 0});  // passes whenever it is to move
        cable.Plug(end);
        QTemporaryDir dir;
        const QString first = dir.filePath(QStringLiteral("first.sgf")), second = dir.filePath(QStringLiteral("second.sgf"));
        Window w;
        FollowingLink link(*w.form, &end);
        Watchdog watchdog(std::chrono::seconds(40));

        // The dialog and the boxes have a timer each: a box opens while the dialog's answer runs.
        std::function<void(QFileDialog*)> answer;
        QTimer dialogHand;
        QObject::connect(&dialogHand, &QTimer::timeout, [&] {
            auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            if (!dialog || !answer) return;
            auto* edit = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
            edit->setFocus(Qt::MouseFocusReason);
            if (edit->hasFocus()) std::exchange(answer, nullptr)(dialog);
        });
        dialogHand.start(10);
        QStringList boxes;
        QTimer boxHand;
        QObject::connect(&boxHand, &QTimer::timeout, [&] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                boxes << box->text();
                box->button(QMessageBox::Ok)->click();
            }
        });
        boxHand.start(10);

        answer = [&](QFileDialog* dialog) {
            dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->setText(first);
            static_cast<QDialog*>(dialog)->accept();
        };
        w.ChooseItem(w->SaveS1);
        const QByteArray firstBytes = ReadFile(first);
        ASSERT_FALSE(firstBytes.isEmpty());

        end.Hold(true);
        w.Click(w.Centre(w->StartBtn));
        ASSERT_EQ(w->Game().GameState, MyTurn);
        w.Click(w.Centre(w->PassBtn));
        ASSERT_EQ(w->Game().GameState, OpponentTurn);

        answer = [&](QFileDialog* dialog) {
            dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->setText(second);
            if (c.save) static_cast<QDialog*>(dialog)->accept();
            else dialog->reject();
            // The far end's pass comes in and a tick ends the game before this dialog returns.
            end.Hold(false);
            EXPECT_TRUE(QTest::qWaitFor([&] { return !w->Timer1->isActive(); }, 10000));
        };
        w.ChooseItem(w->SaveS1);

        EXPECT_EQ(boxes, QStringList{QStringLiteral("2 Passes!! Game Over!!")});
        EXPECT_EQ(ReadFile(first), firstBytes) << "the earlier save was overwritten";
        if (c.save) {
            EXPECT_EQ(SgfFileMoves(second), (std::vector<PlayedMove>{{0, 0, Black}, {0, 0, White}}));
        } else {
            EXPECT_FALSE(QFile::exists(second));
        }
    }
}

}  // namespace
