// SPDX-License-Identifier: GPL-3.0-or-later
// The multi-file picker: filter text, the selection in the chooser's order, cancel.
#include "support/CFECFileDialog.h"

#include <QFileSystemModel>
#include <QLineEdit>
#include <QtTest>

#include "GuiTestSupport.h"
#include "support/TestSupport.h"

namespace vlk {

class CFECFileDialogTest : public QObject {
    Q_OBJECT

  private slots:
    void nameFilters_data();
    void nameFilters();
    void manyFilesInTheChoosersOrder();
    void cancelGivesNothing();
    void walkingTwiceGivesTheSameList();

  private:
    // Answers the next picker by typing the names (in one folder) and pressing OK.
    static void Pick(const QString& folder, const QString& typed, int expectedRows) {
        test::WhenModalAppears<CFECFileDialog>([=](CFECFileDialog* picker) {
            picker->setDirectory(folder);
            auto* model = picker->findChild<QFileSystemModel*>();
            QVERIFY(model);
            // Polls until the background-loaded model lists expectedRows entries, so the typed
            // names are checked against a folder that has been read.
            QTRY_COMPARE(model->rowCount(model->index(folder)), expectedRows);
            picker->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->setText(typed);
            static_cast<QDialog*>(picker)->accept();
        });
    }
    static QStringList Walk(const CFECFileDialog& dialog) {
        QStringList paths;
        // The loop header has no step: GetNextPathName both returns a path and moves p on, and the
        // loop ends only when it sets p to kNoPosition after the last name.
        for (auto p = dialog.GetStartPosition(); p != CFECFileDialog::kNoPosition;)
            paths.append(dialog.GetNextPathName(p));
        return paths;
    }
};

// Each row pairs a raw filter string of alternating description and pattern fields, split on '|',
// with the list of name filters NameFilters is expected to build from it.
void CFECFileDialogTest::nameFilters_data() {
    QTest::addColumn<QString>("filter");
    QTest::addColumn<QStringList>("filters");
    // Each description is followed by its patterns, with ';' turned into spaces inside added
    // parentheses: "*.wav;*.mp3" gives "(*.wav *.mp3)". The empty description after "||" ends the
    // list, so the trailing blanks add nothing.
    QTest::newRow("pairs, ended by an empty description and blanks")
        << QStringLiteral("音乐文件 (*.wav,*.mp3)|*.wav;*.mp3|所有文件 (*.*)|*.*||           ")
        << QStringList{"音乐文件 (*.wav,*.mp3) (*.wav *.mp3)", "所有文件 (*.*) (*.*)"};
    QTest::newRow("no end marker")
        << QStringLiteral("Mp3 文件 (*.mp3)|*.mp3") << QStringList{"Mp3 文件 (*.mp3) (*.mp3)"};
    // An empty string and a description with no '|' after it both give no filters: a description
    // only counts when a pattern field follows it.
    QTest::newRow("empty") << QString() << QStringList{};
    QTest::newRow("description without patterns") << QStringLiteral("lonely") << QStringList{};
}

void CFECFileDialogTest::nameFilters() {
    QFETCH(QString, filter);
    QFETCH(QStringList, filters);
    QCOMPARE(CFECFileDialog::NameFilters(filter), filters);
}

void CFECFileDialogTest::manyFilesInTheChoosersOrder() {
    // Forty names whose quoted list is far longer than any fixed name buffer.
    test::ScratchDir dir;
    const QString folder = QString::fromStdString(dir.Path().string());
    QStringList typed, expected;
    // Counting down from 39 makes the typed order differ from the folder's sorted order, so
    // matching expected proves the paths come back in the order they were typed.
    for (int i = 39; i >= 0; --i) {
        const QString name = QStringLiteral("a rather long file name number %1.mp3").arg(i);
        test::WriteBytes(dir / name.toStdString(), {0});
        // Quoting each name keeps its spaces, and the quoted names joined by spaces select many
        // files in one line of the name field.
        typed.append(QLatin1Char('"') + name + QLatin1Char('"'));
        expected.append(folder + QLatin1Char('/') + name);
    }
    CFECFileDialog dialog(true, QString(), QString(), QStringLiteral("所有文件 (*.*)|*.*||"));
    // Pick must come before DoModal, because DoModal blocks until the picker closes and only the
    // registered handler can answer it.
    Pick(folder, typed.join(QLatin1Char(' ')), 40);
    QCOMPARE(dialog.DoModal(), int(CFECFileDialog::kOk));
    QCOMPARE(Walk(dialog), expected);
}

void CFECFileDialogTest::cancelGivesNothing() {
    CFECFileDialog dialog(true, QString(), QString(), QString());
    test::WhenModalAppears<CFECFileDialog>([](CFECFileDialog* picker) { picker->reject(); });
    QCOMPARE(dialog.DoModal(), int(CFECFileDialog::kCancel));
    // After a cancel the walk is empty from the start.
    QCOMPARE(dialog.GetStartPosition(), CFECFileDialog::kNoPosition);
}

// GetStartPosition starts the walk again each time, so reading the selection does not use it up.
void CFECFileDialogTest::walkingTwiceGivesTheSameList() {
    test::ScratchDir dir;
    const QString folder = QString::fromStdString(dir.Path().string());
    test::WriteBytes(dir / "one.wav", {0});
    CFECFileDialog dialog(true, QString(), QString(), QString());
    Pick(folder, QStringLiteral("one.wav"), 1);
    QCOMPARE(dialog.DoModal(), int(CFECFileDialog::kOk));
    QCOMPARE(Walk(dialog), QStringList{folder + "/one.wav"});
    QCOMPARE(Walk(dialog), QStringList{folder + "/one.wav"});
}

}  // namespace vlk

QTEST_MAIN(vlk::CFECFileDialogTest)
#include "CFECFileDialogTest.moc"
