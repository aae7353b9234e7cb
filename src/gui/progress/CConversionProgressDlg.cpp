// The progress window: timers, Skip and the close request over the conversion scheduler.
#include "progress/CConversionProgressDlg.h"

#include <QCloseEvent>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QMetaObject>
#include <QProgressBar>
#include <QTimerEvent>
#include <set>

#include "support/CXTargetButton.h"
#include "support/DialogUnits.h"

namespace vlk {
namespace {

constexpr int kSchedulingInterval = 200;
constexpr int kProgressInterval = 50;
constexpr int kSkipIcon = 184;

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
    du.SetClientSize(this, 274, 74);

    skipButton_ = du.Place(new CXTargetButton(tr("跳过"), this), 1136, 217, 10, 50, 14);
    statusLine_ = du.Place(new QLabel(tr("空闲"), this), 1132, 7, 7, 202, 8);
    progressBar_ = du.Place(new QProgressBar(this), 1007, 7, 15, 204, 9);
    progressBar_->setRange(0, 100);
    progressBar_->setValue(0);
    progressBar_->setTextVisible(false);
    fileLine_ = du.Place(new QLabel(this), 0, 7, 27, 260, 8);
    fileLine_->setObjectName(QStringLiteral("file"));
    filesLine_ = du.Place(new QLabel(this), 0, 7, 39, 202, 8);
    filesLine_->setObjectName(QStringLiteral("files"));
    overallBar_ = du.Place(new QProgressBar(this), 0, 7, 48, 204, 9);
    overallBar_->setObjectName(QStringLiteral("overall"));
    overallBar_->setRange(0, 100);
    overallBar_->setTextVisible(true);
    timeLine_ = du.Place(new QLabel(this), 0, 7, 61, 260, 8);
    timeLine_->setObjectName(QStringLiteral("time"));
    skipButton_->SetIcon(kSkipIcon, CXTargetButton::kIconLeft);
    connect(skipButton_, &QPushButton::clicked, this, &CConversionProgressDlg::OnSkip);
}

CConversionProgressDlg::~CConversionProgressDlg() = default;

void CConversionProgressDlg::Setup(const ConverterSettings* settings) {
    scheduler_ = std::make_unique<ConversionScheduler>(settings, lookup_);
    scheduler_->SetCallbacks({
        [this](int32_t row, FileState state, const std::string& detail) {
            ++endedFiles_;
            emit rowStateChanged(int(row), state, QString::fromStdString(detail));
        },
        // The scheduler's own texts are Chinese; the line is written again in the interface's
        // language from where the run stands.
        [this](const std::string&) {
            const int current = scheduler_ ? scheduler_->CurrentFile() : -1;
            statusLine_->setText(current < 0 ? tr("开始发动...       ")
                                             : tr("转换文件 %1 / %2        ")
                                                   .arg(current + 1)
                                                   .arg(scheduler_->TotalFiles()));
            ShowProgress();
        },
        // Runs on the worker thread: only posts. The queued call is dropped if the window is
        // gone by then, because the window is its context object.
        [this] {
            QMetaObject::invokeMethod(this, &CConversionProgressDlg::Schedule,
                                      Qt::QueuedConnection);
        },
    });
}

void CConversionProgressDlg::PlanTasks(int targetCode, const std::vector<std::string>& files) {
    files_.clear();
    for (const std::string& file : files) files_.append(QString::fromStdString(file));
    queuedFiles_ = 0;
    if (!scheduler_) return;
    scheduler_->PlanTasks(targetCode, files);
    std::set<int32_t> queued;
    for (const ConversionTask& task : scheduler_->Queue()) queued.insert(task.fileIndex);
    queuedFiles_ = int(queued.size());
}

int CConversionProgressDlg::exec() {
    if (!scheduler_) return QDialog::Rejected;
    statusLine_->clear();
    progressBar_->setValue(0);
    skipButton_->setEnabled(true);
    endedFiles_ = 0;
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
    return progressBar_->value();
}

QString CConversionProgressDlg::FileText() const {
    return fileLine_->text();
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
    const int current = scheduler_ ? scheduler_->CurrentFile() : -1;
    const int step = scheduler_ ? qBound(0, int(scheduler_->Progress()), 100) : 0;
    progressBar_->setValue(step);
    if (current >= 0 && current < files_.size()) {
        const QString path = files_.at(current);
        fileLine_->setText(fileLine_->fontMetrics().elidedText(
            QFileInfo(path).fileName(), Qt::ElideMiddle, fileLine_->width()));
        fileLine_->setToolTip(path);
    } else {
        fileLine_->clear();
    }
    const int total = std::max(queuedFiles_, 1);
    const int ended = std::min(endedFiles_, total);
    filesLine_->setText(tr("文件 %1 / %2").arg(std::min(ended + 1, total)).arg(queuedFiles_));
    // A file's steps each run their bar from 0 to 100; the whole run counts the files ended and
    // the share of the current one.
    const double done = (ended + (ended < total ? step / 100.0 : 0.0)) / total;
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
    if (!running_) return;
    skipButton_->setEnabled(false);
    StopTimers();
    // Waits for the engine to notice the cancel flag; engines never wait for this thread.
    scheduler_->Skip();
    if (scheduler_->Finished()) {
        EndRun();
        return;
    }
    ShowProgress();
    StartTimers();
    skipButton_->setEnabled(true);
}

void CConversionProgressDlg::reject() {
    if (!running_) {
        QDialog::reject();
        return;
    }
    skipButton_->setEnabled(false);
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
    if (enter && focusWidget() != skipButton_) {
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
    skipButton_->setEnabled(true);
    done(QDialog::Accepted);
}

}  // namespace vlk
