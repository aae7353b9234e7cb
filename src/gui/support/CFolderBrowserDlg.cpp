// SPDX-License-Identifier: GPL-3.0-or-later
// The folder picker's window.
#include "support/CFolderBrowserDlg.h"

#include <QFileInfo>

namespace vlk {

CFolderBrowserDlg::CFolderBrowserDlg(QWidget* parent, const QString& initialFolder)
    : QFileDialog(parent) {
    setFileMode(QFileDialog::Directory);
    // Qt's own title for this mode reads "Find Directory".
    setWindowTitle(tr("选择文件夹"));
    setAcceptMode(QFileDialog::AcceptOpen);
    setOption(QFileDialog::ShowDirsOnly, true);
    setDirectory(initialFolder);
}

bool CFolderBrowserDlg::IsValidChoice(const QString& path) {
    const QFileInfo info(path);
    return !path.isEmpty() && info.exists() && info.isDir();
}

void CFolderBrowserDlg::accept() {
    // Qt's own chooser offers OK for typed names too; a name that is not an existing folder
    // keeps the window open, as a disabled OK would.
    QString path;
    const QStringList files = selectedFiles();
    if (!files.isEmpty()) path = files.first();
    if (!IsValidChoice(path)) return;
    chosen_ = QFileInfo(path).absoluteFilePath();
    QFileDialog::accept();
}

}  // namespace vlk
