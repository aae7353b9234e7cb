// The main window's file list (control 1135): one row per listed path, four columns.
#pragma once

#include <QFileIconProvider>
#include <QTreeWidget>
#include <string>
#include <string_view>
#include <vector>

#include "pipeline/FileState.h"

namespace vlk {

class CFileListView : public QTreeWidget {
    Q_OBJECT

  public:
    enum Column { kSourceColumn = 0, kSizeColumn, kInfoColumn, kStateColumn };

    explicit CFileListView(QWidget* parent = nullptr);

    // Throws every row away and builds them again from the paths: row i shows paths[i].
    void Rebuild(const std::vector<std::string>& paths);
    // Deletes every row and sizes the columns to their headers.
    void Clear();
    // Writes the state column of one row, with the reason of a failure as its tooltip; rows
    // outside the list are left alone.
    void SetRowState(int row, FileState state, const QString& reason = {});
    // Selected rows, top to bottom.
    std::vector<int> SelectedRows() const;
    QString Text(int row, int column) const;
    bool IsDimmed(int row) const;

  private:
    void FitColumns();

    QFileIconProvider iconProvider_;
};

}  // namespace vlk
