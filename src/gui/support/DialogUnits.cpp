// SPDX-License-Identifier: GPL-3.0-or-later
// Dialog-unit geometry from the dialog font.
#include "support/DialogUnits.h"

#include <QFontMetrics>
#include <QString>
#include <QStringList>
#include <QWidget>

namespace vlk {

DialogUnits::DialogUnits(const QFont& font) {
    const QFontMetrics metrics(font);
    // The average width is measured over the 52 Latin letters and rounded, as the system this
    // layout was made for measures it; CJK captions are twice as wide and the layouts allow for it.
    const int letters = metrics.horizontalAdvance(
        QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
    baseWidth_ = qMax(1, (letters / 26 + 1) / 2);
    baseHeight_ = qMax(1, metrics.height());
}

QFont DialogUnits::DialogFont() {
    QFont font;
    font.setFamilies({QStringLiteral("SimSun"), QStringLiteral("Noto Sans CJK SC"),
                      QStringLiteral("WenQuanYi Zen Hei")});
    font.setPointSize(9);
    return font;
}

void DialogUnits::SetClientSize(QWidget* widget, int width, int height) const {
    widget->setFixedSize(Size(width, height));
}

void DialogUnits::FitRow(const std::vector<QWidget*>& row, int rightLimit, int gap) {
    int previousRight = -1;
    for (QWidget* widget : row) {
        QRect r = widget->geometry();
        if (previousRight >= 0) r.moveLeft(qMax(r.left(), previousRight + gap));
        r.setWidth(qMax(r.width(), widget->sizeHint().width()));
        if (r.right() >= rightLimit) r.setRight(rightLimit - 1);
        widget->setGeometry(r);
        previousRight = r.right() + 1;
    }
}

void DialogUnits::PlaceWidget(QWidget* widget, int id, int x, int y, int width, int height) const {
    if (id != 0) widget->setObjectName(QString::number(id));
    widget->setGeometry(Rect(x, y, width, height));
}

}  // namespace vlk
