// SPDX-License-Identifier: GPL-3.0-or-later
// Painting of the dialog group box.
#include "support/CGroupBox.h"

#include <QPainter>

namespace vlk {

CGroupBox::CGroupBox(QWidget* parent) : QGroupBox(parent) {}

CGroupBox::CGroupBox(const QString& title, QWidget* parent) : QGroupBox(title, parent) {}

int CGroupBox::FrameTop() const {
    return fontMetrics().height() / 2;
}

void CGroupBox::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const QPalette& pal = palette();
    // Etched: a shadow line with a light line one pixel below and right of it.
    const QRect frame = rect().adjusted(0, FrameTop(), -2, -2);
    p.setPen(pal.color(QPalette::Mid));
    p.drawRect(frame);
    p.setPen(pal.color(QPalette::Light));
    p.drawRect(frame.translated(1, 1));
    if (title().isEmpty()) return;
    const QFontMetrics metrics = fontMetrics();
    const int padding = 2;
    QRect caption(7, 0, metrics.horizontalAdvance(title()) + 2 * padding, metrics.height());
    caption.setRight(qMin(caption.right(), width() - 8));
    p.fillRect(caption, pal.color(QPalette::Window));
    p.setPen(pal.color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::WindowText));
    p.drawText(caption.adjusted(padding, 0, -padding, 0),
               Qt::AlignLeft | Qt::AlignVCenter | Qt::TextShowMnemonic, title());
}

}  // namespace vlk
