// SPDX-License-Identifier: GPL-3.0-or-later
// The folder picker and its buffer contract.
#include "support/XBrowseForFolder.h"

#include <QByteArray>
#include <QDir>
#include <cstring>

#include "support/CFolderBrowserDlg.h"

namespace vlk {

bool XBrowseForFolder(QWidget* owner, const char* initialFolder, char* lpszBuf, size_t dwBufSize) {
    if (!lpszBuf || dwBufSize < kMaxPath) return false;
    lpszBuf[0] = '\0';
    const QString initial =
        (initialFolder && *initialFolder) ? QString::fromUtf8(initialFolder) : QDir::currentPath();
    CFolderBrowserDlg dialog(owner, initial);
    if (dialog.exec() != QDialog::Accepted) return false;
    const QByteArray path = dialog.ChosenFolder().toUtf8();
    // A cut-off path would name another folder: a path that does not fit is no answer.
    if (path.isEmpty() || size_t(path.size()) >= dwBufSize) return false;
    std::memset(lpszBuf, 0, dwBufSize);
    std::memcpy(lpszBuf, path.constData(), size_t(path.size()));
    return true;
}

}  // namespace vlk
