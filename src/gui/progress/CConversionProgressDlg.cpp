// SPDX-License-Identifier: GPL-3.0-or-later
// The progress window: timers, the lines of the files in flight, Skip and the close request over
// the conversion scheduler.
#include "progress/CConversionProgressDlg.h"

#include <QCloseEvent>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QMetaObject>
#include <QProgressBar>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QTimerEvent>
#include <algorithm>
#include <set>

#include "support/CXTargetButton.h"
#include "support/DialogUnits.h"

namespace vlk {
namespace {

constexpr int kSchedulingInterval = 200;
constexpr int kProgressInterval = 50;
constexpr int kSkipIcon = 184;
constexpr int kStopIcon = 195;
// Every file weighs at least this many bytes in the overall bar: starting and ending a file
// takes time of its own, however short its audio.
constexpr qint64 kLeastWeight = 64 * 1024;
// A file's line in dialog units: Skip at its top right, the bar beside it, the name under the
// bar, and air before the next line so a name reads with the bar above it. The first line's top
// is where the window always had its Skip button.
constexpr int kLinesTop = 10;
constexpr int kLineHeight = 25;
constexpr int kLinePitch = 30;
// More files at once than this scroll inside the window rather than grow it past the screen.
constexpr int kLinesInView = 8;
constexpr int kWidth = 274;

QString FromUtf8(std::string_view text) {
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

}  // namespace

CConversionProgressDlg::CConversionProgressDlg(QWidget* parent,
                                               ConversionScheduler::EngineLookup lookup)
    : QDialog(parent), lookup_(lookup) {
    setObjectName(QStringLiteral("175"));
    setWindowTitle(tr("转换进度"));
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                   Qt::WindowCloseButtonHint | Qt::WindowStaysOnTopHint);
    setFont(DialogUnits::DialogFont());
    const DialogUnits du(font());

    linesArea_ = new QScrollArea(this);
    linesArea_->setFrameShape(QFrame::NoFrame);
    // The focus goes to the Skip buttons, as it did before the lines had a scroll area.
    linesArea_->setFocusPolicy(Qt::NoFocus);
    linesArea_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    linesArea_->viewport()->setAutoFillBackground(false);
    linesBox_ = new QWidget;
    linesArea_->setWidget(linesBox_);
    // The lines sit on the window's own background, as if placed on it directly.
    linesBox_->setAutoFillBackground(false);
    statusLine_ = du.Place(new QLabel(tr("空闲"), this), 1132, 7, 7, 202, 8);
    filesLine_ = new QLabel(this);
    filesLine_->setObjectName(QStringLiteral("files"));
    overallBar_ = new QProgressBar(this);
    overallBar_->setObjectName(QStringLiteral("overall"));
    overallBar_->setRange(0, 100);
    overallBar_->setTextVisible(true);
    timeLine_ = new QLabel(this);
    timeLine_->setObjectName(QStringLiteral("time"));
    stopButton_ = new CXTargetButton(tr("停止(&T)"), this);
    stopButton_->setObjectName(QStringLiteral("stop"));
    stopButton_->SetIcon(kStopIcon, CXTargetButton::kIconLeft);
    stopButton_->setAutoDefault(false);
    connect(stopButton_, &QPushButton::clicked, this, &CConversionProgressDlg::OnStop);
    LayOutLines(1);
}

CConversionProgressDlg::FileLine CConversionProgressDlg::MakeLine(QWidget* parent, int line) {
    const DialogUnits du(font());
    const int top = line * kLinePitch;
    FileLine made{};
    made.skip =
        du.Place(new CXTargetButton(tr("跳过"), parent), line == 0 ? 1136 : 0, 217, top, 50, 14);
    made.skip->SetIcon(kSkipIcon, CXTargetButton::kIconLeft);
    made.bar = du.Place(new QProgressBar(parent), line == 0 ? 1007 : 0, 7, top + 5, 204, 9);
    made.bar->setRange(0, 100);
    made.bar->setValue(0);
    made.bar->setTextVisible(false);
    made.name = du.Place(new QLabel(parent), 0, 7, top + 17, 260, 8);
    if (line == 0) {
        made.name->setObjectName(QStringLiteral("file"));
    } else {
        const QString suffix = QString::number(line);
        made.skip->setObjectName(QStringLiteral("skip") + suffix);
        made.bar->setObjectName(QStringLiteral("bar") + suffix);
        made.name->setObjectName(QStringLiteral("file") + suffix);
    }
    connect(made.skip, &QPushButton::clicked, this, [this, line] { SkipLine(line); });
    return made;
}

void CConversionProgressDlg::LayOutLines(int lines) {
    lines = std::clamp(lines, 1, kMaxFilesAtOnce);
    while (int(lines_.size()) < lines) lines_.push_back(MakeLine(linesBox_, int(lines_.size())));
    const DialogUnits du(font());
    const int inView = std::min(lines, kLinesInView);
    const int scrollBar =
        lines > kLinesInView ? style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this) : 0;
    const int extra = (inView - 1) * kLinePitch;
    linesBox_->resize(du.X(kWidth), du.Y(kLineHeight + (lines - 1) * kLinePitch));
    linesArea_->setGeometry(
        du.Rect(0, kLinesTop, kWidth, kLineHeight + extra).adjusted(0, 0, scrollBar, 0));
    linesArea_->verticalScrollBar()->setSingleStep(du.Y(kLinePitch));
    du.Place(filesLine_, 0, 7, 39 + extra, 202, 8);
    du.Place(overallBar_, 0, 7, 48 + extra, 204, 9);
    du.Place(timeLine_, 0, 7, 61 + extra, 205, 8);
    du.Place(stopButton_, 0, 217, 46 + extra, 50, 14);
    const QSize client = du.Size(kWidth, 74 + extra);
    setFixedSize(client.width() + scrollBar, client.height());
}

