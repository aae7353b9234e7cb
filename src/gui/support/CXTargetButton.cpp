// SPDX-License-Identifier: GPL-3.0-or-later
// Drawing and mouse handling of the icon push button.
#include "support/CXTargetButton.h"

#include <QEnterEvent>
#include <QFocusEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOption>
#include <QStyleOptionFocusRect>

#include "support/ResourceIcons.h"

namespace vlk {
namespace {

// The four one-pixel lines of a frame: top and left in one colour, bottom and right in another.
void DrawFrame(QPainter& p, const QRect& r, const QColor& topLeft, const QColor& bottomRight) {
    p.fillRect(r.left(), r.top(), r.width() - 1, 1, topLeft);
    p.fillRect(r.left(), r.top(), 1, r.height() - 1, topLeft);
    p.fillRect(r.left(), r.bottom(), r.width(), 1, bottomRight);
    p.fillRect(r.right(), r.top(), 1, r.height(), bottomRight);
}

void DrawRaisedEdge(QPainter& p, const QRect& r, const QPalette& pal) {
    DrawFrame(p, r, pal.color(QPalette::Midlight), pal.color(QPalette::Shadow));
    DrawFrame(p, r.adjusted(1, 1, -1, -1), pal.color(QPalette::Light), pal.color(QPalette::Dark));
}

void DrawSunkenEdge(QPainter& p, const QRect& r, const QPalette& pal) {
    DrawFrame(p, r, pal.color(QPalette::Dark), pal.color(QPalette::Light));
    DrawFrame(p, r.adjusted(1, 1, -1, -1), pal.color(QPalette::Shadow),
              pal.color(QPalette::Midlight));
}

// Pixels from x0 towards x1 at row y, x1 itself left out (a line segment without its end point).
void HorizontalRun(QPainter& p, int x0, int x1, int y, const QColor& c) {
    const int left = x0 < x1 ? x0 : x1 + 1;
    p.fillRect(left, y, qAbs(x1 - x0), 1, c);
}

void VerticalRun(QPainter& p, int x, int y0, int y1, const QColor& c) {
    const int top = y0 < y1 ? y0 : y1 + 1;
    p.fillRect(x, top, 1, qAbs(y1 - y0), c);
}

constexpr int kTextFlags = Qt::AlignCenter | Qt::TextSingleLine | Qt::TextShowMnemonic;

}  // namespace

CXTargetButton::CXTargetButton(QWidget* parent) : QPushButton(parent) {
    setMouseTracking(true);
    // Every pixel is painted by paintEvent; Qt's backing store already makes that one copy to
    // the screen, so no off-screen bitmap of our own is needed against flicker.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

CXTargetButton::CXTargetButton(const QString& text, QWidget* parent) : CXTargetButton(parent) {
    setText(text);
}

bool CXTargetButton::SetIcon(int iconId, int placement, int pressedIconId, int hoverIconId) {
    const qreal ratio = devicePixelRatioF();
    icon_ = iconPressed_ = iconHover_ = QPixmap();
    iconSize_ = QSize();
    update();
    icon_ = ResourceIcons::Pixmap(iconId, ratio);
    if (icon_.isNull()) return false;
    iconSize_ = ResourceIcons::NaturalSize(iconId);
    iconPlacement_ = (placement == kIconLeft || placement == kIconRight) ? placement : kIconTop;
    iconPressed_ = pressedIconId ? ResourceIcons::Pixmap(pressedIconId, ratio) : QPixmap();
    if (iconPressed_.isNull()) iconPressed_ = icon_;
    iconHover_ = hoverIconId ? ResourceIcons::Pixmap(hoverIconId, ratio) : QPixmap();
    if (iconHover_.isNull()) iconHover_ = icon_;
    updateGeometry();
    return true;
}

void CXTargetButton::SetTextColor(const QColor& color) {
    textColor_ = color;
    update();
}

void CXTargetButton::SetDrawCorners(bool draw) {
    drawCorners_ = draw;
    update();
}

void CXTargetButton::SetDrawBorder(bool draw) {
    drawBorder_ = draw;
    update();
}

QColor CXTargetButton::TextColor() const {
    return textColor_.isValid() ? textColor_ : palette().color(QPalette::ButtonText);
}

QRect CXTargetButton::IconRect() const {
    if (icon_.isNull()) return {};
    // Computed from the current size rather than once, so a button resized after SetIcon keeps
    // its icon in place.
    const int w = width(), h = height();
    const int iw = iconSize_.width(), ih = iconSize_.height();
    switch (iconPlacement_) {
        case kIconLeft:
            return QRect(margin_, qMax(0, h / 2 - ih / 2), iw, ih);
        case kIconRight:
            return QRect(w - iw - margin_, qMax(0, h / 2 - ih / 2), iw, ih);
        default:
            return QRect(qMax(0, w / 2 - iw / 2), qMax(0, h / 2 - ih), iw, ih);
    }
}

QRect CXTargetButton::TextRect() const {
    int left = margin_ + 2, top = 0, right = width() - (margin_ + 2), bottom = height();
    if (!icon_.isNull()) {
        const QRect icon = IconRect();
        if (iconPlacement_ == kIconLeft) {
            left += icon.width();
        } else if (iconPlacement_ == kIconRight) {
            right -= icon.width();
        } else {
            top = icon.bottom() + 1;
            bottom -= margin_ + 1;
        }
    }
    return QRect(QPoint(left, top), QPoint(right - 1, bottom - 1));
}

QSize CXTargetButton::sizeHint() const {
    const QFontMetrics metrics(font());
    const QSize text = metrics.size(Qt::TextSingleLine | Qt::TextShowMnemonic, this->text());
    const int pad = 2 * (margin_ + 2) + 8;
    if (icon_.isNull()) return {text.width() + pad, qMax(text.height(), 16) + 2 * margin_};
    if (iconPlacement_ == kIconTop)
        return {qMax(text.width(), iconSize_.width()) + pad,
                iconSize_.height() + text.height() + 3 * margin_ + 2};
    return {text.width() + iconSize_.width() + pad,
            qMax(text.height(), iconSize_.height()) + 2 * margin_};
}

void CXTargetButton::DrawCorners(QPainter& p, int d, const QColor& c) const {
    if (!drawCorners_) return;
    // Inset a, horizontal arm b, vertical arm c; the far corners move in one more pixel for a
    // push-like button so they match its pressed content.
    const int a = 3, b = 4, v = 3;
    const int r = width() - a - 1 - (pushLike_ ? 1 : 0);
    const int bt = height() - a - 1 - (pushLike_ ? 1 : 0);
    HorizontalRun(p, a + d + b, a + d, a + d, c);
    VerticalRun(p, a + d, a + d, a + d + v + 1, c);
    HorizontalRun(p, d + r - b, d + r, a + d, c);
    VerticalRun(p, d + r, a + d, a + d + v + 1, c);
    HorizontalRun(p, a + d + b, a + d, d + bt, c);
    VerticalRun(p, a + d, d + bt, d + bt - v - 1, c);
    HorizontalRun(p, d + r - b, d + r, d + bt, c);
    VerticalRun(p, d + r, d + bt, d + bt - v - 1, c);
}

void CXTargetButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setFont(font());
    const QPalette& pal = palette();
    const QRect item = rect();
    QRect textRect = TextRect();
    const QRect iconRect = IconRect();

    if (!isEnabled()) {
        p.fillRect(item, pal.color(QPalette::Active, QPalette::Button));
        if (!icon_.isNull()) {
            QStyleOption option;
            option.initFrom(this);
            p.drawPixmap(iconRect.topLeft(),
                         style()->generatedIconPixmap(QIcon::Disabled, icon_, &option));
        }
        if (drawBorder_) DrawRaisedEdge(p, item, pal);
        // Engraved caption: a light copy one pixel down and right under the grey one.
        p.setPen(pal.color(QPalette::Active, QPalette::Light));
        p.drawText(textRect.translated(1, 1), kTextFlags, text());
        p.setPen(pal.color(QPalette::Disabled, QPalette::ButtonText));
        p.drawText(textRect, kTextFlags, text());
        return;
    }

    const bool pressed = isDown() || isChecked();
    bool cornersDrawn = false;
    if (pressed) {
        p.fillRect(item, pal.color(QPalette::Light));
        if (hover_) DrawCorners(p, 0, TextColor());
        if (!iconPressed_.isNull())
            p.drawPixmap(iconRect.topLeft() + (pushLike_ ? QPoint(1, 1) : QPoint()), iconPressed_);
        if (pushLike_) textRect.translate(1, 1);
        if (drawBorder_) DrawSunkenEdge(p, item, pal);
    } else {
        if (hover_) {
            p.fillRect(item, pal.color(QPalette::Light));
            DrawCorners(p, 0, TextColor());
            cornersDrawn = true;
        } else {
            p.fillRect(item, pal.color(QPalette::Button));
        }
        const QPixmap& shown = hover_ ? iconHover_ : icon_;
        if (!shown.isNull()) p.drawPixmap(iconRect.topLeft(), shown);
        if (drawBorder_) {
            if (isDefault()) {
                DrawSunkenEdge(p, item, pal);
                DrawRaisedEdge(p, item.adjusted(1, 1, -1, -1), pal);
            } else {
                DrawFrame(p, item, pal.color(QPalette::Light), pal.color(QPalette::Dark));
            }
        }
    }

    if (hasFocus() && margin_ > 0) {
        if (hover_ || pressed) {
            if (!cornersDrawn) DrawCorners(p, 1, TextColor());
        } else {
            DrawCorners(p, 0, pal.color(QPalette::ToolTipBase));
        }
    }

    // The style's own focus frame around the caption as well: the corners alone are too faint
    // to tell where the keyboard is.
    if (hasFocus()) {
        QStyleOptionFocusRect focus;
        focus.initFrom(this);
        focus.rect = item.adjusted(3, 3, -3, -3);
        focus.backgroundColor = pal.color(QPalette::Button);
        style()->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, &p, this);
    }

