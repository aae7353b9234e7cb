// SPDX-License-Identifier: GPL-3.0-or-later
// File list rows: texts from MakeFileRow, icons from the desktop's icon theme, dimmed hidden
// files, sorting, column widths and drops.
#include "app/CFileListView.h"

#include <QCoreApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QFutureWatcher>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMimeData>
#include <QPainter>
#include <QResizeEvent>
#include <QStyle>
#include <QUrl>
#include <QtConcurrent/QtConcurrentRun>
#include <algorithm>

#include <sys/stat.h>

#include "pipeline/FileRow.h"

namespace vlk {
namespace {

constexpr int kIndexRole = Qt::UserRole + 1;
constexpr int kSizeRole = Qt::UserRole + 2;
constexpr int kStateRole = Qt::UserRole + 3;
constexpr int kDetailRole = Qt::UserRole + 4;
constexpr int kWarningRole = Qt::UserRole + 5;

// What makes a description stale: another file at the path, or the same file changed.
std::string FileKey(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return path + '\n';
    return path + '\n' + std::to_string(st.st_dev) + ':' + std::to_string(st.st_ino) + ':' +
           std::to_string(st.st_size) + ':' + std::to_string(st.st_mtim.tv_sec) + '.' +
           std::to_string(st.st_mtim.tv_nsec);
}

QString FromUtf8(std::string_view text) {
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

// Sizes sort by their value, not by their text; "---" (no file) comes first.
class Row : public QTreeWidgetItem {
  public:
    using QTreeWidgetItem::QTreeWidgetItem;
    bool operator<(const QTreeWidgetItem& other) const override {
        const int column = treeWidget() ? treeWidget()->sortColumn() : 0;
        if (column == CFileListView::kSizeColumn)
            return data(0, kSizeRole).toDouble() < other.data(0, kSizeRole).toDouble();
        const int byText = text(column).localeAwareCompare(other.text(column));
        if (byText != 0) return byText < 0;
        // Equal texts keep the list's order.
        return data(0, kIndexRole).toInt() < other.data(0, kIndexRole).toInt();
    }
};

// The info readers' words, longest first so a word inside a longer one is not taken apart.
// The words of the readers' descriptions, which stay as they are for vlkconvert's scripts: the
// list shows them in the interface's language (the Chinese words in English, the English ones
// in Chinese), and joint stereo by its right name.
const char* const kDescriptionWords[] = {
    QT_TRANSLATE_NOOP("vlk::CFileListView", "未知音频文件格式"),
    QT_TRANSLATE_NOOP("vlk::CFileListView", "环绕立体声"),
    QT_TRANSLATE_NOOP("vlk::CFileListView", "立体声"),
    QT_TRANSLATE_NOOP("vlk::CFileListView", "双声道"),
    QT_TRANSLATE_NOOP("vlk::CFileListView", "单声"),
    QT_TRANSLATE_NOOP("vlk::CFileListView", "层"),
    QT_TRANSLATE_NOOP("vlk::CFileListView", "Not A Valid Audio File"),
    QT_TRANSLATE_NOOP("vlk::CFileListView", "No Audio Stream In File"),
    QT_TRANSLATE_NOOP("vlk::CFileListView", "Unsupported Audio Codec"),
    QT_TRANSLATE_NOOP("vlk::CFileListView", "Decoder Plug-in Missing"),
    QT_TRANSLATE_NOOP("vlk::CFileListView", "File Doesnot Exist Or In Use"),
    QT_TRANSLATE_NOOP("vlk::CFileListView", "Wave"),
    QT_TRANSLATE_NOOP("vlk::CFileListView", "Stereo"),
    QT_TRANSLATE_NOOP("vlk::CFileListView", "Mono"),
};

// What the tag copy says when a converted file's tags stay behind.
const char* const kWarnings[] = {
    QT_TRANSLATE_NOOP("vlk::TagWarning", "the tags could not be read"),
    QT_TRANSLATE_NOOP("vlk::TagWarning", "the tags could not be written"),
    QT_TRANSLATE_NOOP("vlk::TagWarning", "the tags could not be copied"),
    QT_TRANSLATE_NOOP("vlk::TagWarning", "source kept: it changed after it was converted"),
    QT_TRANSLATE_NOOP("vlk::TagWarning", "source kept: its output was replaced or removed"),
    QT_TRANSLATE_NOOP("vlk::TagWarning", "source kept: its output could not be flushed to disk"),
    QT_TRANSLATE_NOOP("vlk::TagWarning", "source kept: it could not be deleted"),
};

// The engines' reasons, as StepOutcome writes them.
const char* const kFailReasons[] = {
    QT_TRANSLATE_NOOP("vlk::FailReason", "source unreadable"),
    QT_TRANSLATE_NOOP("vlk::FailReason", "not this format"),
    QT_TRANSLATE_NOOP("vlk::FailReason", "no audio"),
    QT_TRANSLATE_NOOP("vlk::FailReason", "layout not supported"),
    QT_TRANSLATE_NOOP("vlk::FailReason", "plug-in missing"),
    QT_TRANSLATE_NOOP("vlk::FailReason", "codec error"),
    QT_TRANSLATE_NOOP("vlk::FailReason", "write failed"),
    QT_TRANSLATE_NOOP("vlk::FailReason", "output exists"),
    QT_TRANSLATE_NOOP("vlk::FailReason", "source changed"),
    QT_TRANSLATE_NOOP("vlk::FailReason", "output folder unusable"),
    QT_TRANSLATE_NOOP("vlk::FailReason", "out of resources"),
    QT_TRANSLATE_NOOP("vlk::FailReason", "verification failed"),
    QT_TRANSLATE_NOOP("vlk::FailReason", "unknown error"),
};

}  // namespace

CFileListView::CFileListView(QWidget* parent) : QTreeWidget(parent) {
    setObjectName(QStringLiteral("1135"));
    setColumnCount(4);
    setHeaderLabels({tr("源文件     "), tr("大小"), tr("文件信息        "), tr("状态  ")});
    for (int column = 0; column < 4; ++column)
        headerItem()->setTextAlignment(column, Qt::AlignLeft | Qt::AlignVCenter);
    setRootIsDecorated(false);
    setItemsExpandable(false);
    setUniformRowHeights(true);
    setAllColumnsShowFocus(true);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Sorting is done on a header click only, so rows stay in list order until the user asks.
    setSortingEnabled(false);
    header()->setSectionsClickable(true);
    header()->setSortIndicatorShown(false);
    header()->setSectionsMovable(false);
    header()->setStretchLastSection(false);
    header()->setSectionResizeMode(QHeaderView::Interactive);
    header()->setMinimumSectionSize(StateColumnMinimum());
    connect(header(), &QHeaderView::sectionClicked, this, &CFileListView::OnHeaderClicked);
    connect(header(), &QHeaderView::sectionResized, this, [this] {
        if (!fitting_) userSized_ = true;
    });
    setIconSize(QSize(16, 16));
    // Long paths keep their start and their file name; a cut description keeps both ends.
    setTextElideMode(Qt::ElideMiddle);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setAcceptDrops(true);
    viewport()->setAcceptDrops(true);
    setDragDropMode(QAbstractItemView::DropOnly);
    FitColumns();
}

QString CFileListView::StateText(FileState state) {
    switch (state) {
        case FileState::Scheduled:
            return tr("预定的   ");
        case FileState::NotScheduled:
            return tr("未预定的   ");
        case FileState::Done:
            return tr("完成");
        case FileState::Failed:
            return tr("发生错误     ");
        case FileState::Cancelled:
            return tr("已取消   ");
        case FileState::UpToDate:
            return tr("已是最新");
        case FileState::Copied:
            return tr("已复制");
    }
    return {};
}

QString CFileListView::DescriptionText(const std::string& description) {
    QString text = FromUtf8(description);
    for (const char* word : kDescriptionWords) {
        const QString source = QString::fromUtf8(word);
        const QString translated = tr(word);
        if (translated != source) text.replace(source, translated);
    }
    return text;
}

QString CFileListView::FailureText(const QString& text) {
    const qsizetype colon = text.indexOf(QLatin1String(": "));
    const QString reason = colon < 0 ? text : text.left(colon);
    for (const char* known : kFailReasons) {
        if (reason == QLatin1String(known)) {
            return QCoreApplication::translate("vlk::FailReason", known) +
                   (colon < 0 ? QString() : text.mid(colon));
        }
    }
    return text;
}

QString CFileListView::WarningText(const QString& text) {
    QString shown = text;
    for (const char* known : kWarnings) {
        if (text == QLatin1String(known))
            shown = QCoreApplication::translate("vlk::TagWarning", known);
    }
    return tr("警告: %1").arg(shown);
}

void CFileListView::Rebuild(const std::vector<std::string>& paths) {
    clear();
    items_.clear();
    QList<QTreeWidgetItem*> items;
    items.reserve(qsizetype(paths.size()));
    rowsByKey_.clear();
    std::vector<std::pair<std::string, std::string>> toDescribe;  // key, path
    std::vector<std::pair<int, std::string>> notConvertible;      // list position, reason
    for (const std::string& path : paths) {
        const FileRow row = MakeFileRow(path, false);
        QString description = DescriptionText(row.description);
        if (row.description.empty()) {
            const std::string key = FileKey(path);
            rowsByKey_[key].push_back(int(items.size()));
            if (const auto known = descriptions_.find(key); known != descriptions_.end()) {
                description = DescriptionText(known->second);
                if (const auto refused = refused_.find(key); refused != refused_.end())
                    notConvertible.emplace_back(int(items.size()), refused->second);
            } else {
                description = tr("正在读取…");
                if (probing_.insert(key).second) toDescribe.emplace_back(key, path);
            }
        }
        auto* item = new Row(
            QStringList{FromUtf8(row.path), FromUtf8(row.size), description, StateText(row.state)});
        item->setData(0, kIndexRole, int(items.size()));
        item->setData(0, kSizeRole, row.size == "---" ? -1.0 : std::atof(row.size.c_str()));
        item->setData(0, kStateRole, int(row.state));
        item->setToolTip(kSourceColumn, item->text(kSourceColumn));
        if (!row.reason.empty()) item->setToolTip(kStateColumn, FailureText(FromUtf8(row.reason)));
        const QFileInfo info(FromUtf8(path));
        const QIcon icon = iconProvider_.icon(info);
        if (row.hidden) {
            // The dimmed look of a hidden file: grey text and a greyed icon.
            const QColor grey = palette().color(QPalette::Disabled, QPalette::Text);
            for (int column = 0; column < 4; ++column) item->setForeground(column, grey);
            item->setIcon(kSourceColumn, icon.pixmap(16, 16, QIcon::Disabled));
            item->setData(kSourceColumn, Qt::UserRole, true);
        } else {
            item->setIcon(kSourceColumn, icon);
        }
        items.append(item);
        items_.push_back(item);
    }
    addTopLevelItems(items);
    for (const auto& [index, reason] : notConvertible) MarkNotConvertible(Item(index), reason);
    for (QTreeWidgetItem* item : items) ColourState(item);
    ApplySort();
    FitColumns();
    if (!items.isEmpty()) scrollToItem(items.last());
    for (const auto& [key, path] : toDescribe) Describe(key, path);
}

void CFileListView::Describe(const std::string& key, const std::string& path) {
    // The watcher belongs to the list: if the list goes first, the answer is dropped.
    auto* watcher = new QFutureWatcher<FileRow>(this);
    connect(watcher, &QFutureWatcher<FileRow>::finished, this, [this, watcher, key] {
        const FileRow described = watcher->result();
        const std::string& description = described.description;
        watcher->deleteLater();
        probing_.erase(key);
        descriptions_[key] = description;
        if (described.state == FileState::NotScheduled) refused_[key] = described.reason;
        const auto rows = rowsByKey_.find(key);
        if (rows == rowsByKey_.end()) return;
        for (const int index : rows->second) {
            if (QTreeWidgetItem* item = Item(index)) {
                item->setText(kInfoColumn, DescriptionText(description));
                // What reading it showed cannot be converted is said at once, not at run time.
                if (described.state == FileState::NotScheduled &&
                    State(item) == FileState::Scheduled)
                    MarkNotConvertible(item, described.reason);
            }
        }
        if (sortColumn_ == kInfoColumn) ApplySort();
        FitColumns();
        for (const int index : rows->second) emit rowDescribed(index);
    });
    watcher->setFuture(QtConcurrent::run([path] { return MakeFileRow(path); }));
}

void CFileListView::Clear() {
    clear();
    items_.clear();
    rowsByKey_.clear();
    FitColumns();
}

void CFileListView::paintEvent(QPaintEvent* event) {
    QTreeWidget::paintEvent(event);
    if (topLevelItemCount() > 0) return;
    QPainter painter(viewport());
    painter.setPen(palette().color(QPalette::PlaceholderText));
    painter.drawText(viewport()->rect().adjusted(8, 8, -8, -8), Qt::AlignCenter | Qt::TextWordWrap,
                     tr("把音频文件或文件夹拖到这里，或者用“文件”菜单添加。"));
}

QTreeWidgetItem* CFileListView::Item(int index) const {
    return index >= 0 && size_t(index) < items_.size() ? items_[size_t(index)] : nullptr;
}

int CFileListView::IndexOf(const QTreeWidgetItem* item) {
    return item ? item->data(0, kIndexRole).toInt() : -1;
}

QString CFileListView::Detail(const QTreeWidgetItem* item) {
    return item ? item->data(0, kDetailRole).toString() : QString();
}

QString CFileListView::Warning(const QTreeWidgetItem* item) {
    return item ? item->data(0, kWarningRole).toString() : QString();
}

FileState CFileListView::State(const QTreeWidgetItem* item) {
    return item ? FileState(item->data(0, kStateRole).toInt()) : FileState::NotScheduled;
}

void CFileListView::SetRowState(int index, FileState state, const QString& detail,
                                const QString& warning) {
    QTreeWidgetItem* item = Item(index);
    if (!item) return;
    item->setText(kStateColumn, StateText(state));
    item->setData(0, kStateRole, int(state));
    const QString shown = state == FileState::Failed ? FailureText(detail) : detail;
    item->setData(0, kDetailRole, shown);
    // The state text stays what it is: a warning never makes a converted file look failed.
    const QString warned = warning.isEmpty() ? QString() : WarningText(warning);
    item->setData(0, kWarningRole, warned);
    QString tip;
    if (state == FileState::Failed && !shown.isEmpty())
        tip = tr("发生错误: %1").arg(shown);
    else if (state == FileState::Done && !shown.isEmpty())
        tip = tr("输出到 %1").arg(shown);
    if (!warned.isEmpty()) tip += (tip.isEmpty() ? QString() : QStringLiteral("\n")) + warned;
    item->setToolTip(kStateColumn, tip);
    item->setToolTip(kInfoColumn, tip);
    item->setToolTip(kSourceColumn, tip.isEmpty() ? item->text(kSourceColumn)
                                                  : item->text(kSourceColumn) + '\n' + tip);
    ColourState(item);
}

void CFileListView::MarkNotConvertible(QTreeWidgetItem* item, const std::string& reason) {
    if (!item) return;
    item->setText(kStateColumn, StateText(FileState::NotScheduled));
    item->setData(0, kStateRole, int(FileState::NotScheduled));
    if (!reason.empty()) item->setToolTip(kStateColumn, FailureText(FromUtf8(reason)));
    ColourState(item);
}

void CFileListView::ColourState(QTreeWidgetItem* item) const {
    // Failed rows in red and converted ones in green stand out in a long list; a file that
    // will not convert is greyed.
    QBrush brush;
    switch (State(item)) {
        case FileState::Failed:
            brush = QColor(0xB0, 0x20, 0x20);
            break;
        case FileState::Done:
            brush = QColor(0x20, 0x80, 0x30);
            break;
        case FileState::NotScheduled:
            brush = palette().brush(QPalette::Disabled, QPalette::Text);
            break;
        default:
            break;
    }
    item->setForeground(kStateColumn, brush);
}

std::vector<int> CFileListView::SelectedRows() const {
    std::vector<int> rows;
    for (size_t i = 0; i < items_.size(); ++i) {
        if (items_[i]->isSelected()) rows.push_back(int(i));
    }
    return rows;
}

QString CFileListView::Text(int index, int column) const {
    const QTreeWidgetItem* item = Item(index);
    return item ? item->text(column) : QString();
}

bool CFileListView::IsDimmed(int index) const {
    const QTreeWidgetItem* item = Item(index);
    return item && item->data(kSourceColumn, Qt::UserRole).toBool();
}

int CFileListView::StateColumnMinimum() const {
    // The delegate keeps a focus-frame margin plus one pixel free on each side of the text.
    const int margin = 2 * (style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, this) + 1);
    const QFontMetrics metrics(font());
    int widest = 0;
    for (FileState state : {FileState::Scheduled, FileState::NotScheduled, FileState::Done,
                            FileState::Failed, FileState::Cancelled}) {
        widest = std::max(widest, metrics.horizontalAdvance(StateText(state)));
    }
    return std::max(widest + margin + 4, header()->sectionSizeHint(kStateColumn));
}

QByteArray CFileListView::SaveColumns() const {
    return header()->saveState();
}

void CFileListView::RestoreColumns(const QByteArray& state) {
    if (state.isEmpty() || !header()->restoreState(state)) return;
    header()->setMinimumSectionSize(StateColumnMinimum());
    if (columnWidth(kStateColumn) < StateColumnMinimum())
        setColumnWidth(kStateColumn, StateColumnMinimum());
    userSized_ = true;
    if (header()->isSortIndicatorShown()) {
        sortColumn_ = header()->sortIndicatorSection();
        sortOrder_ = header()->sortIndicatorOrder();
    }
}

void CFileListView::OnHeaderClicked(int column) {
    sortOrder_ = column == sortColumn_ && sortOrder_ == Qt::AscendingOrder ? Qt::DescendingOrder
                                                                           : Qt::AscendingOrder;
    sortColumn_ = column;
    ApplySort();
}

void CFileListView::ApplySort() {
    header()->setSortIndicatorShown(sortColumn_ >= 0);
    if (sortColumn_ < 0) return;
    header()->setSortIndicator(sortColumn_, sortOrder_);
    sortItems(sortColumn_, sortOrder_);
}

void CFileListView::FitColumns() {
    fitting_ = true;
    if (!userSized_) {
        for (int column = 0; column < 4; ++column) resizeColumnToContents(column);
    }
    if (columnWidth(kStateColumn) < StateColumnMinimum())
        setColumnWidth(kStateColumn, StateColumnMinimum());
    if (userSized_) {
        // Restored widths may leave the format cut: it takes what it lacks from the path column
        // as long as that keeps its header's width.
        const int lacking = sizeHintForColumn(kInfoColumn) - columnWidth(kInfoColumn);
        const int spare = columnWidth(kSourceColumn) - header()->sectionSizeHint(kSourceColumn);
        const int moved = std::min(lacking, spare);
        if (moved > 0) {
            setColumnWidth(kSourceColumn, columnWidth(kSourceColumn) - moved);
            setColumnWidth(kInfoColumn, columnWidth(kInfoColumn) + moved);
        }
    }
    if (!userSized_) {
        // The path column takes the room the others leave (down to its header), eliding the
        // start of long paths so the file names stay readable; the tooltip shows the whole path.
        const int others =
            columnWidth(kSizeColumn) + columnWidth(kInfoColumn) + columnWidth(kStateColumn);
        // Measured from the frame, which is right before the first show too, less a vertical
        // scroll bar's width, which a long list will need.
        const int room =
            contentsRect().width() - style()->pixelMetric(QStyle::PM_ScrollBarExtent) - others;
        setColumnWidth(kSourceColumn, std::max(room, header()->sectionSizeHint(kSourceColumn)));
    }
    fitting_ = false;
}

void CFileListView::resizeEvent(QResizeEvent* event) {
    QTreeWidget::resizeEvent(event);
    if (!userSized_) {
        FitColumns();
    } else if (event->oldSize().isValid()) {
        // Columns sized by hand keep their widths; the path column takes what the window gains.
        const int gained = event->size().width() - event->oldSize().width();
        fitting_ = true;
        setColumnWidth(kSourceColumn, std::max(columnWidth(kSourceColumn) + gained,
                                               header()->sectionSizeHint(kSourceColumn)));
        fitting_ = false;
    }
}

void CFileListView::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Delete || event->key() == Qt::Key_Backspace) {
        event->accept();
        emit removeRequested();
        return;
    }
    QTreeWidget::keyPressEvent(event);
}

QStringList CFileListView::LocalPaths(const QMimeData* data) {
    QStringList paths;
    if (!data || !data->hasUrls()) return paths;
    for (const QUrl& url : data->urls()) {
        if (url.isLocalFile()) paths.append(url.toLocalFile());
    }
    return paths;
}

void CFileListView::dragEnterEvent(QDragEnterEvent* event) {
    if (LocalPaths(event->mimeData()).isEmpty()) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
}

void CFileListView::dragMoveEvent(QDragMoveEvent* event) {
    if (LocalPaths(event->mimeData()).isEmpty()) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
}

void CFileListView::dropEvent(QDropEvent* event) {
    const QStringList paths = LocalPaths(event->mimeData());
    if (paths.isEmpty()) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
    emit pathsDropped(paths);
}

}  // namespace vlk
