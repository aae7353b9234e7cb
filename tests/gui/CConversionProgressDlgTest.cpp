// SPDX-License-Identifier: GPL-3.0-or-later
// The progress window over stand-in engines: row states, the status line, Skip, the close
// request, Esc and Enter during a run, the wake-up that starts a step as soon as the last one
// ended, and a line per file when several convert at once.
#include "progress/CConversionProgressDlg.h"

#include <QElapsedTimer>
#include <QLabel>
#include <QMessageBox>
#include <QProgressBar>
#include <QtTest>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <map>
#include <memory>
#include <thread>

#include "ByteOrder.h"
#include "GuiTestSupport.h"
#include "app/CFileListView.h"
#include "support/CXTargetButton.h"
#include "support/TestSupport.h"

namespace vlk {

using namespace std::chrono_literals;

class CConversionProgressDlgTest : public QObject {
    Q_OBJECT

  private slots:
    void initTestCase();
    void outcomesPerFile_data();
    void outcomesPerFile();
    void oneCounterOnly();
    void overallBarWeighsFilesBySize();
    void overallBarWeighsFilesByDuration();
    void stopAsksWhileFilesAreInFlight();
    void skipGoesOnWithTheNextFile();
    void skipOnTheLastFileEnds();
    void closeCancelsEverythingLeft_data();
    void closeCancelsEverythingLeft();
    void enterDoesNotEndTheRun();
    void finishedStepStartsTheNextAtOnce();
    void progressBarFollowsTheStep();
    void namesTheFileAndCountsTheRun();
    void oneLinePerFileInFlight();
    void manyFilesAtOnceScrollInsideTheWindow();
    void aKeptSourceEndsItsRowOnceWithEveryWarning();

  private:
    // A progress window over a file list of the given names (in a scratch folder), run until
    // it ends; `during` runs on the open window once the first step is running.
    struct Fixture {
        // One file at a time unless told, so each case knows what runs.
        explicit Fixture(const QStringList& names, int atOnce = 1) : dlg(nullptr, &Lookup) {
            settings = DefaultSettings();
            settings.filesAtOnce = uint8_t(atOnce);
            settings.general.outputLocation = OutputLocation::OutputFolder;
            SetOutputFolder(settings.general, dir.Path().string() + "/");
            for (const QString& name : names) {
                const std::string path = dir / ("in-" + name.toStdString());
                // Files are taken by what they hold: a TwinVQ name gets TwinVQ's signature.
                test::WriteBytes(path, name.endsWith(QLatin1String(".vqf"))
                                           ? std::vector<uint8_t>{'T', 'W', 'I', 'N', '9', '7'}
                                           : test::MakeWav(1, 8000, 8, {128, 128, 128, 128}));
                files.push_back(path);
            }
            list.Rebuild(files);
            dlg.Setup(&settings);
            QObject::connect(&dlg, &CConversionProgressDlg::rowStateChanged, &list,
                             [this](int row, FileState state, const QString& reason) {
                                 list.SetRowState(row, state, reason);
                             });
        }
        int Run(std::function<void(CConversionProgressDlg*)> during = {}) {
            dlg.PlanTasks(1, files, {}, {}, durationsMs);
            if (during) {
                test::WhenModalAppears<CConversionProgressDlg>(
                    [this, during](CConversionProgressDlg* shown) {
                        QTRY_VERIFY(shown->Scheduler()->StepRunning());
                        during(shown);
                    });
            }
            return dlg.exec();
        }
        QStringList States() const {
            QStringList states;
            for (int row = 0; row < list.RowCount(); ++row)
                states.append(list.Text(row, CFileListView::kStateColumn));
            return states;
        }
        CXTargetButton* Skip() { return dlg.findChild<CXTargetButton*>(QStringLiteral("1136")); }

        test::ScratchDir dir;
        ConverterSettings settings;
        std::vector<std::string> files;
        std::vector<int64_t> durationsMs;  // as the list found them; none by default
        CFileListView list;
        CConversionProgressDlg dlg;
    };

