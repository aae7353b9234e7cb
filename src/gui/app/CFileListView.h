// SPDX-License-Identifier: GPL-3.0-or-later
// The main window's file list (control 1135): one row per listed path, four columns, drops of
// files and folders, sorting by a header click.
#pragma once

#include <QFileIconProvider>
#include <QStringList>
#include <QTreeWidget>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "pipeline/FileState.h"

namespace vlk {

class CFileListView : public QTreeWidget {
    Q_OBJECT

  public:
    enum Column { kSourceColumn = 0, kSizeColumn, kInfoColumn, kStateColumn };

    explicit CFileListView(QWidget* parent = nullptr);

    // Throws every row away and builds them again from the paths: the row of list position i
    // shows paths[i]. A sort the user chose is applied again. Each file is described once, off
    // the interface thread: its row shows a placeholder until then, and a file the list has
    // described keeps its description as long as it is the same file (same identity, size and
    // modification time).
    void Rebuild(const std::vector<std::string>& paths);
    // Whether every row has its description.
    bool Described() const { return probing_.empty(); }
    // Deletes every row.
    void Clear();
    // Writes the state column of one list position; detail is the failure's reason or the
    // output's path, shown as the row's tooltip with the warning of a file that converted short
    // of something (its tags, say). Positions outside the list are left alone.
    void SetRowState(int index, FileState state, const QString& detail = {},
                     const QString& warning = {});
    // Selected list positions, in ascending order (whatever the rows' sort).
    std::vector<int> SelectedRows() const;
    // By list position, not by the row's place on screen.
    QString Text(int index, int column) const;
    bool IsDimmed(int index) const;
    QTreeWidgetItem* Item(int index) const;
    // The list position of a row, -1 for none.
    static int IndexOf(const QTreeWidgetItem* item);
    // The failure's reason or output path of the row's last run; empty before.
    static QString Detail(const QTreeWidgetItem* item);
    // The warning of the row's last run, in the interface's language; empty for none.
    static QString Warning(const QTreeWidgetItem* item);
    static FileState State(const QTreeWidgetItem* item);

    // The narrowest the state column may be: its longest text, unclipped.
    int StateColumnMinimum() const;
    // Column widths and sort, for the per-user state file.
    QByteArray SaveColumns() const;
    void RestoreColumns(const QByteArray& state);

    // The texts of the interface for a state and for a file description from the info readers.
    static QString StateText(FileState state);
    static QString DescriptionText(const std::string& description);
    // A failure's text from the engines ("reason" or "reason: detail", in English) with the
    // reason in the interface's language; the detail (often the system's words) stays.
    static QString FailureText(const QString& text);
    // "警告: ..." for a warning from the scheduler (in English), the known ones translated.
    static QString WarningText(const QString& text);
    // The local files and folders named by dropped data.
    static QStringList LocalPaths(const QMimeData* data);

  signals:
    // A row's description arrived.
    void rowDescribed(int index);
    // Files or folders dropped on the list, in the order given.
    void pathsDropped(const QStringList& paths);
    // Delete or Backspace on the list.
    void removeRequested();

  protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    // An empty list says what to do with it.
    void paintEvent(QPaintEvent* event) override;

  private:
    void FitColumns();
    void OnHeaderClicked(int column);
    void ApplySort();
    // Starts describing a file on the thread pool; the answer comes back to this thread.
    void Describe(const std::string& key, const std::string& path);
    // A row whose file reading showed it cannot be converted: not scheduled, with the reason.
    void MarkNotConvertible(QTreeWidgetItem* item, const std::string& reason);
    void ColourState(QTreeWidgetItem* item) const;

    QFileIconProvider iconProvider_;
    std::vector<QTreeWidgetItem*> items_;  // by list position
    int sortColumn_ = -1;                  // -1: list order
    Qt::SortOrder sortOrder_ = Qt::AscendingOrder;
    bool userSized_ = false;  // a column was resized by hand or restored: no automatic fitting
    bool fitting_ = false;
    // Descriptions by file key (path and identity), and the keys being described.
    std::unordered_map<std::string, std::string> descriptions_;
    std::unordered_set<std::string> probing_;
    std::unordered_map<std::string, std::string> refused_;         // key: why it will not convert
    std::unordered_map<std::string, std::vector<int>> rowsByKey_;  // list positions
};

}  // namespace vlk
