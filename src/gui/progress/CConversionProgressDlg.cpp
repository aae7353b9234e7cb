// The progress window: timers, Skip and the close request over the conversion scheduler.
#include "progress/CConversionProgressDlg.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QMetaObject>
#include <QProgressBar>
#include <QTimerEvent>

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
    setWindowTitle(QStringLiteral("转换进度"));
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                   Qt::WindowCloseButtonHint | Qt::WindowStaysOnTopHint);
    setFont(DialogUnits::DialogFont());
    const DialogUnits du(font());
    du.SetClientSize(this, 274, 38);

    skipButton_ = du.Place(new CXTargetButton(QStringLiteral("跳过"), this), 1136, 217, 10, 50, 14);
    statusLine_ = du.Place(new QLabel(QStringLiteral("空闲"), this), 1132, 7, 7, 202, 8);
    progressBar_ = du.Place(new QProgressBar(this), 1007, 7, 15, 204, 9);
    progressBar_->setRange(0, 100);
    progressBar_->setValue(0);
    progressBar_->setTextVisible(false);
    skipButton_->SetIcon(kSkipIcon, CXTargetButton::kIconLeft);
    connect(skipButton_, &QPushButton::clicked, this, &CConversionProgressDlg::OnSkip);
}

CConversionProgressDlg::~CConversionProgressDlg() = default;

void CConversionProgressDlg::Setup(const ConverterSettings* settings) {
    scheduler_ = std::make_unique<ConversionScheduler>(settings, lookup_);
    scheduler_->SetCallbacks({
        [this](int32_t row, FileState state, const std::string& reason) {
            emit rowStateChanged(int(row), state, QString::fromStdString(reason));
        },
        [this](const std::string& text) { statusLine_->setText(QString::fromStdString(text)); },
        // Runs on the worker thread: only posts. The queued call is dropped if the window is
        // gone by then, because the window is its context object.
        [this] {
            QMetaObject::invokeMethod(this, &CConversionProgressDlg::Schedule,
                                      Qt::QueuedConnection);
        },
    });
}

void CConversionProgressDlg::PlanTasks(int targetCode, const std::vector<std::string>& files) {
    if (scheduler_) scheduler_->PlanTasks(targetCode, files);
}

int CConversionProgressDlg::exec() {
    if (!scheduler_) return QDialog::Rejected;
    statusLine_->clear();
    progressBar_->setValue(0);
    skipButton_->setEnabled(true);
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

void CConversionProgressDlg::ShowNothingQueued(const QString& text) {
    QMessageBox box(QMessageBox::Information, windowTitle(), text, QMessageBox::Ok, this);
    box.exec();
}

void CConversionProgressDlg::timerEvent(QTimerEvent* event) {
    if (event->timerId() == schedulingTimer_.timerId()) {
        Schedule();
    } else if (event->timerId() == progressTimer_.timerId()) {
        if (scheduler_) progressBar_->setValue(qBound(0, int(scheduler_->Progress()), 100));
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
    progressBar_->setValue(0);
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
