// SPDX-License-Identifier: GPL-3.0-or-later
// The main window's file list (control 1135): the view over the rows' model, four columns,
// drops of files and folders, sorting by a header click.
#pragma once

#include <QStringList>
#include <QTreeView>
#include <string>
#include <string_view>
#include <vector>

#include "pipeline/FileState.h"

class QMimeData;
class QTimer;

namespace vlk {

class CFileListModel;

class CFileListView : public QTreeView {
    Q_OBJECT

  public:
    enum Column { kSourceColumn = 0, kSizeColumn, kInfoColumn, kStateColumn };

    explicit CFileListView(QWidget* parent = nullptr);

    CFileListModel* Rows() const { return model_; }
    // Lists the paths not listed yet (see CFileListModel::Append) after the rows there are and
    // answers the positions in paths of those listed.
    std::vector<size_t> Append(std::vector<std::string> paths);
    // Takes rows out by list position (ascending); the others are not read again.
    void Remove(const std::vector<int>& positions);
    // Throws every row away and lists the paths: the row of list position i shows paths[i].
    void Rebuild(const std::vector<std::string>& paths);
    // Every state back to the file's own, and the files that changed read again.
    void ResetStates(bool readChanged);
    // Whether every row has its description.
    bool Described() const;
    // Deletes every row.
    void Clear();
    int RowCount() const;
    // Writes the state column of one list position; detail is the failure's reason or the
    // output's path, shown as the row's tooltip with the warning of a file that converted short
    // of something (its tags, say). Positions outside the list are left alone.
    void SetRowState(int index, FileState state, const QString& detail = {},
                     const QString& warning = {});
    // Selected list positions, in ascending order (whatever the rows' sort).
    std::vector<int> SelectedRows() const;
    // By list position, not by the row's place on screen.
    QString Text(int index, int column) const;
    QString ToolTip(int index, int column) const;
    bool IsDimmed(int index) const;
    FileState State(int index) const;
    // The failure's reason or output path of the row's last run; empty before.
    QString Detail(int index) const;
    // The warning of the row's last run, in the interface's language; empty for none.
    QString Warning(int index) const;
    // Audio lengths in milliseconds by list position; -1 where reading found none.
    std::vector<int64_t> DurationsMs() const;
    // The view's index of a list position's cell, and the list position of a view index (-1 for
    // none).
    QModelIndex ModelIndex(int index, int column = 0) const;
    int IndexOf(const QModelIndex& index) const;
    // Makes a list position the current row, selected, and in sight.
    void SelectRow(int index);

    // The narrowest the state column may be: its longest text, unclipped.
    int StateColumnMinimum() const;
    // Column widths and sort, for the per-user state file.
    QByteArray SaveColumns() const;
    void RestoreColumns(const QByteArray& state);

    // The texts of the interface for a state and for a file description from the info readers.
    static QString StateText(FileState state);
    static QString DescriptionText(const std::string& description);
    // What a row shows until its file has been read.
    static QString ReadingText();
    static QString HeaderText(int column);
    // A failure's text from the engines ("reason" or "reason: detail", in English) with the
    // reason in the interface's language; the detail (often the system's words) stays.
    static QString FailureText(const QString& text);
    // "警告: ..." for a warning from the scheduler (in English), the known ones translated.
    static QString WarningText(const QString& text);
    // The local files and folders named by dropped data.
    static QStringList LocalPaths(const QMimeData* data);

  signals:
    // A row's description arrived (by list position).
    void rowDescribed(int index);
    // How many rows are described of how many.
    void readingProgress(int described, int total);
    // The last row waiting for its description got it.
    void allDescribed();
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
    // Texts kept by the rows are made again in a new language.
    void changeEvent(QEvent* event) override;

  private:
    void FitColumns();
    void OnHeaderClicked(int column);
    void ApplySort();

    CFileListModel* model_;
    QTimer* fitTimer_;     // fits the columns once a burst of rows has arrived
    int sortColumn_ = -1;  // -1: list order
    Qt::SortOrder sortOrder_ = Qt::AscendingOrder;
    bool userSized_ = false;  // a column was resized by hand or restored: no automatic fitting
    bool fitting_ = false;
};

}  // namespace vlk
