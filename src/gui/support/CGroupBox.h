// SPDX-License-Identifier: GPL-3.0-or-later
// A group box drawn the way dialog layouts expect: an etched frame whose top line runs through
// the middle of the caption, so controls placed just below the caption sit inside the frame.
#pragma once

#include <QGroupBox>

namespace vlk {

class CGroupBox : public QGroupBox {
    Q_OBJECT

  public:
    explicit CGroupBox(QWidget* parent = nullptr);
    CGroupBox(const QString& title, QWidget* parent = nullptr);

    // The frame's top line, in the box's coordinates: half the font height down, caption or
    // not.
    int FrameTop() const;

  protected:
    void paintEvent(QPaintEvent* event) override;
};

}  // namespace vlk
