// SPDX-License-Identifier: GPL-3.0-or-later
// The menu bar's style: items as tall as the logo in the bar's first slot, so the menu titles
// are centred beside it instead of hanging at the top of a taller bar.
#pragma once

#include <QProxyStyle>

namespace vlk {

class CMenuBarStyle : public QProxyStyle {
    Q_OBJECT

  public:
    // itemHeight: the least height of a menu-bar item in pixels.
    explicit CMenuBarStyle(int itemHeight);

    QSize sizeFromContents(ContentsType type, const QStyleOption* option, const QSize& size,
                           const QWidget* widget) const override;

  private:
    int itemHeight_;
};

}  // namespace vlk
