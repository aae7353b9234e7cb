// SPDX-License-Identifier: GPL-3.0-or-later
// The file picker for any number of files: full paths in the chooser's order.
#pragma once

#include <QFileDialog>
#include <QString>
#include <QStringList>

namespace vlk {

class CFECFileDialog : public QFileDialog {
    Q_OBJECT

  public:
    enum Result { kOk = 1, kCancel = 2 };
    // A position in the selection; kNoPosition after the last file or without a selection.
    using Position = qsizetype;
    static constexpr Position kNoPosition = -1;

    // filter holds pairs of description and patterns separated by '|' ("Mp3 文件 (*.mp3)|*.mp3|
    // ..."), patterns separated by ';', ended by an empty description.
    CFECFileDialog(bool openFileDialog, const QString& defaultExtension, const QString& fileName,
                   const QString& filter, QWidget* parent = nullptr);

    // Shows the picker modally: kOk or kCancel.
    int DoModal();
    Position GetStartPosition() const;
    // The full path at the position; moves the position to the next file.
    QString GetNextPathName(Position& position) const;

    // The filter text as Qt name filters ("description (*.a *.b)").
    static QStringList NameFilters(const QString& filter);

  private:
    QStringList selection_;
};

}  // namespace vlk
