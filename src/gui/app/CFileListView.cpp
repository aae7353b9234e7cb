// File list rows: texts from MakeFileRow, icons from the desktop's icon theme, dimmed hidden files.
#include "app/CFileListView.h"

#include <QFileInfo>
#include <QHeaderView>
#include <QStyle>
#include <algorithm>

#include "pipeline/FileRow.h"

namespace vlk {
namespace {

QString FromUtf8(std::string_view text) {
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

}  // namespace

CFileListView::CFileListView(QWidget* parent) : QTreeWidget(parent) {
    setObjectName(QStringLiteral("1135"));
    setColumnCount(4);
    setHeaderLabels({QStringLiteral("源文件     "), QStringLiteral("大小"),
                     QStringLiteral("文件信息        "), QStringLiteral("状态  ")});
    for (int column = 0; column < 4; ++column)
        headerItem()->setTextAlignment(column, Qt::AlignLeft | Qt::AlignVCenter);
    setRootIsDecorated(false);
    setItemsExpandable(false);
    setUniformRowHeights(true);
    setAllColumnsShowFocus(true);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSortingEnabled(false);
    header()->setSectionsClickable(false);
    header()->setSectionsMovable(false);
    header()->setStretchLastSection(false);
    setIconSize(QSize(16, 16));
    setTextElideMode(Qt::ElideLeft);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    FitColumns();
}

void CFileListView::Rebuild(const std::vector<std::string>& paths) {
    clear();
    QList<QTreeWidgetItem*> items;
    items.reserve(qsizetype(paths.size()));
    for (const std::string& path : paths) {
        const FileRow row = MakeFileRow(path);
        auto* item =
            new QTreeWidgetItem({FromUtf8(row.path), FromUtf8(row.size), FromUtf8(row.description),
                                 FromUtf8(FileStateText(row.state))});
        item->setToolTip(kSourceColumn, item->text(kSourceColumn));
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
    }
    addTopLevelItems(items);
    FitColumns();
    if (!items.isEmpty()) scrollToItem(items.last());
}

void CFileListView::Clear() {
    clear();
    FitColumns();
}

void CFileListView::SetRowState(int row, FileState state, const QString& reason) {
    QTreeWidgetItem* item = topLevelItem(row);
    if (!item) return;
    item->setText(kStateColumn, FromUtf8(FileStateText(state)));
    item->setToolTip(kStateColumn, reason);
}

std::vector<int> CFileListView::SelectedRows() const {
    std::vector<int> rows;
    for (int row = 0; row < topLevelItemCount(); ++row) {
        if (topLevelItem(row)->isSelected()) rows.push_back(row);
    }
    return rows;
}

QString CFileListView::Text(int row, int column) const {
    const QTreeWidgetItem* item = topLevelItem(row);
    return item ? item->text(column) : QString();
}

bool CFileListView::IsDimmed(int row) const {
    const QTreeWidgetItem* item = topLevelItem(row);
    return item && item->data(kSourceColumn, Qt::UserRole).toBool();
}

void CFileListView::FitColumns() {
    // With no rows the contents are the headers alone.
    for (int column = 0; column < 4; ++column) resizeColumnToContents(column);
    // Long paths would push the state column out of sight; the path column gives way first
    // (down to its header), eliding the start of each path so the file names stay readable; the
    // tooltip shows the whole path.
    const int others =
        columnWidth(kSizeColumn) + columnWidth(kInfoColumn) + columnWidth(kStateColumn);
    // Measured from the frame, which is right before the first show too, less a vertical
    // scroll bar's width, which a long list will need.
    const int room =
        contentsRect().width() - style()->pixelMetric(QStyle::PM_ScrollBarExtent) - others;
    if (columnWidth(kSourceColumn) > room) {
        const int headerWidth = header()->sectionSizeHint(kSourceColumn);
        setColumnWidth(kSourceColumn, qMax(room, headerWidth));
    }
}

}  // namespace vlk
