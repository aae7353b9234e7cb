// SPDX-License-Identifier: GPL-3.0-or-later
// The folder picker: the buffer contract, the starting folder, and an OK that takes only
// existing folders.
#include "support/XBrowseForFolder.h"

#include <QLineEdit>
#include <QtTest>
#include <cstring>
#include <filesystem>

#include "GuiTestSupport.h"
#include "support/CFolderBrowserDlg.h"
#include "support/TestSupport.h"

namespace vlk {

class XBrowseForFolderTest : public QObject {
    Q_OBJECT

  private slots:
    void unusableBufferIsUntouched_data();
    void unusableBufferIsUntouched();
    void okCopiesTheChosenFolder();
    void opensOnTheCurrentDirectoryWithoutInitialFolder_data();
    void opensOnTheCurrentDirectoryWithoutInitialFolder();
    void okRefusesWhatIsNoFolder();
    void pathLongerThanTheBufferIsNoAnswer();
};

// Cases the call must refuse before any dialog opens: buffers of 200 and 259 bytes, and a null
// pointer passed with a size of 518.
void XBrowseForFolderTest::unusableBufferIsUntouched_data() {
    QTest::addColumn<int>("size");
    QTest::addColumn<bool>("null");
    QTest::newRow("200 bytes") << 200 << false;
    QTest::newRow("259 bytes") << 259 << false;
    QTest::newRow("no buffer") << 518 << true;
}

// The watcher gets a 300 ms limit. If the dialog opens anyway it is rejected and shown is set. The
// buffer must still hold only its 'x' fill, so nothing was written to it, not even a terminator.
void XBrowseForFolderTest::unusableBufferIsUntouched() {
    QFETCH(int, size);
    QFETCH(bool, null);
    std::vector<char> buffer(size_t(size), 'x');
    bool shown = false;
    test::WhenModalAppears<CFolderBrowserDlg>(
        [&shown](CFolderBrowserDlg* dlg) {
            shown = true;
            dlg->reject();
        },
        300);
    QVERIFY(!XBrowseForFolder(nullptr, "/", null ? nullptr : buffer.data(), size_t(size)));
    // A refused call opens no dialog, so the watcher only times out; waiting here ends it before
    // the next test can open a dialog of its own.
    QTest::qWait(600);  // well past the watcher's 300 ms, so it cannot outlive this test
    QVERIFY(!shown);
    QVERIFY(std::all_of(buffer.begin(), buffer.end(), [](char c) { return c == 'x'; }));
}

// The watcher accepts the dialog as soon as it appears, with the starting folder still selected,
// so the call returns true and the folder path comes back as a C string.
void XBrowseForFolderTest::okCopiesTheChosenFolder() {
    test::ScratchDir dir;
    const std::string folder = dir / "chosen";
    std::filesystem::create_directories(folder);
    test::WhenModalAppears<CFolderBrowserDlg>(
        [](CFolderBrowserDlg* dlg) { static_cast<QDialog*>(dlg)->accept(); });
    // The 'x' fill makes both the terminator and the zeroed tail visible to the checks below.
    std::vector<char> buffer(518, 'x');
    QVERIFY(XBrowseForFolder(nullptr, folder.c_str(), buffer.data(), buffer.size()));
    QCOMPARE(std::string(buffer.data()), folder);
    // The rest of the buffer is cleared.
    QVERIFY(std::all_of(buffer.begin() + long(folder.size()), buffer.end(),
                        [](char c) { return c == 0; }));
}

// A null pointer and an empty string are both treated as having no starting folder.
void XBrowseForFolderTest::opensOnTheCurrentDirectoryWithoutInitialFolder_data() {
    QTest::addColumn<bool>("null");
    QTest::newRow("none") << true;
    QTest::newRow("empty") << false;
}

// The guard puts the working directory back afterwards. Moving into a scratch folder gives a known
// path to compare with the dialog's starting directory.
void XBrowseForFolderTest::opensOnTheCurrentDirectoryWithoutInitialFolder() {
    QFETCH(bool, null);
    test::CurrentDirectoryGuard guard;
    test::ScratchDir dir;
    std::filesystem::current_path(dir.Path());
    QString opened;
    test::WhenModalAppears<CFolderBrowserDlg>([&opened](CFolderBrowserDlg* dlg) {
        opened = dlg->directory().absolutePath();
        dlg->reject();
    });
    // The buffer starts filled with 'x', so the check below shows that the cancel wrote a
    // terminator at its start.
    char buffer[300];
    std::memset(buffer, 'x', sizeof buffer);
    QVERIFY(!XBrowseForFolder(nullptr, null ? nullptr : "", buffer, sizeof buffer));
    QCOMPARE(opened, QString::fromStdString(dir.Path().string()));
    // A cancel leaves an empty text.
    QCOMPARE(buffer[0], '\0');
}

// A missing path and then a regular file are typed into the dialog's name field, and OK is pressed
// after each. Both must leave the dialog open; only then is stayedOpen set and the dialog
// rejected, so the call returns false. IsValidChoice is also checked directly, on the file and on
// the folder.
void XBrowseForFolderTest::okRefusesWhatIsNoFolder() {
    test::ScratchDir dir;
    test::WriteBytes(dir / "file.wav", {0});
    bool stayedOpen = false;
    test::WhenModalAppears<CFolderBrowserDlg>([&](CFolderBrowserDlg* dlg) {
        auto* name = dlg->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        QVERIFY(name);
        for (const std::string& typed : {dir / "missing", dir / "file.wav"}) {
            name->setText(QString::fromStdString(typed));
            static_cast<QDialog*>(dlg)->accept();
            // If either accept closes the dialog, the lambda returns early and stayedOpen stays
            // false, which fails the check below.
            if (!dlg->isVisible()) return;
        }
        stayedOpen = true;
        dlg->reject();
    });
    char buffer[300];
    QVERIFY(!XBrowseForFolder(nullptr, dir.Path().c_str(), buffer, sizeof buffer));
    QVERIFY(stayedOpen);
    QVERIFY(!CFolderBrowserDlg::IsValidChoice(QString::fromStdString(dir / "file.wav")));
    QVERIFY(CFolderBrowserDlg::IsValidChoice(QString::fromStdString(dir.Path().string())));
}

// Grows the path in 19-character steps until it has at least 300 characters. For example, a
// 40-character scratch path reaches 306. Accepting it with a 260-byte buffer must return false and
// leave an empty text rather than a cut-off path.
void XBrowseForFolderTest::pathLongerThanTheBufferIsNoAnswer() {
    test::ScratchDir dir;
    std::string folder = dir.Path().string();
    while (folder.size() < 300) folder += "/a-long-folder-name";
    std::filesystem::create_directories(folder);
    test::WhenModalAppears<CFolderBrowserDlg>(
        [](CFolderBrowserDlg* dlg) { static_cast<QDialog*>(dlg)->accept(); });
    std::vector<char> buffer(260, 'x');
    QVERIFY(!XBrowseForFolder(nullptr, folder.c_str(), buffer.data(), buffer.size()));
    QCOMPARE(buffer[0], '\0');
}

}  // namespace vlk

QTEST_MAIN(vlk::XBrowseForFolderTest)
#include "XBrowseForFolderTest.moc"
