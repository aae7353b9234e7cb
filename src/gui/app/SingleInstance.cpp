// SPDX-License-Identifier: GPL-3.0-or-later
// One program per user session through a local socket: the newcomer writes its file paths, one
// per line in UTF-8, and closes; the running program adds them to its list.
#include "app/SingleInstance.h"

#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QSharedPointer>

#include <unistd.h>

namespace vlk {
namespace {

constexpr int kWaitMs = 2000;
// More than any list of paths a command line can hold: a peer that sends more is cut off.
constexpr qint64 kMostBytes = 64 << 20;

}  // namespace

QString SingleInstance::DefaultName() {
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty() && QDir::isAbsolutePath(runtime) && QDir(runtime).exists())
        return QDir(runtime).filePath(QStringLiteral("vlk.socket"));
    return QDir::temp().filePath(QStringLiteral("vlk-%1.socket").arg(::getuid()));
}

SingleInstance::SingleInstance(QString name, QObject* parent)
    : QObject(parent), name_(std::move(name)) {}

SingleInstance::~SingleInstance() = default;

bool SingleInstance::HandOver(const QStringList& files) const {
    QLocalSocket socket;
    socket.connectToServer(name_);
    if (!socket.waitForConnected(kWaitMs)) return false;
    QByteArray message;
    for (const QString& file : files) message += file.toUtf8() + '\n';
    socket.write(message);
    if (!socket.waitForBytesWritten(kWaitMs) && socket.bytesToWrite() > 0) return false;
    socket.disconnectFromServer();
    if (socket.state() != QLocalSocket::UnconnectedState) socket.waitForDisconnected(kWaitMs);
    return true;
}

bool SingleInstance::Listen() {
    server_ = new QLocalServer(this);
    // Only this user may connect, wherever the socket lives.
    server_->setSocketOptions(QLocalServer::UserAccessOption);
    if (!server_->listen(name_)) {
        // A socket left by a program that did not end cleanly: nobody answers on it.
        QLocalServer::removeServer(name_);
        if (!server_->listen(name_)) return false;
    }
    connect(server_, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket* socket = server_->nextPendingConnection()) {
            auto received = QSharedPointer<QByteArray>::create();
            connect(socket, &QLocalSocket::readyRead, socket, [socket, received] {
                *received += socket->readAll();
                if (received->size() > kMostBytes) socket->abort();
            });
            connect(socket, &QLocalSocket::disconnected, this, [this, socket, received] {
                *received += socket->readAll();
                socket->deleteLater();
                if (received->size() > kMostBytes) return;
                QStringList files;
                for (const QByteArray& line : received->split('\n')) {
                    if (!line.isEmpty()) files.append(QString::fromUtf8(line));
                }
                emit filesArrived(files);
            });
        }
    });
    return true;
}

}  // namespace vlk
