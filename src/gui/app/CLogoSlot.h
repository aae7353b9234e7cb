// SPDX-License-Identifier: GPL-3.0-or-later
// The logo in the menu bar's first slot: hand cursor over it, a click opens the About box.
#pragma once

#include <QPixmap>
#include <QWidget>

namespace vlk {

class CLogoSlot : public QWidget {
    Q_OBJECT

  public:
    explicit CLogoSlot(QWidget* parent = nullptr);

    // The logo image after keying out its black background.
    const QPixmap& Logo() const { return logo_; }
    QSize sizeHint() const override;

  signals:
    void clicked();

  protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

  private:
    QPixmap logo_;
};

}  // namespace vlk
