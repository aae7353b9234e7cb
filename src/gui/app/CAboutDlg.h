// SPDX-License-Identifier: GPL-3.0-or-later
// The About box (dialog 100).
#pragma once

#include <QDialog>

namespace vlk {

class CXTargetButton;

class CAboutDlg : public QDialog {
    Q_OBJECT

  public:
    explicit CAboutDlg(QWidget* parent = nullptr);

  private:
    CXTargetButton* okButton_;
};

}  // namespace vlk
