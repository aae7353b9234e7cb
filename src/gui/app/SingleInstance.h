// SPDX-License-Identifier: GPL-3.0-or-later
// One program per user session: a second start hands its files to the window already open.
#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

class QLocalServer;

namespace vlk {

class SingleInstance : public QObject {
    Q_OBJECT

  public:
    // The socket of this user's session: in XDG_RUNTIME_DIR (private to the user) when there is
    // one, else a name of the user's own in the system's temporary folder.
    static QString DefaultName();

    explicit SingleInstance(QString name = DefaultName(), QObject* parent = nullptr);
    ~SingleInstance() override;

    // Hands the files (absolute paths; none is allowed) to a program already running and
    // answers whether one took them.
    bool HandOver(const QStringList& files) const;
    // Becomes the running program: later starts reach it through filesArrived.
    bool Listen();

  signals:
    // Another start's files, in its order; empty when it was started without any.
    void filesArrived(const QStringList& files);

  private:
    QString name_;
    QLocalServer* server_ = nullptr;
};

}  // namespace vlk
