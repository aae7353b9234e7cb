// SPDX-License-Identifier: GPL-3.0-or-later
// Helpers of the GUI suites: answering modal windows, keeping the current directory, settings
// files.
#pragma once

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <string>

#include "settings/ConverterSettings.h"

namespace vlk::test {

// Waits (polling, without blocking the event loop) for the next modal window of type T and runs
// the action on it; the action is expected to close it, or to leave it running to its own end.
// When a check inside the action fails (which returns from it early), the dialog is rejected so
// the test cannot hang. Returns at once.
template <class T>
void WhenModalAppears(std::function<void(T*)> action, int timeoutMs = 10000) {
    auto* timer = new QTimer;
    // Real time, not ticks: on a busy machine ticks come late, and a watcher that outlived its
    // test would act on the next test's window.
    auto clock = std::make_shared<QElapsedTimer>();
    clock->start();
    QObject::connect(timer, &QTimer::timeout, [timer, clock, action, timeoutMs] {
        if (T* window = qobject_cast<T*>(QApplication::activeModalWidget())) {
            timer->stop();
            timer->deleteLater();
            QPointer<QWidget> guard(window);
            action(window);
            auto* dialog = qobject_cast<QDialog*>(guard.data());
            if (dialog && dialog->isVisible() && QTest::currentTestFailed()) dialog->reject();
        } else if (clock->elapsed() > timeoutMs) {
            timer->stop();
            timer->deleteLater();
        }
    });
    timer->start(20);
}

// Restores the current directory at the end of a test that starts the program in a folder of its
// own.
class CurrentDirectoryGuard {
  public:
    CurrentDirectoryGuard();
    ~CurrentDirectoryGuard();
    CurrentDirectoryGuard(const CurrentDirectoryGuard&) = delete;
    CurrentDirectoryGuard& operator=(const CurrentDirectoryGuard&) = delete;

  private:
    std::string saved_;
};

// Points the per-user window state (QSettings) at a fresh folder of this test run and empties it,
// so no test reads what the user's own runs or an earlier test left.
void IsolateUserState();

// Makes root/config the configuration folder of this process (XDG_CONFIG_HOME), so the window
// reads and writes its settings there, and returns the path of its Settings.dat.
std::string UseConfigFolderIn(const std::string& root);

// Every visible text of a window and of its children (titles, labels, buttons, group boxes,
// list items and headers, combo items, actions and tooltips) that still holds a Chinese
// character, as "object: text".
QStringList ChineseLeftIn(QWidget* window);

// The colour of one pixel of what the widget paints.
QColor PixelOf(QWidget& widget, int x, int y);

}  // namespace vlk::test
