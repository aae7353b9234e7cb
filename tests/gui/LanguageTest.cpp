// SPDX-License-Identifier: GPL-3.0-or-later
// The interface's language: chosen from the environment; in English no Chinese text is left in
// any window, and in Chinese Qt's own dialogs speak Chinese as well.
#include <QFileDialog>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QtTest>
#include <filesystem>

#include "GuiTestSupport.h"
#include "app/CAboutDlg.h"
#include "app/CConverterDlg.h"
#include "app/CFileListView.h"
#include "app/Language.h"
#include "progress/CConversionProgressDlg.h"
#include "progress/CRunSummaryDlg.h"
#include "support/CFECFileDialog.h"
#include "support/CXTargetButton.h"
#include "support/TestSupport.h"

namespace vlk {

namespace fs = std::filesystem;

class LanguageTest : public QObject {
    Q_OBJECT

  private slots:
    void initTestCase();
    void chosenFromTheEnvironment_data();
    void chosenFromTheEnvironment();
    void englishLeavesNoChineseText();
    void chineseIncludesQtsOwnDialogs();

  private:
    // Sets the locale variables as a session would and applies the language they choose.
    static void UseLocale(const char* lang);
};

namespace {

// Runs action on each popup menu that opens, then closes it.
void WhenPopupAppears(std::function<void(QMenu*)> action) {
    auto* timer = new QTimer;
    QObject::connect(timer, &QTimer::timeout, [timer, action] {
        if (auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
            timer->stop();
            timer->deleteLater();
            action(menu);
            menu->close();
        }
    });
    timer->start(20);
}

}  // namespace

void LanguageTest::initTestCase() {
    QApplication::setQuitOnLastWindowClosed(false);
    test::IsolateUserState();
}

void LanguageTest::UseLocale(const char* lang) {
    for (const char* name : {"LANGUAGE", "LC_ALL", "LC_MESSAGES"}) qunsetenv(name);
    qputenv("LANG", lang);
    ApplyLanguage(LanguageFromEnvironment());
}

void LanguageTest::chosenFromTheEnvironment_data() {
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("lcAll");
    QTest::addColumn<QString>("lang");
    QTest::addColumn<bool>("chinese");
    QTest::newRow("LANG zh_CN") << ""
                                << ""
                                << "zh_CN.UTF-8" << true;
    QTest::newRow("LANG zh_TW") << ""
                                << ""
                                << "zh_TW.UTF-8" << true;
    QTest::newRow("LANG en_US") << ""
                                << ""
                                << "en_US.UTF-8" << false;
    QTest::newRow("LANG de_DE") << ""
                                << ""
                                << "de_DE.UTF-8" << false;
    QTest::newRow("C") << ""
                       << ""
                       << "C" << false;
    QTest::newRow("nothing set") << ""
                                 << ""
                                 << "" << false;
    QTest::newRow("LC_ALL over LANG") << ""
                                      << "en_GB.UTF-8"
                                      << "zh_CN.UTF-8" << false;
    QTest::newRow("LANGUAGE first entry") << "zh_CN:en"
                                          << "en_US.UTF-8"
                                          << "en_US.UTF-8" << true;
    QTest::newRow("LANGUAGE English") << "en:zh_CN"
                                      << ""
                                      << "zh_CN.UTF-8" << false;
}

void LanguageTest::chosenFromTheEnvironment() {
    QFETCH(QString, language);
    QFETCH(QString, lcAll);
    QFETCH(QString, lang);
    QFETCH(bool, chinese);
    qunsetenv("LC_MESSAGES");
    auto set = [](const char* name, const QString& value) {
        if (value.isEmpty())
            qunsetenv(name);
        else
            qputenv(name, value.toUtf8());
    };
    set("LANGUAGE", language);
    set("LC_ALL", lcAll);
    set("LANG", lang);
    QCOMPARE(LanguageFromEnvironment() == UiLanguage::Chinese, chinese);
}

void LanguageTest::englishLeavesNoChineseText() {
    UseLocale("en_US.UTF-8");
    test::CurrentDirectoryGuard cwd;
    test::ScratchDir dir;
    fs::current_path(dir.Path());
    // Rows of every kind of text: an MPEG description, an unknown format, a failure and an
    // output.
    const std::string wav = dir / "tone.wav";
    test::WriteBytes(wav, test::MakeWav(2, 44100, 16, std::vector<uint8_t>(44100, 0)));
    const std::string mp3 = dir / "tone.mp3";
    QVERIFY(test::RunCommand("lame --quiet -m j " + test::ShellQuote(wav) + " " +
                             test::ShellQuote(mp3)) == 0);
    test::WriteBytes(dir / "broken.wav", {'R', 'I', 'F', 'F'});
    test::WriteBytes(dir / "notes.xyz", {'x'});

    CConverterDlg main;
    main.show();
    QVERIFY(QTest::qWaitForWindowExposed(&main));
    main.AddSources({QString::fromStdString(wav), QString::fromStdString(mp3),
                     QString::fromStdString(dir / "broken.wav"),
                     QString::fromStdString(dir / "notes.xyz")});
    QTRY_VERIFY(main.FileList()->Described());
    QVERIFY2(main.FileList()->Text(1, CFileListView::kInfoColumn).contains("Layer III"),
             qPrintable(main.FileList()->Text(1, CFileListView::kInfoColumn)));

    // The progress window mid-run, then the summary, the rows and the status line after it.
    QStringList left;
    test::WhenModalAppears<CConversionProgressDlg>(
        [&left](CConversionProgressDlg* progress) { left += test::ChineseLeftIn(progress); });
    main.OnConvert();
    QVERIFY(main.Summary());
    left += test::ChineseLeftIn(main.Summary());
    main.FileList()->SelectRow(2);
    // The main window with its menus and the settings windows, which are its children.
    left += test::ChineseLeftIn(&main);

    // Windows made on demand: the row menu, the picker, both questions, the About box.
    WhenPopupAppears([&left](QMenu* menu) { left += test::ChineseLeftIn(menu); });
    const QRect row = main.FileList()->visualRect(main.FileList()->ModelIndex(0));
    emit main.FileList()->customContextMenuRequested(row.center());
    test::WhenModalAppears<CFECFileDialog>([&left](CFECFileDialog* picker) {
        left += test::ChineseLeftIn(picker);
        picker->reject();
    });
    main.OnAddFiles();
    test::WhenModalAppears<QMessageBox>([&left](QMessageBox* box) {
        left += test::ChineseLeftIn(box);
        box->button(QMessageBox::No)->click();
    });
    main.OnRestoreDefaults();
    main.OnClearList();
    test::WhenModalAppears<QMessageBox>([&left](QMessageBox* box) {
        left += test::ChineseLeftIn(box);
        box->accept();
    });
    main.OnConvert();
    CAboutDlg about;
    left += test::ChineseLeftIn(&about);

    QVERIFY2(left.isEmpty(), qPrintable(left.join(QLatin1Char('\n'))));
}

void LanguageTest::chineseIncludesQtsOwnDialogs() {
    UseLocale("zh_CN.UTF-8");
    test::CurrentDirectoryGuard cwd;
    test::ScratchDir dir;
    fs::current_path(dir.Path());
    CConverterDlg main;
    QCOMPARE(main.MenuBar()->actions().first()->text(), QStringLiteral("文件(&F)"));
    QCOMPARE(main.findChild<CXTargetButton*>(QStringLiteral("1001"))->text(),
             QStringLiteral("转换(&V)"));
    // Qt's own texts: the file picker's labels and the message boxes' buttons.
    QVERIFY(QCoreApplication::translate("QFileDialog", "Look in:") != QLatin1String("Look in:"));
    QString yes;
    test::WhenModalAppears<QMessageBox>([&yes](QMessageBox* box) {
        yes = box->button(QMessageBox::Yes)->text();
        box->button(QMessageBox::No)->click();
    });
    main.OnRestoreDefaults();
    QVERIFY2(!yes.contains(QLatin1String("Yes")), qPrintable(yes));
    // The engines' reasons come in English: the reason is translated, the system's detail kept.
    QCOMPARE(CFileListView::FailureText(QStringLiteral("plug-in missing: libx.so: no such file")),
             QStringLiteral("缺少插件: libx.so: no such file"));
    QCOMPARE(CFileListView::FailureText(QStringLiteral("something new")),
             QStringLiteral("something new"));
    // And back: nothing of the Chinese translators stays behind.
    UseLocale("en_US.UTF-8");
    QCOMPARE(CFileListView::FailureText(QStringLiteral("not this format")),
             QStringLiteral("not this format"));
    QCOMPARE(QCoreApplication::translate("QFileDialog", "Look in:"), QStringLiteral("Look in:"));
}

}  // namespace vlk

QTEST_MAIN(vlk::LanguageTest)
#include "LanguageTest.moc"
