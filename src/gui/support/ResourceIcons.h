// SPDX-License-Identifier: GPL-3.0-or-later
// Icons and the logo by resource number, drawn from the SVG files compiled into the program.
#pragma once

#include <QIcon>
#include <QPixmap>
#include <QSize>

namespace vlk {

class ResourceIcons {
  public:
    // False when the program holds no image of that number.
    static bool Exists(int id);
    // The size the image is drawn for (16 x 16 for command icons, 40 x 36 for the logo);
    // empty when there is no such image.
    static QSize NaturalSize(int id);
    // The image at its natural size, rendered sharp for the given device pixel ratio; null when
    // there is no such image.
    static QPixmap Pixmap(int id, qreal devicePixelRatio = 1.0);
    // The image at the given size in device-independent pixels.
    static QPixmap Pixmap(int id, QSize size, qreal devicePixelRatio = 1.0);
    // The image as an icon with the usual sizes, for windows, toolbars and menus.
    static QIcon Icon(int id);
};

}  // namespace vlk
