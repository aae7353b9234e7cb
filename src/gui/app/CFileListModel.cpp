// SPDX-License-Identifier: GPL-3.0-or-later
// The file list's rows: adding with duplicates found by file identity, reading on the pool's
// threads and taking the answers in on the interface thread, removing, sorting and the texts,
// colours and icons the view asks for.
#include "app/CFileListModel.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QThread>
#include <QTimer>
#include <algorithm>
#include <climits>

#include "app/CFileListView.h"
#include "pipeline/FileRow.h"
#include "pipeline/RowReader.h"
#include "pipeline/SourceKinds.h"

namespace vlk {
namespace {

QString FromUtf8(const std::string& text) {
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

bool HiddenName(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    const size_t start = slash == std::string::npos ? 0 : slash + 1;
    return start < path.size() && path[start] == '.';
}

// Beyond this many separate stretches of rows, one reset is cheaper for the view than a removal
// per stretch.
constexpr size_t kMostRemovedStretches = 64;
constexpr int kDrainInterval = 40;  // milliseconds

}  // namespace

CFileListModel::CFileListModel(QObject* parent)
    : QAbstractTableModel(parent), drainTimer_(new QTimer(this)) {
    textIds_.emplace(std::string(), 0);
    // Answers are taken in batches a few times a second at most: each batch costs the view a
    // repaint and the window a new count, whether it brings one row or thousands.
    drainTimer_->setSingleShot(true);
    drainTimer_->setInterval(kDrainInterval);
    connect(drainTimer_, &QTimer::timeout, this, &CFileListModel::Drain);
}

CFileListModel::~CFileListModel() {
    // The threads go first: none may post an answer to a half-destroyed model.
    pool_.reset();
}

void CFileListModel::EnsurePool() {
    if (pool_) return;
    // A few threads: reading rows is mostly waiting for the disk, and the interface thread must
    // keep a core for itself on a small machine.
    const int threads = std::clamp(QThread::idealThreadCount(), 2, 4);
    pool_ = std::make_unique<RowReaderPool>(threads, [this] {
        QMetaObject::invokeMethod(
            this,
            [this] {
                if (!drainTimer_->isActive()) drainTimer_->start();
            },
            Qt::QueuedConnection);
    });
}

int CFileListModel::rowCount(const QModelIndex& parent) const {
    // The view's rows: rows_ may hold rows being added that the view is not told of yet.
    return parent.isValid() ? 0 : int(order_.size());
}

int CFileListModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : 4;
}

uint32_t CFileListModel::Intern(const std::string& text) {
    const auto [it, added] = textIds_.emplace(text, uint32_t(texts_.size()));
    if (added) texts_.push_back(text);
    return it->second;
}

const QString& CFileListModel::DescriptionOf(const Row& row) const {
    static const QString none;
    if (shownTexts_.size() < texts_.size()) shownTexts_.resize(texts_.size());
    if (row.description == 0) {
        // The reading text is not one of the file's own: made each time the language may differ.
        if (shownTexts_[0].isNull()) shownTexts_[0] = CFileListView::ReadingText();
        return shownTexts_[0];
    }
    if (row.description >= texts_.size()) return none;
    QString& shown = shownTexts_[row.description];
    if (shown.isNull()) shown = CFileListView::DescriptionText(texts_[row.description]);
    return shown;
}

void CFileListModel::ForgetTexts() {
    shownTexts_.clear();
    if (!rows_.empty()) emit dataChanged(index(0, 0), index(int(rows_.size()) - 1, 3));
}

QString CFileListModel::RunTip(const Row& row) const {
    const auto note = notes_.find(row.id);
    if (note == notes_.end()) return {};
    QString tip;
    if (row.state == FileState::Failed && !note->second.detail.isEmpty())
        tip = CFileListView::tr("发生错误: %1").arg(note->second.detail);
    else if (row.state == FileState::Done && !note->second.detail.isEmpty())
        tip = CFileListView::tr("输出到 %1").arg(note->second.detail);
    if (!note->second.warning.isEmpty())
        tip += (tip.isEmpty() ? QString() : QStringLiteral("\n")) + note->second.warning;
    return tip;
}

QIcon CFileListModel::IconOf(const Row& row) const {
    // The icon theme decides by the kind of file, which its name tells here: one look per suffix
    // instead of one per row.
    const QFileInfo info(FromUtf8(row.path));
    const QString suffix = info.suffix().toLower();
    const QString key = row.hidden ? QStringLiteral("\n") + suffix : suffix;
    if (const auto known = icons_.constFind(key); known != icons_.constEnd()) return *known;
    QIcon icon = const_cast<QFileIconProvider&>(iconProvider_).icon(info);
    // The dimmed look of a hidden file: a greyed icon.
    if (row.hidden) icon = QIcon(icon.pixmap(16, 16, QIcon::Disabled));
    icons_.insert(key, icon);
    return icon;
}

QVariant CFileListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= int(order_.size())) return {};
    const int listIndex = order_[size_t(index.row())];
    const Row& row = rows_[size_t(listIndex)];
    const int column = index.column();
    switch (role) {
        case Qt::DisplayRole:
            return Text(listIndex, column);
        case Qt::ToolTipRole:
            return ToolTip(listIndex, column);
        case Qt::DecorationRole:
            return column == CFileListView::kSourceColumn ? QVariant(IconOf(row)) : QVariant();
        case Qt::ForegroundRole:
            if (column == CFileListView::kStateColumn) {
                // Failed rows in red and converted ones in green stand out in a long list; a file
                // that will not convert is greyed.
                switch (row.state) {
                    case FileState::Failed:
                        return QBrush(QColor(0xB0, 0x20, 0x20));
                    case FileState::Done:
                        return QBrush(QColor(0x20, 0x80, 0x30));
                    case FileState::NotScheduled:
                        return dimmed_;
                    default:
                        break;
                }
            }
            return row.hidden ? QVariant(dimmed_) : QVariant();
        default:
            return {};
    }
}

