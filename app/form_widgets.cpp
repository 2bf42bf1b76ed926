/*
 * Paints the status bar's panels and repaints one when its text changes, both through PanelRect,
 * and turns a left press and release on a picture into a signal.
 */
#include "form_widgets.h"

#include <QMouseEvent>
#include <QPainter>
#include <qdrawutil.h>

#include <algorithm>

PanelStatusBar::PanelStatusBar(QWidget* parent, std::vector<int> widths, const QStringList& texts)
    : QStatusBar(parent), widths_(std::move(widths)), texts_(texts) {}

void PanelStatusBar::SetPanelText(int index, const QString& text) {
    if (index < 0 || index >= texts_.size()) return;
    texts_[index] = text;
    update(PanelRect(index));
}

QRect PanelStatusBar::PanelRect(int index) const {
    int left = 0;
    for (int i = 0; i < index; ++i) left += widths_[i];
    // With widths 100 and 50, a bar 632 wide gives the last panel 532; a bar 120 wide leaves it
    // 50, cut off at the edge.
    const bool last = index + 1 == static_cast<int>(widths_.size());
    return QRect(left, 0, last ? std::max(width() - left, widths_[index]) : widths_[index], height());
}

void PanelStatusBar::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    // Needs a text for every width, as the same index reads both lists.
    for (int i = 0; i < static_cast<int>(widths_.size()); ++i) {
        const QRect place = PanelRect(i).adjusted(0, 0, -2, 0);  // a gap between panels
        qDrawShadePanel(&painter, place, palette(), true, 1);
        painter.setPen(palette().color(QPalette::WindowText));
        painter.drawText(place.adjusted(3, 0, -2, 0), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                         texts_[i]);
    }
}

// Left unaccepted, the press would go to the parent, and the release with it.
void ClickableImage::mousePressEvent(QMouseEvent* event) { event->accept(); }

void ClickableImage::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) emit clicked();
}