    p.setPen(TextColor());
    p.drawText(textRect, kTextFlags, text());
}

void CXTargetButton::enterEvent(QEnterEvent* event) {
    if (!pressing_ && !hover_) {
        hover_ = true;
        update();
    }
    QPushButton::enterEvent(event);
}

void CXTargetButton::leaveEvent(QEvent* event) {
    hover_ = false;
    update();
    QPushButton::leaveEvent(event);
}

void CXTargetButton::mousePressEvent(QMouseEvent* event) {
    // The pressed look has no hover fill; hover comes back with the next move after release.
    if (event->button() == Qt::LeftButton) hover_ = false;
    QPushButton::mousePressEvent(event);
    if (event->button() == Qt::LeftButton) pressing_ = true;
}

void CXTargetButton::mouseMoveEvent(QMouseEvent* event) {
    // While pressing, QPushButton makes the pushed look follow the cursor.
    if (!pressing_ && !hover_ && rect().contains(event->position().toPoint())) {
        hover_ = true;
        update();
    }
    QPushButton::mouseMoveEvent(event);
}

void CXTargetButton::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) pressing_ = false;
    QPushButton::mouseReleaseEvent(event);
}

void CXTargetButton::focusOutEvent(QFocusEvent* event) {
    pressing_ = false;
    QPushButton::focusOutEvent(event);
}

}  // namespace vlk