CConversionProgressDlg::~CConversionProgressDlg() = default;

void CConversionProgressDlg::Setup(const ConverterSettings* settings, const ConfFile* conf) {
    scheduler_ = std::make_unique<ConversionScheduler>(settings, lookup_);
    scheduler_->SetConf(conf);
    scheduler_->SetCallbacks({
        // A row may be told twice (Done, then Done again with a warning that its source was
        // kept): it ends once, and keeps every warning the run gave it.
        [this](int32_t row, FileState state, const std::string& detail) {
            endedRows_.insert(int(row));
            const auto warning = warnings_.find(int(row));
            emit rowStateChanged(int(row), state, QString::fromStdString(detail),
                                 warning != warnings_.end() ? warning->second : QString());
        },
        // The scheduler's own texts are Chinese; the line is written again in the interface's
        // language from where the run stands.
        [this](const std::string&) {
            const int current = scheduler_ ? scheduler_->CurrentFile() : -1;
            // The count is the files line's alone: two counters would disagree between refreshes.
            statusLine_->setText(current < 0 ? tr("开始发动...       ") : tr("正在转换..."));
            ShowProgress();
        },
        // Runs on the worker thread: only posts. The queued call is dropped if the window is
        // gone by then, because the window is its context object.
        [this] {
            QMetaObject::invokeMethod(this, &CConversionProgressDlg::Schedule,
                                      Qt::QueuedConnection);
        },
        // Comes before the row's state, which carries it.
        [this](int32_t row, const std::string& text) {
            QString& warning = warnings_[int(row)];
            if (!warning.isEmpty()) warning += QStringLiteral("; ");
            warning += QString::fromStdString(text);
        },
    });
}

void CConversionProgressDlg::PlanTasks(int targetCode, const std::vector<std::string>& files,
                                       const std::vector<std::string>& relativeFolders,
                                       const LibraryOptions& library,
                                       const std::vector<int64_t>& durationsMs) {
    files_.clear();
    warnings_.clear();
    for (const std::string& file : files) files_.append(QString::fromStdString(file));
    queuedFiles_ = 0;
    if (!scheduler_) return;
    scheduler_->SetLibraryOptions(library);
    scheduler_->PlanTasks(targetCode, files, relativeFolders);
    std::set<int32_t> queued;
    for (const StepPlan& task : scheduler_->Queue()) queued.insert(task.fileIndex);
    queuedFiles_ = int(queued.size());
    // The overall bar and the estimate weigh each file by how much audio it holds: by its
    // duration where the list found one, else by its size, counted in the seconds that the files
    // with both hold per byte (short files in big containers would otherwise look long).
    weights_.assign(size_t(files_.size()), 0.0);
    totalWeight_ = 0;
    std::vector<qint64> sizes(size_t(files_.size()), 0);
    double knownMs = 0, knownBytes = 0;
    for (const int32_t row : queued) {
        if (row < 0 || row >= files_.size()) continue;
        sizes[size_t(row)] = QFileInfo(files_.at(row)).size();
        if (size_t(row) < durationsMs.size() && durationsMs[size_t(row)] > 0) {
            knownMs += double(durationsMs[size_t(row)]);
            knownBytes += double(sizes[size_t(row)]);
        }
    }
    const double msPerByte = knownMs > 0 && knownBytes > 0 ? knownMs / knownBytes : 0;
    for (const int32_t row : queued) {
        if (row < 0 || row >= files_.size()) continue;
        const double bySize = double(std::max(sizes[size_t(row)], kLeastWeight));
        double weight = msPerByte > 0 ? bySize * msPerByte : bySize;
        if (size_t(row) < durationsMs.size() && durationsMs[size_t(row)] > 0)
            weight = std::max(double(durationsMs[size_t(row)]), double(kLeastWeight) * msPerByte);
        weights_[size_t(row)] = weight;
        totalWeight_ += weight;
    }
    LayOutLines(std::min(scheduler_->FilesAtOnce(), queuedFiles_));
}

