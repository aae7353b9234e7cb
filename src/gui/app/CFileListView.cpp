// SPDX-License-Identifier: GPL-3.0-or-later
// The file list's view: its texts in the interface's language, column widths, sorting by a header
// click, selection by list position, keys and drops.
#include "app/CFileListView.h"

#include <QCoreApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMimeData>
#include <QPainter>
#include <QResizeEvent>
#include <QStyle>
#include <QTimer>
#include <QUrl>
#include <algorithm>

#include "app/CFileListModel.h"

namespace vlk {
namespace {

// Builds the QString from the view's explicit length, so the text need not end in a null and is
// decoded as UTF-8.
QString FromUtf8(std::string_view text) {
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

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
    QT_TRANSLATE_NOOP("vlk::CFileListView", "Not A Valid MonkeysAudio File"),
    QT_TRANSLATE_NOOP("vlk::CFileListView", "Not A Valid OggVorbis File"),
    QT_TRANSLATE_NOOP("vlk::CFileListView", "Not A Valid PCM Wave File"),
    QT_TRANSLATE_NOOP("vlk::CFileListView", "Not A Valid TwinVQ File"),
    QT_TRANSLATE_NOOP("vlk::CFileListView", "Not A Valid Wave File"),
    QT_TRANSLATE_NOOP("vlk::CFileListView", "Not a Valid MPEG File"),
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

CFileListView::CFileListView(QWidget* parent)
    : QTreeView(parent), model_(new CFileListModel(this)), fitTimer_(new QTimer(this)) {
    setObjectName(QStringLiteral("1135"));
    // The dimmed colour is handed over before setModel so the first paint already has it;
    // changeEvent hands it over again when the palette changes.
    model_->SetDimmedBrush(palette().brush(QPalette::Disabled, QPalette::Text));
    setModel(model_);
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
    // The indicator stays hidden until ApplySort or RestoreColumns sets a sort column, so list
    // order shows no arrow.
    header()->setSortIndicatorShown(false);
    // Sections stay in place so the Column values keep naming the same columns in widths, hints
    // and saved state.
    header()->setSectionsMovable(false);
    // The last column does not stretch: FitColumns and resizeEvent give the spare room to the
    // source column instead.
    header()->setStretchLastSection(false);
    header()->setSectionResizeMode(QHeaderView::Interactive);
    // The minimum holds for every section, so no column can be dragged narrower than the state
    // column's texts need.
    header()->setMinimumSectionSize(StateColumnMinimum());
    // Fitting a column looks at the rows in sight and a few around them, never all of them.
    header()->setResizeContentsPrecision(200);
    connect(header(), &QHeaderView::sectionClicked, this, &CFileListView::OnHeaderClicked);
    // setColumnWidth also emits sectionResized; FitColumns and resizeEvent raise fitting_ around
    // their own changes so that only a drag or a restore marks the columns as sized by hand.
    // Nothing here lowers userSized_ again.
    connect(header(), &QHeaderView::sectionResized, this, [this] {
        if (!fitting_) userSized_ = true;
    });
    setIconSize(QSize(16, 16));
    // Long paths keep their start and their file name; a cut description keeps both ends.
    setTextElideMode(Qt::ElideMiddle);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setAcceptDrops(true);
    // Drops arrive at the viewport, so it must accept them as well as the view.
    viewport()->setAcceptDrops(true);
    setDragDropMode(QAbstractItemView::DropOnly);
    fitTimer_->setSingleShot(true);
    fitTimer_->setInterval(200);
    connect(fitTimer_, &QTimer::timeout, this, &CFileListView::FitColumns);
    connect(model_, &CFileListModel::rowDescribed, this, &CFileListView::rowDescribed);
    connect(model_, &CFileListModel::readingProgress, this, [this](int described, int total) {
        // The timer is started only when idle and is single-shot, so a burst of batches fits the
        // columns once, 200 ms after its first batch, not pushed back by each later one.
        if (!fitTimer_->isActive()) fitTimer_->start();
        emit readingProgress(described, total);
    });
    connect(model_, &CFileListModel::allDescribed, this, &CFileListView::allDescribed);
    FitColumns();
}

// These texts also give the header's size hints, which the source and state columns use as their
// narrowest widths.
QString CFileListView::HeaderText(int column) {
    switch (column) {
        case kSourceColumn:
            return tr("源文件     ");
        case kSizeColumn:
            return tr("大小");
        case kInfoColumn:
            return tr("文件信息        ");
        case kStateColumn:
            return tr("状态  ");
        default:
            return {};
    }
}

QString CFileListView::ReadingText() {
    return tr("正在读取…");
}

// Each enumerator has its case and there is no default; the return after the switch answers an
// empty text for any other value.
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

// Each known word found in the description is replaced by its translation, in the table's order:
// "Not A Valid PCM Wave File" is replaced whole before "Wave" is tried. Words left untranslated
// are skipped; matching is exact and case-sensitive.
QString CFileListView::DescriptionText(const std::string& description) {
    QString text = FromUtf8(description);
    for (const char* word : kDescriptionWords) {
        const QString source = QString::fromUtf8(word);
        const QString translated = tr(word);
        if (translated != source) text.replace(source, translated);
    }
    return text;
}

// Splits at the first ": ", e.g. "write failed: disk full" gives the reason "write failed", which
// is translated, and keeps ": disk full" with its separator. A reason not in kFailReasons leaves
// the whole text as given.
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

// A warning not in kWarnings is shown in its own words; either way it gets the same translated
// prefix.
QString CFileListView::WarningText(const QString& text) {
    QString shown = text;
    for (const char* known : kWarnings) {
        if (text == QLatin1String(known))
            shown = QCoreApplication::translate("vlk::TagWarning", known);
    }
    return tr("警告: %1").arg(shown);
}

// Every path may be left out as already listed, so the row count is compared to decide whether
// anything needs scrolling and fitting.
std::vector<size_t> CFileListView::Append(std::vector<std::string> paths) {
    const int before = model_->Count();
    std::vector<size_t> listed = model_->Append(std::move(paths));
    if (model_->Count() > before) {
        // The last row added comes into sight.
        scrollTo(ModelIndex(model_->Count() - 1));
        FitColumns();
    }
    return listed;
}

void CFileListView::Remove(const std::vector<int>& positions) {
    model_->Remove(positions);
}

// Clearing first empties the model's record of listed files, so Append does not leave out paths
// only because the old rows named them.
void CFileListView::Rebuild(const std::vector<std::string>& paths) {
    model_->Clear();
    Append(paths);
}

void CFileListView::ResetStates(bool readChanged) {
    model_->ResetStates();
    // States are reset whether or not anything is read again; only then are the changed files
    // read, if asked for.
    if (readChanged) model_->Refresh();
}

bool CFileListView::Described() const {
    return model_->Described();
}

void CFileListView::Clear() {
    model_->Clear();
    FitColumns();
}

int CFileListView::RowCount() const {
    return model_->Count();
}

void CFileListView::paintEvent(QPaintEvent* event) {
    QTreeView::paintEvent(event);
    // The placeholder is drawn over the base painting, and only while there are no rows.
    if (model_->Count() > 0) return;
    QPainter painter(viewport());
    painter.setPen(palette().color(QPalette::PlaceholderText));
    painter.drawText(viewport()->rect().adjusted(8, 8, -8, -8), Qt::AlignCenter | Qt::TextWordWrap,
                     tr("把音频文件或文件夹拖到这里，或者用“文件”菜单添加。"));
}

void CFileListView::changeEvent(QEvent* event) {
    QTreeView::changeEvent(event);
    // The model drops the texts it keeps, so the next data() call makes them in the new language.
    if (event->type() == QEvent::LanguageChange) model_->ForgetTexts();
    if (event->type() == QEvent::PaletteChange)
        model_->SetDimmedBrush(palette().brush(QPalette::Disabled, QPalette::Text));
}

void CFileListView::SetRowState(int index, FileState state, const QString& detail,
                                const QString& warning) {
    model_->SetRowState(index, state, detail, warning);
}

// Selection ranges are in view rows; each is mapped to its list position, then sorted and made
// unique. Under a sort, view rows 0..1 may be positions 5 and 2, answered as {2, 5}; overlapping
// ranges would otherwise repeat a position.
std::vector<int> CFileListView::SelectedRows() const {
    std::vector<int> rows;
    for (const QItemSelectionRange& range : selectionModel()->selection()) {
        for (int viewRow = range.top(); viewRow <= range.bottom(); ++viewRow)
            rows.push_back(model_->ListIndex(viewRow));
    }
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    return rows;
}

QString CFileListView::Text(int index, int column) const {
    return model_->Text(index, column);
}

QString CFileListView::ToolTip(int index, int column) const {
    return model_->ToolTip(index, column);
}

bool CFileListView::IsDimmed(int index) const {
    return model_->IsDimmed(index);
}

FileState CFileListView::State(int index) const {
    return model_->State(index);
}

QString CFileListView::Detail(int index) const {
    return model_->Detail(index);
}

QString CFileListView::Warning(int index) const {
    return model_->Warning(index);
}

// One entry per list position, -1 where the model has no length.
std::vector<int64_t> CFileListView::DurationsMs() const {
    std::vector<int64_t> durations(size_t(model_->Count()));
    for (size_t n = 0; n < durations.size(); ++n) durations[n] = model_->DurationMs(int(n));
    return durations;
}

QModelIndex CFileListView::ModelIndex(int index, int column) const {
    const int viewRow = model_->ViewRow(index);
    // A negative view row answers an invalid index, which SelectRow takes as nothing to select.
    return viewRow < 0 ? QModelIndex() : model_->index(viewRow, column);
}

int CFileListView::IndexOf(const QModelIndex& index) const {
    return index.isValid() ? model_->ListIndex(index.row()) : -1;
}

void CFileListView::SelectRow(int index) {
    const QModelIndex cell = ModelIndex(index);
    if (!cell.isValid()) return;
    // ClearAndSelect with Rows replaces the whole selection with this full row and makes it
    // current.
    selectionModel()->setCurrentIndex(
        cell, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    scrollTo(cell);
}

// Measures the texts of the states named below, adds the side margins and 4 more pixels, and never
// goes under the header's own hint. With a focus margin of 2 the margin is 6; a widest text of 70
// gives 80.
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
    // An empty or rejected state leaves the columns as FitColumns made them.
    if (state.isEmpty() || !header()->restoreState(state)) return;
    // Measured again with the current font and language, which may differ from those the state was
    // saved under.
    header()->setMinimumSectionSize(StateColumnMinimum());
    if (columnWidth(kStateColumn) < StateColumnMinimum())
        setColumnWidth(kStateColumn, StateColumnMinimum());
    // Restored widths are kept from now on: FitColumns only moves width into the info column.
    userSized_ = true;
    if (header()->isSortIndicatorShown()) {
        // The sort indicator is copied back so the next header click toggles from the restored
        // sort.
        sortColumn_ = header()->sortIndicatorSection();
        sortOrder_ = header()->sortIndicatorOrder();
        model_->sort(sortColumn_, sortOrder_);
    }
}

// A click on the sorted column while ascending turns it descending; any other click sorts
// ascending. Three clicks on one column give ascending, descending, ascending; a click never
// returns to list order.
void CFileListView::OnHeaderClicked(int column) {
    sortOrder_ = column == sortColumn_ && sortOrder_ == Qt::AscendingOrder ? Qt::DescendingOrder
                                                                           : Qt::AscendingOrder;
    sortColumn_ = column;
    ApplySort();
}

void CFileListView::ApplySort() {
    // Column -1 hides the indicator and the model puts the rows back in list order.
    header()->setSortIndicatorShown(sortColumn_ >= 0);
    if (sortColumn_ >= 0) header()->setSortIndicator(sortColumn_, sortOrder_);
    model_->sort(sortColumn_, sortOrder_);
}

void CFileListView::FitColumns() {
    // Raised so the widths set below do not count as sized by hand.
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
        // Example: the info column needs 180 and has 150, so 30 is lacking; the source column is
        // 300 with a hint of 120, so 180 is spare; 30 moves. A negative lack moves nothing.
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
        // Example: 900 px of contents, a 16 px scroll bar and 400 px of other columns leave 484
        // for the source column, unless its header needs more.
        setColumnWidth(kSourceColumn, std::max(room, header()->sectionSizeHint(kSourceColumn)));
    }
    fitting_ = false;
}

void CFileListView::resizeEvent(QResizeEvent* event) {
    QTreeView::resizeEvent(event);
    if (!userSized_) {
        FitColumns();
    } else if (event->oldSize().isValid()) {
        // Columns sized by hand keep their widths; the path column takes what the window gains.
        const int gained = event->size().width() - event->oldSize().width();
        fitting_ = true;
        // Growing by 100 px widens the source column by 100; shrinking stops at its header's hint,
        // after which the horizontal scroll bar takes over.
        setColumnWidth(kSourceColumn, std::max(columnWidth(kSourceColumn) + gained,
                                               header()->sectionSizeHint(kSourceColumn)));
        fitting_ = false;
    }
}

void CFileListView::keyPressEvent(QKeyEvent* event) {
    // Both keys are accepted and kept from the base view; the rows are taken out by whoever
    // handles removeRequested.
    if (event->key() == Qt::Key_Delete || event->key() == Qt::Key_Backspace) {
        event->accept();
        emit removeRequested();
        return;
    }
    QTreeView::keyPressEvent(event);
}

QStringList CFileListView::LocalPaths(const QMimeData* data) {
    QStringList paths;
    if (!data || !data->hasUrls()) return paths;
    for (const QUrl& url : data->urls()) {
        // URLs that are not local files are dropped; null data or data without URLs gives an empty
        // list.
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

// The check is repeated here instead of leaving it to the base view, so a drop is accepted
// anywhere over the list, on rows or on empty space.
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
    // The view adds nothing itself: the paths, folders included, go out as given to whoever
    // handles pathsDropped.
    emit pathsDropped(paths);
}

}  // namespace vlk
