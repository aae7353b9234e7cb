// SPDX-License-Identifier: GPL-3.0-or-later
// The logo slot: the logo drawn with black as the transparent colour.
#include "app/CLogoSlot.h"

#include <QImage>
#include <QMouseEvent>
#include <QPainter>

#include "support/ResourceIcons.h"

namespace vlk {
namespace {

constexpr int kLogoId = 138;

// Every pure black pixel becomes transparent, so the menu bar shows through the logo's
// background as it would through a masked bitmap.
QPixmap KeyOutBlack(const QPixmap& source) {
    QImage image = source.toImage().convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < image.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            if ((line[x] & 0x00FFFFFF) == 0) line[x] = 0;
        }
    }
    QPixmap keyed = QPixmap::fromImage(image);
    keyed.setDevicePixelRatio(source.devicePixelRatio());
    return keyed;
}

}  // namespace

CLogoSlot::CLogoSlot(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("32771"));
    logo_ = KeyOutBlack(ResourceIcons::Pixmap(kLogoId, devicePixelRatioF()));
    setFixedSize(ResourceIcons::NaturalSize(kLogoId));
    setCursor(Qt::PointingHandCursor);
    setToolTip(tr("关于"));
}

QSize CLogoSlot::sizeHint() const {
    return ResourceIcons::NaturalSize(kLogoId);
}

void CLogoSlot::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.drawPixmap(0, 0, logo_);
}

void CLogoSlot::mousePressEvent(QMouseEvent* event) {
    // The click opens About and does nothing else: the event goes no further.
    if (event->button() == Qt::LeftButton) {
        event->accept();
        emit clicked();
        return;
    }
    QWidget::mousePressEvent(event);
}

void CLogoSlot::mouseDoubleClickEvent(QMouseEvent* event) {
    event->accept();
}

}  // namespace vlk
