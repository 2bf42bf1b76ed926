// The two small widgets of the form that Qt has no exact match for.
#pragma once

#include <QLabel>
#include <QStatusBar>
#include <QStringList>

#include <vector>

// A small picture that acts on a click (press and release inside it with the left button).
class ClickableImage final : public QLabel {
    Q_OBJECT
public:
    using QLabel::QLabel;
signals:
    void clicked();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
};

// The status bar with its panels side by side, each a sunken field of its own width; the last one
// reaches to the right end. The panels are painted by the bar itself so that their text has the
// bar's full height.
class PanelStatusBar final : public QStatusBar {
    Q_OBJECT
public:
    PanelStatusBar(QWidget* parent, std::vector<int> widths, const QStringList& texts);
    QString PanelText(int index) const { return texts_.value(index); }
    void SetPanelText(int index, const QString& text);
    QRect PanelRect(int index) const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::vector<int> widths_;
    QStringList texts_;
};
