// A person at the window who answers every message box and the save dialog, from timers, as the
// window system delivers them: boxes with OK, the dialog with the next name (clicking into the name
// field first), or at random with a chosen folder. Boxes and the dialog have a timer each, so that a
// box opening while the dialog's answer runs is answered too.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

#include <chrono>
#include <deque>
#include <functional>
#include <random>
#include <utility>
#include <vector>

#include "game.h"
#include "moves.h"

namespace qxj::test {

// The name field of an open save dialog once it has the keyboard focus, as after a person's click
// into it; null while the dialog is not yet the active window (it is asked to become so).
inline QLineEdit* FocusedNameField(QFileDialog& dialog) {
    auto* edit = dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    if (!dialog.isActiveWindow()) {
        dialog.activateWindow();
        return nullptr;
    }
    edit->setFocus(Qt::MouseFocusReason);
    return edit->hasFocus() ? edit : nullptr;
}

// Types `name` over whatever the field offers and saves, as the Save button does.
inline void SaveAs(QFileDialog& dialog, QLineEdit& field, const QString& name) {
    field.setText(name);
    static_cast<QDialog&>(dialog).accept();
}

struct AnswererOptions {
    uint32_t seed = 1;
    int maxWaitMs = 0;        // each box and dialog waits a random 0..maxWaitMs first
    double cancelRate = 0.0;  // of save dialogs answered at random
    double failRate = 0.0;    // of those: a folder that does not exist
    // With a folder: every dialog is answered at random, a file in it, a cancel or a failure.
    QString saveDir;
    const GameData* game = nullptr;  // whose record each random save is expected to hold
};

class Answerer {
public:
    using Options = AnswererOptions;
    struct Box {
        QString title, text;
        QMessageBox::Icon icon;
        QString informative;  // the smaller text beneath, "" when none
    };
    struct Saved {
        QString path;
        std::vector<Move> atAccept;  // the record when the dialog was answered
    };

    explicit Answerer(Options options = {}) : options_(std::move(options)), rng_(options_.seed) {
        QObject::connect(&boxTimer_, &QTimer::timeout, [this] { LookForBox(); });
        QObject::connect(&dialogTimer_, &QTimer::timeout, [this] { LookForDialog(); });
        boxTimer_.start(10);
        dialogTimer_.start(10);
    }

    bool strict = false;    // any other modal window fails the test; menus left open are closed
    bool hold = false;      // leaves the boxes to the test
    bool leaveDialogs = false;  // leaves the save dialog to the test
    bool yes = false;       // a Yes/No question is answered Yes, else No
    std::vector<Box> seen;  // every message box, in order
    QStringList Texts() const {
        QStringList texts;
        for (const Box& b : seen) texts << b.text;
        return texts;
    }

    // Each showing of the dialog takes the next name; an empty one, or none left, cancels.
    std::deque<QString> names;
    // When set, answers the next showing instead (once).
    std::function<void(QFileDialog&, QLineEdit&)> answerOnce;
    std::function<void()> whileOpen;                   // runs once with the dialog open, before its answer
    std::function<void(QWidget* modal)> whileWaiting;  // runs on each tick of a random wait
    QStringList fieldAtOpen;  // what the name field offered at each showing, as a whole path
    int dialogsAnswered = 0;
    std::vector<Saved> saved;  // random answers: every file the dialog was told to write
    int cancels = 0, failures = 0, popupsClosed = 0;

private:
    // A random wait before each new modal window is answered; true while it lasts.
    struct Pending {
        QWidget* open = nullptr;
        std::chrono::steady_clock::time_point answerAt;
    };
    bool Waiting(Pending& pending, QWidget* modal) {
        if (modal != pending.open) {
            pending.open = modal;
            pending.answerAt = std::chrono::steady_clock::now() +
                               std::chrono::milliseconds(std::uniform_int_distribution<int>(0, options_.maxWaitMs)(rng_));
        }
        if (std::chrono::steady_clock::now() >= pending.answerAt) return false;
        if (whileWaiting) whileWaiting(modal);
        return true;
    }

    void LookForBox() {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal) {
            box_.open = nullptr;
            ClosePopups();
            return;
        }
        auto* box = qobject_cast<QMessageBox*>(modal);
        if (hold) return;
        if (!box) {
            if (strict && !qobject_cast<QFileDialog*>(modal)) {
                ADD_FAILURE() << "an unexpected modal window: " << modal->metaObject()->className();
                modal->close();
            }
            return;
        }
        if (Waiting(box_, modal)) return;
        seen.push_back({box->windowTitle(), box->text(), box->icon(), box->informativeText()});
        if (QAbstractButton* ok = box->button(QMessageBox::Ok)) ok->click();
        else if (QAbstractButton* answer = box->button(yes ? QMessageBox::Yes : QMessageBox::No)) answer->click();
        else box->reject();
    }

    // Menus that stay open are closed after half a second, as a person would.
    void ClosePopups() {
        if (!strict) return;
        if (!QApplication::activePopupWidget()) {
            popupTicks_ = 0;
        } else if (++popupTicks_ > 50) {
            QApplication::activePopupWidget()->close();
            ++popupsClosed;
        }
    }

    void LookForDialog() {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (!dialog || leaveDialogs) {
            dialog_.open = nullptr;
            return;
        }
        if (Waiting(dialog_, dialog)) return;
        QLineEdit* field = FocusedNameField(*dialog);
        if (!field) return;
        ++dialogsAnswered;
        fieldAtOpen << (field->text().isEmpty() ? QString() : dialog->directory().absoluteFilePath(field->text()));
        if (whileOpen) std::exchange(whileOpen, nullptr)();
        if (answerOnce) return std::exchange(answerOnce, nullptr)(*dialog, *field);
        if (!options_.saveDir.isEmpty()) return AnswerAtRandom(*dialog, *field);
        const QString name = names.empty() ? QString() : names.front();
        if (!names.empty()) names.pop_front();
        if (name.isEmpty()) dialog->reject();
        else SaveAs(*dialog, *field, name);
    }

    void AnswerAtRandom(QFileDialog& dialog, QLineEdit& field) {
        const double roll = std::uniform_real_distribution<double>(0.0, 1.0)(rng_);
        if (roll < options_.cancelRate) {
            ++cancels;
            dialog.reject();
            return;
        }
        QString path = QStringLiteral("%1/game-%2.sgf").arg(options_.saveDir).arg(saved.size() + failures);
        if (roll < options_.cancelRate + options_.failRate) {
            ++failures;
            path = QStringLiteral("/nonexistent-qxj-folder/game.sgf");
        } else {
            saved.push_back({path, options_.game ? RecordMoves(*options_.game) : std::vector<Move>{}});
        }
        SaveAs(dialog, field, path);
    }

    Options options_;
    std::mt19937 rng_;
    QTimer boxTimer_, dialogTimer_;
    Pending box_, dialog_;
    int popupTicks_ = 0;
};

}  // namespace qxj::test