QVariant CFileListModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal) return {};
    if (role == Qt::DisplayRole) return CFileListView::HeaderText(section);
    if (role == Qt::TextAlignmentRole) return int(Qt::AlignLeft | Qt::AlignVCenter);
    return {};
}

std::vector<size_t> CFileListModel::Append(std::vector<std::string> paths) {
    std::vector<size_t> accepted;
    const size_t first = rows_.size();
    rows_.reserve(first + paths.size());
    for (size_t n = 0; n < paths.size(); ++n) {
        std::string& path = paths[n];
        const std::optional<FileStamp> stamp = StampOf(path);
        if (stamp ? !listedIds_.insert(stamp->id).second : !listedMissing_.insert(path).second)
            continue;
        accepted.push_back(n);
        Row row;
        row.id = nextId_++;
        row.listed = stamp ? stamp->id : FileId{};
        row.bytes = stamp ? int64_t(stamp->size) : -1;
        row.hidden = HiddenName(path);
        // Until its reading arrives, the name says whether the file is one to convert.
        row.found = row.state =
            SourceKindForPath(path) ? FileState::Scheduled : FileState::NotScheduled;
        row.reading = row.queued = true;
        row.path = std::move(path);
        waiting_.push_back(row.id);
        // Not shown yet: the view learns of the new rows all at once below.
        rows_.push_back(std::move(row));
    }
    if (rows_.size() == first) return accepted;
    beginInsertRows(QModelIndex(), int(first), int(rows_.size()) - 1);
    for (size_t n = first; n < rows_.size(); ++n) {
        order_.push_back(int(n));
        viewRow_.push_back(int(order_.size()) - 1);
    }
    pending_ += int(rows_.size() - first);
    endInsertRows();
    if (sortColumn_ >= 0) ApplySort();
    Feed();
    emit readingProgress(DescribedCount(), Count());
    return accepted;
}

void CFileListModel::Feed() {
    // Enough jobs ahead to keep every thread busy between two batches, and no more: a queue of a
    // hundred thousand paths would double the list's memory while it is read.
    constexpr int kAhead = 4096;
    std::vector<RowReaderPool::Job> jobs;
    while (handedOut_ + int(jobs.size()) < kAhead && !waiting_.empty()) {
        const uint64_t id = waiting_.front();
        waiting_.pop_front();
        const int listIndex = IndexOfId(id);
        if (listIndex < 0) continue;  // removed meanwhile
        Row& row = rows_[size_t(listIndex)];
        if (!row.queued) continue;
        row.queued = false;
        jobs.push_back({row.id, row.path, row.stamp});
    }
    if (jobs.empty()) return;
    handedOut_ += int(jobs.size());
    EnsurePool();
    pool_->Submit(std::move(jobs));
}

