// SPDX-License-Identifier: GPL-3.0-or-later
// SIGTERM, SIGHUP and SIGINT delivered on the interface thread as a Qt signal.
#pragma once

#include <QObject>

class QSocketNotifier;

namespace vlk {

// While one of these exists, the three stop signals no longer end the program on the spot: their
// handler only writes a byte into a pipe, and the interface thread, woken by a socket notifier,
// emits stopRequested, where the program can end its run and save like on its close box.
class StopSignals : public QObject {
    Q_OBJECT

  public:
    explicit StopSignals(QObject* parent = nullptr);
    // Puts the default actions back.
    ~StopSignals() override;
    StopSignals(const StopSignals&) = delete;
    StopSignals& operator=(const StopSignals&) = delete;

  signals:
    void stopRequested(int signal);

  private:
    void OnReadable();

    QSocketNotifier* notifier_ = nullptr;
};

}  // namespace vlk
