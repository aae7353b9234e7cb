// SPDX-License-Identifier: GPL-3.0-or-later
// The progress window (dialog 175): a Qt shell over the conversion scheduler that runs one
// planned conversion, shows a line per file in flight (name, bar, Skip) over the whole run's
// count, bar and times, and announces each file's outcome.
#pragma once

#include <QBasicTimer>
#include <QDialog>
#include <QElapsedTimer>
#include <QStringList>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "pipeline/ConversionScheduler.h"

class QLabel;
class QProgressBar;
class QScrollArea;

namespace vlk {

class CXTargetButton;

class CConversionProgressDlg : public QDialog {
    Q_OBJECT

  public:
    // lookup maps engine identifiers to routines; tests pass stand-in engines.
    explicit CConversionProgressDlg(QWidget* parent = nullptr,
                                    ConversionScheduler::EngineLookup lookup = &FindEngineRoutine);
    ~CConversionProgressDlg() override;

    // Given once by the main window; the live record outlives this dialog's runs.
    void Setup(const ConverterSettings* settings, const ConfFile* conf = nullptr);
    // Plans the whole queue for these files; call before each exec(). relativeFolders (by
    // position) are the sub-folders files were found in under an added folder; durationsMs (by
    // position, -1 for unknown) weigh the files in the overall bar and the estimate.
    void PlanTasks(int targetCode, const std::vector<std::string>& files,
                   const std::vector<std::string>& relativeFolders = {},
                   const LibraryOptions& library = {},
                   const std::vector<int64_t>& durationsMs = {});
    // Runs the planned queue modally; ends when the queue is done, on Skip of the last file and
    // on the close request. With nothing queued it shows a message and returns at once.
    int exec() override;

    const ConversionScheduler* Scheduler() const { return scheduler_.get(); }
    QString StatusText() const;
    // The first line's bar.
    int ProgressValue() const;
    // The lines shown now (one per file in flight, at least one), and each line's file name,
    // bar and Skip button; line 0 is the file that started first.
    int LinesShown() const;
    QString LineText(int line) const;
    int LineValue(int line) const;
    CXTargetButton* LineSkip(int line) const;
    bool Running() const { return running_; }
    CXTargetButton* StopButton() const { return stopButton_; }
    // The name of the file being converted, the files ended of those queued, the whole run's
    // bar and its times.
    QString FileText() const;
    QString FilesText() const;
    int OverallValue() const;
    QString TimeText() const;
    // "m:ss" (or "h:mm:ss") of a duration in milliseconds.
    static QString Duration(qint64 ms);

  signals:
    // A file of the run ended; reason is the failure's text for FileState::Failed, warning what
    // a converted file went without (its tags, say), in English; empty when nothing.
    void rowStateChanged(int row, vlk::FileState state, const QString& reason,
                         const QString& warning);

  public slots:
    // Skips the file shown on the first line.
    void OnSkip();
    // The Stop button: asks first when files are being converted, then ends the run as the
    // close box does.
    void OnStop();
    // The caption's close box and Esc: cancels everything left and ends the run.
    void reject() override;

  protected:
    void timerEvent(QTimerEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    // Tells the user that the plan holds nothing to convert; tests replace the message box.
    virtual void ShowNothingQueued(const QString& text);
    // Asks whether to stop with files in flight; tests replace the question.
    virtual bool ConfirmStop(int inFlight);

  private:
    // One file's line; the first line's widgets keep the ids the window always had.
    struct FileLine {
        QLabel* name;
        QProgressBar* bar;
        CXTargetButton* skip;
        int fileIndex = -1;  // the file shown, so a click skips what the user saw
    };

    FileLine MakeLine(QWidget* parent, int line);
    // Makes as many lines as the run can fill and sizes the window for them.
    void LayOutLines(int lines);
    void SkipLine(int line);
    void SetSkipEnabled(bool enabled);
    void Schedule();
    void StartTimers();
    void StopTimers();
    void EndRun();
    void ShowProgress();

    ConversionScheduler::EngineLookup lookup_;
    std::unique_ptr<ConversionScheduler> scheduler_;
    QLabel* statusLine_;
    QScrollArea* linesArea_;
    QWidget* linesBox_;
    std::vector<FileLine> lines_;
    int linesShown_ = 1;
    QLabel* filesLine_;
    QProgressBar* overallBar_;
    QLabel* timeLine_;
    CXTargetButton* stopButton_;
    std::vector<double> weights_;  // by list position: what each queued file counts for
    double totalWeight_ = 0;
    QStringList files_;                // the planned list, by list position
    int queuedFiles_ = 0;              // files with steps in the plan
    std::set<int> endedRows_;          // list positions whose file has ended
    std::map<int, QString> warnings_;  // by list position, for the whole run
    QElapsedTimer clock_;
    // The scheduling step, every 200 ms, and the progress bar, every 50 ms.
    QBasicTimer schedulingTimer_;
    QBasicTimer progressTimer_;
    bool running_ = false;
};

}  // namespace vlk