int CFileListModel::IndexOfId(uint64_t id) const {
    const auto it =
        std::lower_bound(rows_.begin(), rows_.end(), id,
                         [](const Row& row, uint64_t wanted) { return row.id < wanted; });
    return it != rows_.end() && it->id == id ? int(it - rows_.begin()) : -1;
}

void CFileListModel::Drain() {
    if (!pool_) return;
    std::vector<RowReaderPool::Result> results = pool_->Take();
    int top = INT_MAX, bottom = -1;
    std::vector<int> described;
    described.reserve(results.size());
    handedOut_ -= int(results.size());
    Feed();
    for (RowReaderPool::Result& result : results) {
        const int listIndex = IndexOfId(result.id);
        // A row removed while its file was read.
        if (listIndex < 0) continue;
        Row& row = rows_[size_t(listIndex)];
        if (!row.reading) continue;
        row.reading = false;
        --pending_;
        if (!result.unchanged) {
            const FileRow& facts = result.facts.row;
            const std::optional<FileStamp>& stamp = result.facts.stamp;
            row.stamp = stamp ? StampHash(*stamp) : 0;
            row.bytes = stamp ? int64_t(stamp->size) : -1;
            row.durationMs = result.facts.durationMs;
            row.description = Intern(facts.description);
            row.reason = facts.state == FileState::NotScheduled ? Intern(facts.reason) : 0;
            // A run's outcome stays shown; a row still showing what its name said takes what
            // reading found, so a file that cannot be converted says so at once.
            if (row.state == row.found) row.state = facts.state;
            row.found = facts.state;
        }
        const int viewRow = viewRow_[size_t(listIndex)];
        top = std::min(top, viewRow);
        bottom = std::max(bottom, viewRow);
        described.push_back(listIndex);
    }
    if (described.empty()) return;
    emit dataChanged(index(top, 0), index(bottom, 3));
    for (const int listIndex : described) emit rowDescribed(listIndex);
    emit readingProgress(DescribedCount(), Count());
    if (pending_ == 0) emit allDescribed();
    // Rows sorted by what reading tells move once the answers have settled a little, not at
    // every batch.
    if (sortColumn_ > CFileListView::kSourceColumn && !resortDue_) {
        resortDue_ = true;
        QTimer::singleShot(pending_ == 0 ? 0 : 250, this, [this] {
            resortDue_ = false;
            if (sortColumn_ >= 0) ApplySort();
        });
    }
}

void CFileListModel::Remove(const std::vector<int>& positions) {
    std::vector<char> gone(rows_.size(), 0);
    std::vector<int> viewRows;
    for (const int position : positions) {
        if (position < 0 || size_t(position) >= rows_.size() || gone[size_t(position)]) continue;
        gone[size_t(position)] = 1;
        viewRows.push_back(viewRow_[size_t(position)]);
    }
    if (viewRows.empty()) return;
    const int pendingBefore = pending_;
    std::sort(viewRows.begin(), viewRows.end());
    // Stretches of neighbouring view rows, from the bottom up so the upper ones keep their rows.
    std::vector<std::pair<int, int>> stretches;
    for (const int viewRow : viewRows) {
        if (!stretches.empty() && stretches.back().second + 1 == viewRow)
            stretches.back().second = viewRow;
        else
            stretches.emplace_back(viewRow, viewRow);
    }
    const bool reset = stretches.size() > kMostRemovedStretches;
    if (reset) {
        beginResetModel();
        std::erase_if(order_, [&gone](int listIndex) { return gone[size_t(listIndex)] != 0; });
    } else {
        for (auto it = stretches.rbegin(); it != stretches.rend(); ++it) {
            beginRemoveRows(QModelIndex(), it->first, it->second);
            order_.erase(order_.begin() + it->first, order_.begin() + it->second + 1);
            endRemoveRows();
        }
    }
    // The rows that stay move up; the view's rows show the same files as before.
    std::vector<int> moved(rows_.size(), -1);
    size_t kept = 0;
    for (size_t n = 0; n < rows_.size(); ++n) {
        Row& row = rows_[n];
        if (gone[n]) {
            if (row.reading) --pending_;
            if (row.listed == FileId{})
                listedMissing_.erase(row.path);
            else
                listedIds_.erase(row.listed);
            notes_.erase(row.id);
            continue;
        }
        moved[n] = int(kept);
        if (kept != n) rows_[kept] = std::move(row);
        ++kept;
    }
    rows_.resize(kept);
    for (int& listIndex : order_) listIndex = moved[size_t(listIndex)];
    RebuildViewRows();
    if (reset) endResetModel();
    emit readingProgress(DescribedCount(), Count());
    // The rows still waiting were the ones removed.
    if (pendingBefore > 0 && pending_ == 0) emit allDescribed();
}

