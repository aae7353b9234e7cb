// SPDX-License-Identifier: GPL-3.0-or-later
// SingleInstance: a second start's files reach the running program, odd names intact; without
// a running program nothing takes them.
#include "app/SingleInstance.h"

#include <QSignalSpy>
#include <QtTest>

#include "support/TestSupport.h"

namespace vlk {

class SingleInstanceTest : public QObject {
    Q_OBJECT

  private slots:
    void filesReachTheRunningProgram();
};

void SingleInstanceTest::filesReachTheRunningProgram() {
    test::ScratchDir dir;
    const QString name = QString::fromStdString(dir / "vlk.socket");
    SingleInstance newcomer(name);
    QVERIFY(!newcomer.HandOver({QStringLiteral("/a.wav")}));

    SingleInstance running(name);
    QVERIFY(running.Listen());
    QSignalSpy arrived(&running, &SingleInstance::filesArrived);
    const QStringList files{QStringLiteral("/music/a b.wav"), QStringLiteral("/音乐/c;d.flac")};
    QVERIFY(newcomer.HandOver(files));
    QTRY_COMPARE(arrived.count(), 1);
    QCOMPARE(arrived.at(0).at(0).toStringList(), files);
    // A start without files only brings the window forward.
    QVERIFY(newcomer.HandOver({}));
    QTRY_COMPARE(arrived.count(), 2);
    QCOMPARE(arrived.at(1).at(0).toStringList(), QStringList());
}

}  // namespace vlk

QTEST_MAIN(vlk::SingleInstanceTest)
#include "SingleInstanceTest.moc"
