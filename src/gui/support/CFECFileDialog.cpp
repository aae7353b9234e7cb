// SPDX-License-Identifier: GPL-3.0-or-later
// The multi-file picker over QFileDialog.
#include "support/CFECFileDialog.h"

namespace vlk {

CFECFileDialog::CFECFileDialog(bool openFileDialog, const QString& defaultExtension,
                               const QString& fileName, const QString& filter, QWidget* parent)
    : QFileDialog(parent) {
    setAcceptMode(openFileDialog ? QFileDialog::AcceptOpen : QFileDialog::AcceptSave);
    setFileMode(openFileDialog ? QFileDialog::ExistingFiles : QFileDialog::AnyFile);
    // Links are listed as themselves, not as the files they point to; the descriptions carry
    // their patterns already, so Qt's copy of them is not shown a second time.
    setOptions(QFileDialog::DontResolveSymlinks | QFileDialog::HideNameFilterDetails);
    if (!defaultExtension.isEmpty()) setDefaultSuffix(defaultExtension);
    const QStringList filters = NameFilters(filter);
    if (!filters.isEmpty()) setNameFilters(filters);
    if (!fileName.isEmpty()) selectFile(fileName);
}

int CFECFileDialog::DoModal() {
    selection_.clear();
    if (exec() != QDialog::Accepted) return kCancel;
    // Qt hands back the whole selection, however long, so nothing needs collecting on the way.
    selection_ = selectedFiles();
    return kOk;
}

CFECFileDialog::Position CFECFileDialog::GetStartPosition() const {
    return selection_.isEmpty() ? kNoPosition : 0;
}

QString CFECFileDialog::GetNextPathName(Position& position) const {
    if (position < 0 || position >= selection_.size()) {
        position = kNoPosition;
        return {};
    }
    const QString path = selection_.at(position);
    position = position + 1 < selection_.size() ? position + 1 : kNoPosition;
    return path;
}

QStringList CFECFileDialog::NameFilters(const QString& filter) {
    QStringList result;
    const QStringList parts = filter.split(QLatin1Char('|'));
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        const QString description = parts.at(i).trimmed();
        if (description.isEmpty()) break;
        QStringList patterns = parts.at(i + 1).split(QLatin1Char(';'), Qt::SkipEmptyParts);
        for (QString& pattern : patterns) pattern = pattern.trimmed();
        result.append(QStringLiteral("%1 (%2)").arg(description, patterns.join(QLatin1Char(' '))));
    }
    return result;
}

}  // namespace vlk