void CFileListModel::Clear() {
    beginResetModel();
    // Jobs the pool holds still answer, to ids no row has any more.
    rows_.clear();
    waiting_.clear();
    order_.clear();
    viewRow_.clear();
    notes_.clear();
    listedIds_.clear();
    listedMissing_.clear();
    pending_ = 0;
    endResetModel();
}

void CFileListModel::ResetStates() {
    notes_.clear();
    for (Row& row : rows_) row.state = row.found;
    if (rows_.empty()) return;
    emit dataChanged(index(0, 0), index(int(rows_.size()) - 1, 3));
    if (sortColumn_ == CFileListView::kStateColumn) ApplySort();
}

void CFileListModel::Refresh() {
    for (Row& row : rows_) {
        if (row.reading) continue;
        row.reading = row.queued = true;
        ++pending_;
        waiting_.push_back(row.id);
    }
    Feed();
    emit readingProgress(DescribedCount(), Count());
}

void CFileListModel::SetRowState(int index, FileState state, const QString& detail,
                                 const QString& warning) {
    if (index < 0 || size_t(index) >= rows_.size()) return;
    Row& row = rows_[size_t(index)];
    row.state = state;
    RunNote& note = notes_[row.id];
    note.detail = state == FileState::Failed ? CFileListView::FailureText(detail) : detail;
    // The state text stays what it is: a warning never makes a converted file look failed.
    note.warning = warning.isEmpty() ? QString() : CFileListView::WarningText(warning);
    const int viewRow = viewRow_[size_t(index)];
    emit dataChanged(this->index(viewRow, 0), this->index(viewRow, 3));
}

FileState CFileListModel::State(int index) const {
    return index >= 0 && size_t(index) < rows_.size() ? rows_[size_t(index)].state
                                                      : FileState::NotScheduled;
}

QString CFileListModel::Detail(int index) const {
    if (index < 0 || size_t(index) >= rows_.size()) return {};
    const auto note = notes_.find(rows_[size_t(index)].id);
    return note == notes_.end() ? QString() : note->second.detail;
}

QString CFileListModel::Warning(int index) const {
    if (index < 0 || size_t(index) >= rows_.size()) return {};
    const auto note = notes_.find(rows_[size_t(index)].id);
    return note == notes_.end() ? QString() : note->second.warning;
}

bool CFileListModel::IsDimmed(int index) const {
    return index >= 0 && size_t(index) < rows_.size() && rows_[size_t(index)].hidden;
}

int64_t CFileListModel::DurationMs(int index) const {
    return index >= 0 && size_t(index) < rows_.size() ? rows_[size_t(index)].durationMs : -1;
}

QString CFileListModel::Text(int index, int column) const {
    if (index < 0 || size_t(index) >= rows_.size()) return {};
    const Row& row = rows_[size_t(index)];
    switch (column) {
        case CFileListView::kSourceColumn:
            return FromUtf8(row.path);
        case CFileListView::kSizeColumn:
            return row.bytes < 0 ? QStringLiteral("---")
                                 : QString::fromStdString(FormatFileSize(uint64_t(row.bytes)));
        case CFileListView::kInfoColumn:
            return DescriptionOf(row);
        case CFileListView::kStateColumn:
            return CFileListView::StateText(row.state);
        default:
            return {};
    }
}

QString CFileListModel::ToolTip(int index, int column) const {
    if (index < 0 || size_t(index) >= rows_.size()) return {};
    const Row& row = rows_[size_t(index)];
    const bool ran = notes_.count(row.id) != 0;
    const QString tip = RunTip(row);
    switch (column) {
        case CFileListView::kSourceColumn:
            return tip.isEmpty() ? FromUtf8(row.path) : FromUtf8(row.path) + '\n' + tip;
        case CFileListView::kStateColumn:
            if (!ran && row.state == FileState::NotScheduled && row.reason != 0)
                return CFileListView::FailureText(FromUtf8(texts_[row.reason]));
            return tip;
        case CFileListView::kInfoColumn:
            return tip;
        default:
            return {};
    }
}