    // Behaves by the file's name: "fail" fails, "slow" runs until cancelled, "half" reports
    // half its span and runs until cancelled, "held" reports half its span and succeeds once
    // released_ is set (or fails when cancelled), anything else copies its source at once.
    static inline std::atomic<bool> released_{false};
    static inline std::string firstSource_;  // written before a run, read by its workers
    static void StandIn(ConversionTask* task) {
        const std::string& src = task->source;
        bool ok = true;
        if (src.find("held") != std::string::npos) {
            task->progress.store(task->progress.load() + task->span / 2);
            while (!released_.load() && task->cancel.load() == 0) std::this_thread::sleep_for(1ms);
            ok = task->cancel.load() == 0;
            task->progress.store(task->progress.load() + task->span - task->span / 2);
            task->outcome.status = StepStatus(ok ? 1 : 0);
            return;
        }
        if (src.find("slow") != std::string::npos || src.find("half") != std::string::npos) {
            if (src.find("half") != std::string::npos)
                task->progress.store(task->progress.load() + task->span / 2);
            while (task->cancel.load() == 0) std::this_thread::sleep_for(1ms);
            ok = false;
        } else if (src.find("fail") != std::string::npos) {
            ok = false;
        } else if (src.find("edits-first") != std::string::npos) {
            // The user changes the first file's source after it converted, before the run ends.
            test::AppendBytes(firstSource_, {0});
        }
        // A real output, so that a run which verifies (one that deletes sources) accepts it.
        std::error_code ignored;
        if (ok && !src.empty()) {
            std::filesystem::copy_file(src, task->destination,
                                       std::filesystem::copy_options::overwrite_existing, ignored);
        }
        task->progress.store(task->progress.load() + task->span);
        task->outcome.status = StepStatus(ok ? 1 : 0);
    }
    static EngineRoutine Lookup(std::string_view) { return &StandIn; }
};

namespace {
const QString kDone = QStringLiteral("完成");
const QString kError = QStringLiteral("发生错误     ");
const QString kCancelled = QStringLiteral("已取消   ");
const QString kNotScheduled = QStringLiteral("未预定的   ");
}  // namespace

void CConversionProgressDlgTest::initTestCase() {
    QApplication::setQuitOnLastWindowClosed(false);
}

void CConversionProgressDlgTest::outcomesPerFile_data() {
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<QStringList>("states");
    QTest::newRow("all succeed") << QStringList{"a.wav", "b.wav"} << QStringList{kDone, kDone};
    QTest::newRow("a failure, the run goes on")
        << QStringList{"fail.wav", "b.wav"} << QStringList{kError, kDone};
    QTest::newRow("the last file fails")
        << QStringList{"a.wav", "fail.wav"} << QStringList{kDone, kError};
    QTest::newRow("kinds never converted keep their state")
        << QStringList{"a.vqf", "b.wav"} << QStringList{kNotScheduled, kDone};
}

void CConversionProgressDlgTest::outcomesPerFile() {
    QFETCH(QStringList, names);
    QFETCH(QStringList, states);
    Fixture f(names);
    QCOMPARE(f.Run(), int(QDialog::Accepted));
    QCOMPARE(f.States(), states);
    QVERIFY(f.dlg.Scheduler()->Finished());
}

void CConversionProgressDlgTest::oneCounterOnly() {
    // The files line counts the queued files; the status line says what goes on without a
    // second count that would disagree with it between two refreshes.
    Fixture f({"x.vqf", "slow.wav"});
    QString status, files;
    f.Run([&](CConversionProgressDlg* dlg) {
        status = dlg->StatusText();
        files = dlg->FilesText();
        dlg->reject();
    });
    QCOMPARE(status, QStringLiteral("正在转换..."));
    QCOMPARE(files, QStringLiteral("文件 1 / 1"));
}

void CConversionProgressDlgTest::overallBarWeighsFilesBySize() {
    // A short file done and a long one half way: the bar stands near half, not at three
    // quarters as a count of files would put it, and the estimate follows the bar.
    released_ = false;
    Fixture f({"a.wav", "b-held.wav"});
    test::WriteBytes(f.files[1], std::vector<uint8_t>(8u << 20, 0));
    int overall = -1;
    f.Run([&](CConversionProgressDlg* dlg) {
        QTRY_COMPARE(dlg->LineText(0), QStringLiteral("in-b-held.wav"));
        QTRY_VERIFY(dlg->OverallValue() > 0);
        overall = dlg->OverallValue();
        released_ = true;
    });
    QVERIFY2(overall >= 48 && overall <= 52, qPrintable(QString::number(overall)));
    QCOMPARE(f.States(), (QStringList{kDone, kDone}));
}

void CConversionProgressDlgTest::overallBarWeighsFilesByDuration() {
    // The same files with the durations the list read: three seconds done and one second half
    // way stand at seven eighths, whatever the bytes say.
    released_ = false;
    Fixture f({"a.wav", "b-held.wav"});
    test::WriteBytes(f.files[1], std::vector<uint8_t>(8u << 20, 0));
    f.durationsMs = {3000, 1000};
    int overall = -1;
    f.Run([&](CConversionProgressDlg* dlg) {
        QTRY_COMPARE(dlg->LineText(0), QStringLiteral("in-b-held.wav"));
        QTRY_VERIFY(dlg->LineValue(0) >= 50);
        overall = dlg->OverallValue();
        released_ = true;
    });
    QVERIFY2(overall >= 86 && overall <= 89, qPrintable(QString::number(overall)));
}

void CConversionProgressDlgTest::stopAsksWhileFilesAreInFlight() {
    // No keeps the run going; Yes ends it as the close box does.
    Fixture f({"slow.wav", "b.wav"});
    QStringList answers;
    f.Run([&](CConversionProgressDlg* dlg) {
        QVERIFY(dlg->StopButton()->isVisible() && dlg->StopButton()->isEnabled());
        test::WhenModalAppears<QMessageBox>([&answers](QMessageBox* box) {
            answers.append(box->text());
            box->button(QMessageBox::No)->click();
        });
        dlg->StopButton()->click();
        QVERIFY(dlg->Running());
        test::WhenModalAppears<QMessageBox>([&answers](QMessageBox* box) {
            answers.append(box->text());
            box->button(QMessageBox::Yes)->click();
        });
        dlg->StopButton()->click();
    });
    QCOMPARE(answers.size(), 2);
    QVERIFY2(answers[0].contains(QStringLiteral("1 个文件")), qPrintable(answers[0]));
    QCOMPARE(f.States(), (QStringList{kCancelled, kCancelled}));
}

void CConversionProgressDlgTest::skipGoesOnWithTheNextFile() {
    Fixture f({"slow.wav", "b.wav"});
    f.Run([&f](CConversionProgressDlg*) {
        f.Skip()->click();
        // Row 0 reads cancelled at once; the next file then runs to its end.
        QCOMPARE(f.list.Text(0, CFileListView::kStateColumn), kCancelled);
        QVERIFY(f.Skip()->isEnabled());
    });
    QCOMPARE(f.States(), (QStringList{kCancelled, kDone}));
}

void CConversionProgressDlgTest::skipOnTheLastFileEnds() {
    Fixture f({"a.wav", "slow.wav"});
    f.Run([&f](CConversionProgressDlg*) {
        QTRY_COMPARE(f.dlg.Scheduler()->CurrentFile(), 1);
        QTRY_VERIFY(f.dlg.Scheduler()->StepRunning());
        f.Skip()->click();
    });
    QCOMPARE(f.States(), (QStringList{kDone, kCancelled}));
    QVERIFY(!f.dlg.isVisible());
}

void CConversionProgressDlgTest::closeCancelsEverythingLeft_data() {
    QTest::addColumn<bool>("escape");
    QTest::newRow("close box") << false;
    QTest::newRow("Esc") << true;
}

void CConversionProgressDlgTest::closeCancelsEverythingLeft() {
    QFETCH(bool, escape);
    Fixture f({"a.wav", "slow.wav", "c.wav", "d.wav", "e.wav"});
    f.Run([&f, escape](CConversionProgressDlg* dlg) {
        QTRY_COMPARE(f.dlg.Scheduler()->CurrentFile(), 1);
        QTRY_VERIFY(f.dlg.Scheduler()->StepRunning());
        if (escape)
            QTest::keyClick(dlg, Qt::Key_Escape);
        else
            dlg->close();
    });
    QCOMPARE(f.States(), (QStringList{kDone, kCancelled, kCancelled, kCancelled, kCancelled}));
    QVERIFY(!f.dlg.Scheduler()->StepRunning());
}

void CConversionProgressDlgTest::enterDoesNotEndTheRun() {
    Fixture f({"slow.wav"});
    bool stillOpen = false;
    f.Run([&](CConversionProgressDlg* dlg) {
        dlg->findChild<QProgressBar*>(QStringLiteral("1007"))->setFocus();
        dlg->setFocus();
        QTest::keyClick(dlg, Qt::Key_Return);
        stillOpen = dlg->isVisible() && dlg->Scheduler()->StepRunning();
        dlg->reject();
    });
    QVERIFY(stillOpen);
}

void CConversionProgressDlgTest::finishedStepStartsTheNextAtOnce() {
    // Forty files would take eight seconds if each waited for the 200 ms tick.
    QStringList names;
    for (int i = 0; i < 40; ++i) names.append(QStringLiteral("f%1.wav").arg(i));
    Fixture f(names);
    QElapsedTimer clock;
    clock.start();
    f.Run();
    QVERIFY2(clock.elapsed() < 4000, qPrintable(QString::number(clock.elapsed())));
    QCOMPARE(f.States(), QStringList(names.size(), kDone));
}

void CConversionProgressDlgTest::progressBarFollowsTheStep() {
    Fixture f({"half.wav"});
    int shown = -1;
    f.Run([&shown](CConversionProgressDlg* dlg) {
        QTRY_COMPARE(dlg->ProgressValue(), 50);
        shown = dlg->ProgressValue();
        dlg->OnSkip();
    });
    QCOMPARE(shown, 50);
}

void CConversionProgressDlgTest::namesTheFileAndCountsTheRun() {
    // The second of three files reports half its span: one file of three ended, half of the
    // next done, so the whole run stands at half.
    Fixture f({"one.wav", "two-half.wav", "three.wav"});
    QString file, files, time;
    int overall = -1;
    f.Run([&](CConversionProgressDlg* dlg) {
        QTRY_COMPARE(dlg->FileText(), QStringLiteral("in-two-half.wav"));
        QTRY_COMPARE(dlg->OverallValue(), 50);
        file = dlg->FileText();
        files = dlg->FilesText();
        time = dlg->TimeText();
        overall = dlg->OverallValue();
        dlg->reject();
    });
    QCOMPARE(files, QStringLiteral("文件 2 / 3"));
    QVERIFY2(time.startsWith(QStringLiteral("已用 0:0")), qPrintable(time));
    QCOMPARE(CConversionProgressDlg::Duration(3'725'000), QStringLiteral("1:02:05"));
    QCOMPARE(CConversionProgressDlg::Duration(65'000), QStringLiteral("1:05"));
}

void CConversionProgressDlgTest::oneLinePerFileInFlight() {
    // Three files at once, each held at half: three lines with their own names and bars, the
    // whole run at half; Skip on the middle line cancels the file it names and no other.
    released_ = false;
    Fixture f({"a-held.wav", "b-held.wav", "c-held.wav"}, 3);
    QStringList names;
    QList<int> values;
    int overall = -1;
    int linesAfterSkip = -1;
    QString skipped;
    f.Run([&](CConversionProgressDlg* dlg) {
        QTRY_COMPARE(dlg->LinesShown(), 3);
        QTRY_COMPARE(dlg->OverallValue(), 50);
        for (int n = 0; n < 3; ++n) {
            names.append(dlg->LineText(n));
            values.append(dlg->LineValue(n));
            QVERIFY(dlg->LineSkip(n)->isVisible() && dlg->LineSkip(n)->isEnabled());
        }
        overall = dlg->OverallValue();
        skipped = dlg->LineText(1);
        dlg->LineSkip(1)->click();
        linesAfterSkip = dlg->LinesShown();
        released_ = true;
    });
    QCOMPARE(overall, 50);
    QCOMPARE(values, (QList<int>{50, 50, 50}));
    names.sort();
    QCOMPARE(names, (QStringList{"in-a-held.wav", "in-b-held.wav", "in-c-held.wav"}));
    QCOMPARE(linesAfterSkip, 2);
    QStringList expected(3, kDone);
    expected[names.indexOf(skipped)] = kCancelled;
    QCOMPARE(f.States(), expected);
}

void CConversionProgressDlgTest::manyFilesAtOnceScrollInsideTheWindow() {
    // The window grows a line per file it can run at once, up to a point: the largest counts
    // must not make it taller than a screen.
    auto planned = [](int files) {
        QStringList names;
        for (int i = 0; i < files; ++i) names.append(QStringLiteral("f%1.wav").arg(i));
        auto f = std::make_unique<Fixture>(names, kMaxFilesAtOnce);
        f->dlg.PlanTasks(1, f->files);
        return f->dlg.size();
    };
    const QSize one = planned(1), three = planned(3), eight = planned(8), most = planned(64);
    QVERIFY(one.height() < three.height() && three.height() < eight.height());
    QCOMPARE(most.height(), eight.height());
    // Room for the scroll bar, so it never covers a Skip button.
    QVERIFY(most.width() > eight.width());
}

void CConversionProgressDlgTest::aKeptSourceEndsItsRowOnceWithEveryWarning() {
    // With "delete sources", a source edited while it converted is kept: its row is told Done a
    // second time, with that warning. The row ends once, and the warnings it had stay.
    Fixture f({"a.wav", "b-edits-first.wav"});
    f.settings.general.afterConversion = AfterConversion::DeleteSource;
    firstSource_ = f.files[0];
    {
        // A title past the text limit: its conversion already warns that it was left out.
        auto wav = test::MakeWav(1, 8000, 8, {128, 128, 128, 128});
        const std::string title(2u << 20, 't');
        std::vector<uint8_t> list = {'L', 'I', 'S', 'T', 0,   0,   0, 0, 'I', 'N',
                                     'F', 'O', 'I', 'N', 'A', 'M', 0, 0, 0,   0};
        StoreLe32(&list[4], uint32_t(12 + title.size()));
        StoreLe32(&list[16], uint32_t(title.size()));
        list.insert(list.end(), title.begin(), title.end());
        wav.insert(wav.end(), list.begin(), list.end());
        StoreLe32(&wav[4], uint32_t(wav.size() - 8));
        test::WriteBytes(firstSource_, wav);
    }
    std::map<int, int> told;
    std::map<int, QStringList> warnings;
    QObject::connect(&f.dlg, &CConversionProgressDlg::rowStateChanged, &f.list,
                     [&](int row, FileState, const QString&, const QString& warning) {
                         ++told[row];
                         warnings[row].append(warning);
                     });
    f.Run();
    QCOMPARE(f.States(), (QStringList{kDone, kDone}));
    QVERIFY(std::filesystem::exists(f.files[0]));
    QVERIFY(!std::filesystem::exists(f.files[1]));
    QCOMPARE(told[0], 2);
    QCOMPARE(told[1], 1);
    const QString last = warnings[0].last();
    QVERIFY2(last.contains(QStringLiteral("source kept: it changed after it was converted")) ||
                 last.contains(QStringLiteral("源文件")),
             qPrintable(last));
    // Whatever the first Done carried is still there in the second.
    QVERIFY(!warnings[0].first().isEmpty());
    QVERIFY2(last.startsWith(warnings[0].first()), qPrintable(last));
}

}  // namespace vlk

QTEST_MAIN(vlk::CConversionProgressDlgTest)
#include "CConversionProgressDlgTest.moc"
