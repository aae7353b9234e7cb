// SPDX-License-Identifier: GPL-3.0-or-later
// The menu bar's style.
#include "app/CMenuBarStyle.h"

namespace vlk {

CMenuBarStyle::CMenuBarStyle(int itemHeight) : itemHeight_(itemHeight) {}

QSize CMenuBarStyle::sizeFromContents(ContentsType type, const QStyleOption* option,
                                      const QSize& size, const QWidget* widget) const {
    QSize result = QProxyStyle::sizeFromContents(type, option, size, widget);
    // Menu-bar items are raised to itemHeight_ but never lowered: with 28, a base height of 20
    // becomes 28 and 34 stays 34. Every other content type keeps the base style's size.
    if (type == CT_MenuBarItem) result.setHeight(qMax(result.height(), itemHeight_));
    return result;
}

}  // namespace vlk
