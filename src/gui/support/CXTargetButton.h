// SPDX-License-Identifier: GPL-3.0-or-later
// The icon push button behind every command button: icon beside the caption, hover fill and
// corner brackets in place of the dotted focus frame.
#pragma once

#include <QColor>
#include <QPixmap>
#include <QPushButton>
#include <QRect>

class QPainter;

namespace vlk {

class CXTargetButton : public QPushButton {
    Q_OBJECT

  public:
    // Where the icon sits relative to the caption.
    enum IconPlacement { kIconLeft = 256, kIconRight = 512, kIconTop = 768 };

    explicit CXTargetButton(QWidget* parent = nullptr);
    CXTargetButton(const QString& text, QWidget* parent = nullptr);

    // Sets the icons by resource number, each drawn at its natural size. The pressed and hover
    // icons fall back to the normal one when 0 or missing. Returns false (and draws no icon)
    // when iconId names no icon.
    bool SetIcon(int iconId, int placement = kIconLeft, int pressedIconId = 0, int hoverIconId = 0);

    // Caption and bracket colour; an invalid colour means the palette's button text.
    void SetTextColor(const QColor& color);
    void SetDrawCorners(bool draw);
    void SetDrawBorder(bool draw);

    // Where the icon is drawn, in button coordinates; empty without an icon.
    QRect IconRect() const;
    // Where the caption is drawn while the button is up.
    QRect TextRect() const;
    bool IsHover() const { return hover_; }
    int Margin() const { return margin_; }

    QSize sizeHint() const override;

  protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

  private:
    QColor TextColor() const;
    void DrawCorners(QPainter& painter, int offset, const QColor& color) const;

    // Inner margin: the icon keeps this distance from the left or right edge.
    int margin_ = 3;
    QColor textColor_;
    bool drawBorder_ = true;
    bool drawCorners_ = true;
    // Content moves one pixel right and down while pressed, as a push button's does.
    bool pushLike_ = true;
    bool hover_ = false;
    bool pressing_ = false;
    int iconPlacement_ = kIconTop;
    QPixmap icon_;
    QPixmap iconPressed_;
    QPixmap iconHover_;
    QSize iconSize_;
};

}  // namespace vlk
