// SPDX-License-Identifier: GPL-3.0-or-later
// The rows of the main window's file list: one compact record per listed file, read on worker
// threads, shown in list order or sorted by a column.
#pragma once

#include <QAbstractTableModel>
#include <QBrush>
#include <QFileIconProvider>
#include <QHash>
#include <QIcon>
#include <QTimer>
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "base/OutputFiles.h"
#include "pipeline/FileState.h"

namespace vlk {

class RowReaderPool;

struct FileIdHash {
    size_t operator()(const FileId& id) const noexcept {
        return std::hash<uint64_t>()(uint64_t(id.inode) * 0x9E3779B97F4A7C15ull ^
                                     uint64_t(id.device));
    }
};

class CFileListModel : public QAbstractTableModel {
    Q_OBJECT

  public:
    explicit CFileListModel(QObject* parent = nullptr);
    ~CFileListModel() override;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    // Column -1 puts the rows back in list order.
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;
    int SortColumn() const { return sortColumn_; }

    // Lists the paths that are not listed yet: a file already listed under any name (a hard link,
    // a link) is left out, and so is a path given twice for a file that cannot be looked up.
    // Answers the positions in paths of those listed, in their order. Their rows are read by the
    // worker threads; until then they show what the name tells.
    std::vector<size_t> Append(std::vector<std::string> paths);
    // Takes rows out by list position (ascending); nothing is read again.
    void Remove(const std::vector<int>& positions);
    void Clear();
    // Every row's state back to what reading its file found, nothing of a run kept.
    void ResetStates();
    // Reads again the files that changed since their rows were read.
    void Refresh();

    int Count() const { return int(rows_.size()); }
    int DescribedCount() const { return int(rows_.size()) - pending_; }
    bool Described() const { return pending_ == 0; }

    // By list position.
    const std::string& Path(int index) const { return rows_[size_t(index)].path; }
    void SetRowState(int index, FileState state, const QString& detail, const QString& warning);
    FileState State(int index) const;
    QString Detail(int index) const;
    QString Warning(int index) const;
    QString Text(int index, int column) const;
    QString ToolTip(int index, int column) const;
    bool IsDimmed(int index) const;
    // The audio's length in milliseconds as reading it found; -1 when unknown.
    int64_t DurationMs(int index) const;

    // Between list positions and the rows of the view.
    int ViewRow(int index) const;
    int ListIndex(int viewRow) const;

    // The colour of dimmed text, from the view's palette.
    void SetDimmedBrush(const QBrush& brush) { dimmed_ = brush; }
    // Texts are kept once made; a new interface language makes them again.
    void ForgetTexts();

  signals:
    // A row's reading arrived (by list position).
    void rowDescribed(int index);
    // How many rows are read of how many, after every batch that arrived.
    void readingProgress(int described, int total);
    // The last row waiting for its reading got it.
    void allDescribed();

  private:
    struct Row {
        uint64_t id = 0;  // rises with each row added: rows_ stays sorted by it
        std::string path;
        FileId listed;       // the identity the file was listed with; zero for none
        uint64_t stamp = 0;  // StampHash of the file as it was read; 0 before or without a file
        int64_t bytes = -1;  // -1: no file
        int64_t durationMs = -1;
        uint32_t description = 0;  // in texts_; 0 until read
        uint32_t reason = 0;       // in texts_: why it is not scheduled; 0 for none
        FileState found = FileState::NotScheduled;  // what reading it says
        FileState state = FileState::NotScheduled;  // shown: found, or the last run's outcome
        bool reading : 1 = false;                   // its reading is asked for and has not arrived
        bool queued : 1 = false;  // waiting in waiting_, not yet handed to the pool
        bool hidden : 1 = false;
    };
    // A row's last run, kept apart: most rows never have one.
    struct RunNote {
        QString detail;
        QString warning;
    };

    void Drain();
    // Hands the pool the next rows waiting, keeping only a limited number of jobs ahead of it.
    void Feed();
    int IndexOfId(uint64_t id) const;
    uint32_t Intern(const std::string& text);
    const QString& DescriptionOf(const Row& row) const;
    QString RunTip(const Row& row) const;
    QIcon IconOf(const Row& row) const;
    // Sorts order_ by the chosen column and moves the view's selection with its rows.
    void ApplySort();
    void RebuildViewRows();
    void EnsurePool();

    std::vector<Row> rows_;     // in list order
    std::vector<int> order_;    // view row -> list position
    std::vector<int> viewRow_;  // list position -> view row
    std::unordered_map<uint64_t, RunNote> notes_;
    std::unordered_set<FileId, FileIdHash> listedIds_;
    std::unordered_set<std::string> listedMissing_;  // paths that could not be looked up
    // Descriptions and reasons repeat a lot: each distinct text is kept once.
    std::vector<std::string> texts_{std::string()};
    std::unordered_map<std::string, uint32_t> textIds_;
    mutable std::vector<QString> shownTexts_;  // texts_ as shown, made when first needed
    mutable QHash<QString, QIcon> icons_;      // by suffix, a dimmed one under "\n" + suffix
    QFileIconProvider iconProvider_;
    QBrush dimmed_;
    uint64_t nextId_ = 1;
    int pending_ = 0;               // rows waiting for their reading
    int handedOut_ = 0;             // jobs with the pool, not answered yet
    std::deque<uint64_t> waiting_;  // ids of rows to read, in list order
    int sortColumn_ = -1;
    Qt::SortOrder sortOrder_ = Qt::AscendingOrder;
    bool resortDue_ = false;
    QTimer* drainTimer_;
    std::unique_ptr<RowReaderPool> pool_;
};

}  // namespace vlk