int CConversionProgressDlg::exec() {
    if (!scheduler_) return QDialog::Rejected;
    statusLine_->clear();
    for (FileLine& line : lines_) line.fileIndex = -1;
    SetSkipEnabled(true);
    endedRows_.clear();
    clock_.start();
    ShowProgress();
    if (scheduler_->QueueEmpty()) {
        ShowNothingQueued(FromUtf8(state_texts::kNothingQueued));
        setResult(QDialog::Accepted);
        return QDialog::Accepted;
    }
    running_ = true;
    StartTimers();
    scheduler_->Start();
    return QDialog::exec();
}

QString CConversionProgressDlg::StatusText() const {
    return statusLine_->text();
}

int CConversionProgressDlg::ProgressValue() const {
    return LineValue(0);
}

int CConversionProgressDlg::LinesShown() const {
    return linesShown_;
}

QString CConversionProgressDlg::LineText(int line) const {
    return line >= 0 && line < int(lines_.size()) ? lines_[size_t(line)].name->text() : QString();
}

int CConversionProgressDlg::LineValue(int line) const {
    return line >= 0 && line < int(lines_.size()) ? lines_[size_t(line)].bar->value() : 0;
}

CXTargetButton* CConversionProgressDlg::LineSkip(int line) const {
    return line >= 0 && line < int(lines_.size()) ? lines_[size_t(line)].skip : nullptr;
}

QString CConversionProgressDlg::FileText() const {
    return LineText(0);
}

QString CConversionProgressDlg::FilesText() const {
    return filesLine_->text();
}

int CConversionProgressDlg::OverallValue() const {
    return overallBar_->value();
}

QString CConversionProgressDlg::TimeText() const {
    return timeLine_->text();
}

QString CConversionProgressDlg::Duration(qint64 ms) {
    const qint64 seconds = ms / 1000;
    const QChar zero(u'0');
    if (seconds >= 3600) {
        return QStringLiteral("%1:%2:%3")
            .arg(seconds / 3600)
            .arg(seconds / 60 % 60, 2, 10, zero)
            .arg(seconds % 60, 2, 10, zero);
    }
    return QStringLiteral("%1:%2").arg(seconds / 60).arg(seconds % 60, 2, 10, zero);
}

void CConversionProgressDlg::ShowProgress() {
    const std::vector<FileInFlight> flying =
        scheduler_ ? scheduler_->InFlight() : std::vector<FileInFlight>{};
    // Line n shows the n-th file in flight by start order, so the lines stay packed; each line
    // remembers its file, so a Skip click stops the file that was shown beside it.
    linesShown_ = std::clamp(int(flying.size()), 1, int(lines_.size()));
    double doneWeight = 0;
    for (size_t n = 0; n < lines_.size(); ++n) {
        FileLine& line = lines_[n];
        const bool busy = n < flying.size();
        line.fileIndex = busy ? flying[n].fileIndex : -1;
        const int percent = busy ? qBound(0, int(flying[n].progress), 100) : 0;
        if (busy && size_t(flying[n].fileIndex) < weights_.size() &&
            !endedRows_.count(flying[n].fileIndex))
            doneWeight += weights_[size_t(flying[n].fileIndex)] * percent / 100.0;
        line.bar->setValue(percent);
        if (busy && line.fileIndex < files_.size()) {
            const QString path = files_.at(line.fileIndex);
            line.name->setText(line.name->fontMetrics().elidedText(
                QFileInfo(path).fileName(), Qt::ElideMiddle, line.name->width()));
            line.name->setToolTip(path);
        } else {
            line.name->clear();
            line.name->setToolTip(QString());
        }
        const bool visible = int(n) < linesShown_;
        for (QWidget* widget : {static_cast<QWidget*>(line.name), static_cast<QWidget*>(line.bar),
                                static_cast<QWidget*>(line.skip)})
            widget->setVisible(visible);
    }
    const int total = std::max(queuedFiles_, 1);
    const int ended = std::min(int(endedRows_.size()), total);
    const int reached = std::min(ended + std::max(int(flying.size()), 1), total);
    filesLine_->setText(tr("文件 %1 / %2").arg(reached).arg(queuedFiles_));
    // A file's steps together run its bar from 0 to 100; the whole run counts the files ended
    // and the share done of each file in flight, each by its weight.
    for (const int row : endedRows_) {
        if (size_t(row) < weights_.size()) doneWeight += weights_[size_t(row)];
    }
    const double done = totalWeight_ > 0 ? std::min(1.0, doneWeight / totalWeight_)
                                         : std::min(1.0, double(ended) / total);
    overallBar_->setValue(int(done * 100));
    const qint64 elapsed = clock_.isValid() ? clock_.elapsed() : 0;
    QString text = tr("已用 %1").arg(Duration(elapsed));
    if (done > 0.01 && done < 1.0)
        text += tr("，剩余约 %1").arg(Duration(qint64(elapsed * (1.0 - done) / done)));
    timeLine_->setText(text);
}