int CFileListModel::ViewRow(int index) const {
    return index >= 0 && size_t(index) < viewRow_.size() ? viewRow_[size_t(index)] : -1;
}

int CFileListModel::ListIndex(int viewRow) const {
    return viewRow >= 0 && size_t(viewRow) < order_.size() ? order_[size_t(viewRow)] : -1;
}

void CFileListModel::RebuildViewRows() {
    viewRow_.assign(rows_.size(), -1);
    for (size_t viewRow = 0; viewRow < order_.size(); ++viewRow)
        viewRow_[size_t(order_[viewRow])] = int(viewRow);
}

void CFileListModel::sort(int column, Qt::SortOrder order) {
    sortColumn_ = column >= 0 && column < 4 ? column : -1;
    sortOrder_ = order;
    ApplySort();
}

void CFileListModel::ApplySort() {
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    const QModelIndexList before = persistentIndexList();
    std::vector<int> listOf;
    listOf.reserve(size_t(before.size()));
    for (const QModelIndex& index : before) listOf.push_back(ListIndex(index.row()));

    for (size_t n = 0; n < order_.size(); ++n) order_[n] = int(n);
    // Texts shown in a column rank once, so the sort compares numbers, not strings.
    auto rankTexts = [](const std::vector<QString>& texts) {
        std::vector<int> byText(texts.size());
        for (size_t n = 0; n < texts.size(); ++n) byText[n] = int(n);
        std::stable_sort(byText.begin(), byText.end(), [&texts](int a, int b) {
            return texts[size_t(a)].localeAwareCompare(texts[size_t(b)]) < 0;
        });
        std::vector<int> rank(texts.size());
        for (size_t n = 0; n < byText.size(); ++n) {
            const bool same = n > 0 && texts[size_t(byText[n])] == texts[size_t(byText[n - 1])];
            rank[size_t(byText[n])] = same ? rank[size_t(byText[n - 1])] : int(n);
        }
        return rank;
    };
    std::vector<int> rank;  // by texts_ id, or by state
    if (sortColumn_ == CFileListView::kInfoColumn) {
        std::vector<QString> shown(texts_.size());
        Row probe;
        for (size_t id = 0; id < texts_.size(); ++id) {
            probe.description = uint32_t(id);
            shown[id] = DescriptionOf(probe);
        }
        rank = rankTexts(shown);
    } else if (sortColumn_ == CFileListView::kStateColumn) {
        std::vector<QString> shown;
        for (int state = 0; state <= int(FileState::Copied); ++state)
            shown.push_back(CFileListView::StateText(FileState(state)));
        rank = rankTexts(shown);
    }
    auto less = [this, &rank](int a, int b) {
        const Row& x = rows_[size_t(a)];
        const Row& y = rows_[size_t(b)];
        switch (sortColumn_) {
            case CFileListView::kSourceColumn:
                return x.path < y.path;
            case CFileListView::kSizeColumn:
                // Sizes by their value, not their text; "---" (no file) first.
                return x.bytes < y.bytes;
            case CFileListView::kInfoColumn:
                return rank[x.description] < rank[y.description];
            default:
                return rank[size_t(x.state)] < rank[size_t(y.state)];
        }
    };
    if (sortColumn_ >= 0) {
        // Equal rows keep the list's order, in either direction.
        if (sortOrder_ == Qt::AscendingOrder)
            std::stable_sort(order_.begin(), order_.end(), less);
        else
            std::stable_sort(order_.begin(), order_.end(),
                             [&less](int a, int b) { return less(b, a); });
    }
    RebuildViewRows();

    QModelIndexList after;
    after.reserve(before.size());
    for (qsizetype n = 0; n < before.size(); ++n) {
        const int viewRow = ViewRow(listOf[size_t(n)]);
        after.append(viewRow < 0 ? QModelIndex() : index(viewRow, before[n].column()));
    }
    changePersistentIndexList(before, after);
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

}  // namespace vlk
