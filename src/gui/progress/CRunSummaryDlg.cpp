// SPDX-License-Identifier: GPL-3.0-or-later
// The summary of a run: counts, one row per file with its outcome, the output folder button.
#include "progress/CRunSummaryDlg.h"

#include <QDesktopServices>
#include <QDialogButtonBox>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTreeWidget>
#include <QUrl>
#include <QVBoxLayout>
#include <algorithm>

#include "app/CFileListView.h"
#include "support/DialogUnits.h"

namespace vlk {

// Builds, top to bottom, a bold counts label, a three-column table that takes all spare height
// (stretch 1) and a button row. Rows, counts and the output folder only arrive through
// SetOutcomes.
CRunSummaryDlg::CRunSummaryDlg(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("summary"));
    setWindowTitle(tr("转换结果"));
    setFont(DialogUnits::DialogFont());
    auto* layout = new QVBoxLayout(this);
    counts_ = new QLabel(this);
    QFont bold = counts_->font();
    bold.setBold(true);
    counts_->setFont(bold);
    layout->addWidget(counts_);

    table_ = new QTreeWidget(this);
    table_->setColumnCount(3);
    table_->setHeaderLabels({tr("源文件"), tr("状态"), tr("输出文件或原因")});
    table_->setRootIsDecorated(false);
    table_->setUniformRowHeights(true);
    // Paths and reasons both keep their beginning and their end.
    table_->setTextElideMode(Qt::ElideMiddle);
    table_->header()->setStretchLastSection(true);
    layout->addWidget(table_, 1);

    auto* buttons = new QDialogButtonBox(this);
    openFolder_ = buttons->addButton(tr("打开输出文件夹"), QDialogButtonBox::ActionRole);
    QPushButton* close = buttons->addButton(tr("关闭"), QDialogButtonBox::RejectRole);
    // Enter closes the window: the one button that looks like the default is the one it presses.
    openFolder_->setAutoDefault(false);
    close->setDefault(true);
    // Close has RejectRole, so its click emits rejected and ends the dialog through reject. The
    // folder button has ActionRole, so it leaves the window open.
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(openFolder_, &QPushButton::clicked, this, &CRunSummaryDlg::OpenOutputFolder);
    layout->addWidget(buttons);
    resize(680, 360);
}

void CRunSummaryDlg::OpenOutputFolder() {
    // openUrl_ is QDesktopServices::openUrl unless SetUrlOpener replaced it. A true return means
    // something took the folder, so no message is shown.
    if (openUrl_(QUrl::fromLocalFile(outputFolder_))) return;
    // No file manager took it: the path, selectable, is the next best thing.
    QMessageBox box(QMessageBox::Information, windowTitle(),
                    tr("没有能打开文件夹的程序。输出文件夹是：\n%1").arg(outputFolder_),
                    QMessageBox::Ok, this);
    box.setTextInteractionFlags(Qt::TextSelectableByMouse);
    box.exec();
}

QString CRunSummaryDlg::CountsText(int done, int failed, int cancelled, int upToDate, int copied,
                                   int deleted) {
    QString text = tr("完成 %1，发生错误 %2，已取消 %3").arg(done).arg(failed).arg(cancelled);
    // The up-to-date and copied counts appear as a pair when either is nonzero. For example,
    // upToDate 0 and copied 2 still append "，已是最新 0，已复制 2". The deleted count appears only above
    // zero.
    if (upToDate > 0 || copied > 0)
        text += tr("，已是最新 %1，已复制 %2").arg(upToDate).arg(copied);
    if (deleted > 0) text += tr("，删除源文件 %1").arg(deleted);
    return text;
}

QString CRunSummaryDlg::Counts() const {
    return counts_->text();
}

void CRunSummaryDlg::SetOutcomes(std::vector<RunOutcome> outcomes, const QString& outputFolder) {
    // Ranks are Failed 0, Cancelled 1, any other state with a warning 2, and the rest 3. Because
    // the sort is stable, list order holds within a rank. For example, [Done, Failed,
    // Done+warning, Cancelled] becomes Failed, Cancelled, Done+warning, Done.
    auto rank = [](const RunOutcome& outcome) {
        if (outcome.state == FileState::Failed) return 0;
        if (outcome.state == FileState::Cancelled) return 1;
        return outcome.warning.isEmpty() ? 3 : 2;
    };
    std::stable_sort(outcomes.begin(), outcomes.end(),
                     [&](const RunOutcome& a, const RunOutcome& b) { return rank(a) < rank(b); });
    int done = 0, failed = 0, cancelled = 0, upToDate = 0, copied = 0, deleted = 0;
    table_->clear();
    QList<QTreeWidgetItem*> rows;
    for (const RunOutcome& outcome : outcomes) {
        done += outcome.state == FileState::Done;
        failed += outcome.state == FileState::Failed;
        cancelled += outcome.state == FileState::Cancelled;
        upToDate += outcome.state == FileState::UpToDate;
        copied += outcome.state == FileState::Copied;
        // Deleted sources are counted apart from the state counters, so one file can add to both
        // done and deleted.
        deleted += outcome.sourceDeleted;
        // For example, detail "out/a.mp3" with warning "W" gives "out/a.mp3; W", and a deleted
        // source then adds "; 源文件已删除".
        QString detail = outcome.warning.isEmpty()
                             ? outcome.detail
                             : outcome.detail + QStringLiteral("; ") + outcome.warning;
        if (outcome.sourceDeleted) detail += tr("; 源文件已删除");
        auto* row = new QTreeWidgetItem(
            {outcome.source, CFileListView::StateText(outcome.state).trimmed(), detail});
        // Cells are elided in the middle, so the tooltip is where the full text stays readable.
        for (int column = 0; column < 3; ++column) row->setToolTip(column, row->text(column));
        rows.append(row);
    }
    // All rows go into the table in one call after the loop, not one by one.
    table_->addTopLevelItems(rows);
    table_->resizeColumnToContents(1);
    // Column 1 fits its state words, column 0 gets at least 300 pixels, and the last column
    // stretches over what is left.
    table_->setColumnWidth(0, std::max(table_->columnWidth(0), 300));
    counts_->setText(CountsText(done, failed, cancelled, upToDate, copied, deleted));
    // A new run starts at its top, where its failures are.
    table_->scrollToTop();
    // Selecting the first row puts the keyboard at the top, with the failures.
    if (!rows.isEmpty()) table_->setCurrentItem(rows.first());
    outputFolder_ = outputFolder;
    // The button is enabled only if the path names a folder that exists right now. The tooltip
    // shows the path even while the button is disabled.
    openFolder_->setEnabled(!outputFolder.isEmpty() && QFileInfo(outputFolder).isDir());
    openFolder_->setToolTip(outputFolder);
}

}  // namespace vlk