void CConversionProgressDlg::ShowNothingQueued(const QString& text) {
    QMessageBox box(QMessageBox::Information, windowTitle(), text, QMessageBox::Ok, this);
    box.exec();
}

void CConversionProgressDlg::timerEvent(QTimerEvent* event) {
    if (event->timerId() == schedulingTimer_.timerId()) {
        Schedule();
    } else if (event->timerId() == progressTimer_.timerId()) {
        ShowProgress();
    } else {
        QDialog::timerEvent(event);
    }
}

void CConversionProgressDlg::Schedule() {
    // Also reached from a worker's wake-up posted before the run ended: then there is nothing
    // to do.
    if (!running_ || !scheduler_) return;
    scheduler_->Tick();
    if (scheduler_->Finished()) EndRun();
}

void CConversionProgressDlg::OnSkip() {
    SkipLine(0);
}

void CConversionProgressDlg::SkipLine(int line) {
    if (!running_ || line < 0 || line >= int(lines_.size())) return;
    const int file = lines_[size_t(line)].fileIndex;
    // Before the first refresh the first line stands for the first file in flight.
    if (file < 0 && line != 0) return;
    SetSkipEnabled(false);
    StopTimers();
    // Waits for the engine to notice the cancel flag; engines never wait for this thread.
    if (file >= 0)
        scheduler_->Skip(file);
    else
        scheduler_->Skip();
    if (scheduler_->Finished()) {
        EndRun();
        return;
    }
    ShowProgress();
    StartTimers();
    SetSkipEnabled(true);
}

void CConversionProgressDlg::SetSkipEnabled(bool enabled) {
    for (FileLine& line : lines_) line.skip->setEnabled(enabled);
    stopButton_->setEnabled(enabled);
}

void CConversionProgressDlg::OnStop() {
    if (!running_) return;
    const size_t inFlight = scheduler_ ? scheduler_->InFlight().size() : 0;
    if (inFlight > 0 && !ConfirmStop(int(inFlight))) return;
    reject();
}

bool CConversionProgressDlg::ConfirmStop(int inFlight) {
    QMessageBox box(
        QMessageBox::Question, windowTitle(),
        tr("停止转换吗？正在转换的 %1 个文件会被放弃；已经转换好的文件保留。").arg(inFlight),
        QMessageBox::Yes | QMessageBox::No, this);
    box.setDefaultButton(QMessageBox::No);
    return box.exec() == QMessageBox::Yes;
}

void CConversionProgressDlg::reject() {
    if (!running_) {
        QDialog::reject();
        return;
    }
    SetSkipEnabled(false);
    StopTimers();
    scheduler_->RequestClose();
    EndRun();
}

void CConversionProgressDlg::closeEvent(QCloseEvent* event) {
    event->ignore();
    reject();
}

void CConversionProgressDlg::keyPressEvent(QKeyEvent* event) {
    // Enter must not end a run behind the scheduler's back; on the Skip button it skips.
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    const bool onSkip = std::any_of(lines_.begin(), lines_.end(), [this](const FileLine& line) {
        return focusWidget() == line.skip;
    });
    if (enter && !onSkip) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void CConversionProgressDlg::StartTimers() {
    schedulingTimer_.start(kSchedulingInterval, this);
    progressTimer_.start(kProgressInterval, this);
}

void CConversionProgressDlg::StopTimers() {
    schedulingTimer_.stop();
    progressTimer_.stop();
}

void CConversionProgressDlg::EndRun() {
    StopTimers();
    running_ = false;
    SetSkipEnabled(true);
    done(QDialog::Accepted);
}

}  // namespace vlk
