#include "platform/system/SingleInstance.h"

#include <unistd.h>

#include <QDeadlineTimer>
#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QThread>

#include "platform/system/Folders.h"

namespace {
const QByteArray ActivateRequest = QByteArrayLiteral("activate\n");
}

SingleInstance::SingleInstance(const QString &mutexName, QObject *parent)
    : QObject(parent), m_mutexName(mutexName)
{
    QList<Folders::TriedFolder> refused;
    m_folder = Folders::runtimeFolder(&refused);
    for (const Folders::TriedFolder &tried : std::as_const(refused))
        m_foldersRefused << QStringLiteral("　%1：%2").arg(QDir::toNativeSeparators(tried.folder), tried.why);
}

SingleInstance::~SingleInstance()
{
    release();
}

QString SingleInstance::serverName() const
{
    return m_mutexName + QStringLiteral("-%1").arg(::geteuid());
}

QString SingleInstance::folder() const
{
    return m_folder;
}

QString SingleInstance::socketPath() const
{
    return m_folder.isEmpty() ? QString() : m_folder + QLatin1Char('/') + serverName();
}

QString SingleInstance::lockPath() const
{
    return m_folder.isEmpty() ? QString() : socketPath() + QStringLiteral(".lock");
}

bool SingleInstance::acquire()
{
    if (m_primary)
        return true;
    m_problem.clear();
    if (m_folder.isEmpty()) {
        m_outcome = Outcome::NoLock;
        m_problem = QStringLiteral("実行時フォルダ (XDG_RUNTIME_DIR) も一時フォルダも使えません。\r")
                    + m_foldersRefused.join(u'\r');
        return false;
    }
    // The lock file is the mutex: the kernel-checked owner process makes a lock
    // left by a crashed copy count as free, which a bare socket file cannot tell.
    m_lock = std::make_unique<QLockFile>(lockPath());
    m_lock->setStaleLockTime(0);
    if (!m_lock->tryLock(0)) {
        // Only a lock another copy holds means a copy runs; a lock that could
        // not be made at all says nothing of one.
        const QLockFile::LockError error = m_lock->error();
        m_lock.reset();
        if (error != QLockFile::LockFailedError) {
            m_outcome = Outcome::NoLock;
            m_problem = error == QLockFile::PermissionError ? QStringLiteral("書き込みの権限がありません")
                                                            : QStringLiteral("ファイルを作れません");
            return false;
        }
        m_outcome = askRunningCopy() ? Outcome::Raised : Outcome::Unreachable;
        return false;
    }
    m_primary = true;
    m_outcome = Outcome::First;
    m_server = new QLocalServer(this);
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    // We hold the lock, so a socket left behind is a dead copy's.
    QLocalServer::removeServer(socketPath());
    if (m_server->listen(socketPath())) {
        connect(m_server, &QLocalServer::newConnection, this, [this] {
            while (QLocalSocket *socket = m_server->nextPendingConnection()) {
                connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
                connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
                    if (socket->canReadLine() && socket->readLine() == ActivateRequest)
                        emit activationRequested();
                });
            }
        });
    }
    // Without a socket the copy still runs alone; only the raising of its window
    // by a later start is lost.
    return true;
}

bool SingleInstance::askRunningCopy()
{
    // The first copy listens a moment after it took the lock.
    const QDeadlineTimer deadline(ReachMs);
    for (;;) {
        QLocalSocket socket;
        socket.connectToServer(socketPath());
        if (socket.waitForConnected(2000)) {
            socket.write(ActivateRequest);
            const bool sent = socket.waitForBytesWritten(2000);
            socket.disconnectFromServer();
            if (socket.state() != QLocalSocket::UnconnectedState)
                socket.waitForDisconnected(1000);
            return sent;
        }
        if (deadline.hasExpired())
            return false;
        QThread::msleep(100);
    }
}

void SingleInstance::release()
{
    if (m_server) {
        m_server->close();
        delete m_server;
        m_server = nullptr;
    }
    if (m_lock) {
        m_lock->unlock();
        m_lock.reset();
    }
    m_primary = false;
}
