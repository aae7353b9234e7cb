// SPDX-License-Identifier: GPL-3.0-or-later
// Dialog-unit geometry: turns layouts given in dialog units into pixels of the dialog font.
#pragma once

#include <QFont>
#include <QRect>
#include <QSize>
#include <vector>

class QWidget;

namespace vlk {

// A dialog unit is a quarter of the font's average character width horizontally and an eighth of
// its height vertically, so a layout keeps its proportions with whatever font the system has.
class DialogUnits {
  public:
    explicit DialogUnits(const QFont& font = DialogFont());

    // The dialogs' font: 9 pt, first of the families present (Windows name first, then the CJK
    // families of Linux systems).
    static QFont DialogFont();

    int X(int units) const { return (units * baseWidth_ + 2) / 4; }
    int Y(int units) const { return (units * baseHeight_ + 4) / 8; }
    QSize Size(int width, int height) const { return {X(width), Y(height)}; }
    // Left and top are rounded on their own and the size from the far edge, so neighbouring
    // controls never overlap by a rounding pixel.
    QRect Rect(int x, int y, int width, int height) const {
        return QRect(QPoint(X(x), Y(y)), QPoint(X(x + width) - 1, Y(y + height) - 1));
    }

    // Moves the widget to the rectangle; a nonzero id becomes its objectName ("1099"), which is
    // how tests and callers find controls.
    template <class W>
    W* Place(W* widget, int id, int x, int y, int width, int height) const {
        PlaceWidget(widget, id, x, y, width, height);
        return widget;
    }
    // Gives a dialog (or any top-level content widget) its fixed client size.
    void SetClientSize(QWidget* widget, int width, int height) const;

    // Captions of another font can be wider than the layout allows: widens each widget of a
    // left-to-right row to its size hint and moves the ones after it right as far as needed,
    // keeping at least gap pixels between them and never passing rightLimit (pixels).
    static void FitRow(const std::vector<QWidget*>& row, int rightLimit, int gap = 2);

    int BaseWidth() const { return baseWidth_; }
    int BaseHeight() const { return baseHeight_; }

  private:
    void PlaceWidget(QWidget* widget, int id, int x, int y, int width, int height) const;

    int baseWidth_;
    int baseHeight_;
};

}  // namespace vlk
