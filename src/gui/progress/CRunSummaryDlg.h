// SPDX-License-Identifier: GPL-3.0-or-later
// The window shown when a run ends: how many files converted, failed and were cancelled, what
// became of each file, and a way to the output folder.
#pragma once

#include <QDesktopServices>
#include <QDialog>
#include <QString>
#include <QUrl>
#include <functional>
#include <vector>

#include "pipeline/FileState.h"

class QLabel;
class QPushButton;
class QTreeWidget;

namespace vlk {

// One file of a finished run: detail is the failure's reason or the output's path, warning (in
// the interface's language) what a converted file went without.
struct RunOutcome {
    QString source;
    FileState state = FileState::Cancelled;
    QString detail;
    QString warning;
    bool sourceDeleted = false;  // converted, and its source deleted as the settings asked
};

class CRunSummaryDlg : public QDialog {
    Q_OBJECT

  public:
    explicit CRunSummaryDlg(QWidget* parent = nullptr);

    // Failures first, then cancelled files, then converted ones with a warning, then the
    // others, each group in list order. A warning follows the output's path.
    // An empty outputFolder disables the button that opens it.
    void SetOutcomes(std::vector<RunOutcome> outcomes, const QString& outputFolder);
    // "完成 N，发生错误 M，已取消 K" in the interface's language, how many files were up to
    // date or copied when there were any, and how many sources were deleted when any were.
    static QString CountsText(int done, int failed, int cancelled, int upToDate = 0, int copied = 0,
                              int deleted = 0);
    // Opens the output folder in the file manager, or says where it is when there is none.
    void OpenOutputFolder();
    // How a folder is opened; tests put in their own.
    void SetUrlOpener(std::function<bool(const QUrl&)> open) { openUrl_ = std::move(open); }

    QString Counts() const;
    QTreeWidget* Table() const { return table_; }
    QPushButton* OpenFolderButton() const { return openFolder_; }
    QString OutputFolder() const { return outputFolder_; }

  private:
    QLabel* counts_;
    QTreeWidget* table_;
    QPushButton* openFolder_;
    QString outputFolder_;
    std::function<bool(const QUrl&)> openUrl_ = [](const QUrl& url) {
        return QDesktopServices::openUrl(url);
    };
};

}  // namespace vlk
