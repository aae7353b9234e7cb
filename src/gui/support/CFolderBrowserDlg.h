// SPDX-License-Identifier: GPL-3.0-or-later
// The folder picker's window: a directory chooser whose OK takes only existing folders.
#pragma once

#include <QFileDialog>
#include <QString>

namespace vlk {

class CFolderBrowserDlg : public QFileDialog {
    Q_OBJECT

  public:
    CFolderBrowserDlg(QWidget* parent, const QString& initialFolder);

    // The chosen folder after an accepted run.
    QString ChosenFolder() const { return chosen_; }
    // True for a path naming an existing folder.
    static bool IsValidChoice(const QString& path);

  public slots:
    void accept() override;

  private:
    QString chosen_;
};

}  // namespace vlk
