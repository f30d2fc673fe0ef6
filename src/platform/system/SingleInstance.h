#pragma once

#include <memory>

#include <QObject>
#include <QString>
#include <QStringList>

class QLocalServer;
class QLockFile;

// One running copy per user. The first copy holds a lock file named after the
// mutex text and the user, and listens on a local socket of the same name,
// both in the user's runtime folder (XDG_RUNTIME_DIR, else a private folder
// under the temporary location): a shared temporary folder would let another
// user's files, or files the user cannot make, pass for a running copy. A
// later copy finds the lock taken, asks the first copy through the socket to
// come to the front, and ends.
class SingleInstance : public QObject
{
    Q_OBJECT
public:
    // What acquire() found.
    enum class Outcome {
        First,       // this is the first copy and holds the lock
        Raised,      // another copy runs and was asked to come to the front
        Unreachable, // another copy holds the lock but did not answer
        NoLock,      // the lock file could not be made (see problem())
    };

    explicit SingleInstance(const QString &mutexName, QObject *parent = nullptr);
    ~SingleInstance() override;

    // True when this process is the first copy; it then holds the lock and listens
    // until release() or destruction. False otherwise; outcome() tells why.
    bool acquire();
    // Lets go of the lock and stops listening.
    void release();
    bool isPrimary() const { return m_primary; }
    Outcome outcome() const { return m_outcome; }
    // Why the lock could not be made, in the user's words: with no folder
    // for it, each folder tried on its own line and why it was not taken.
    QString problem() const { return m_problem; }

    // The name of the lock file and of the socket: the mutex text and the user id.
    QString serverName() const;
    // The folder holding both, and their full paths.
    QString folder() const;
    QString socketPath() const;
    QString lockPath() const;

    // How long a later copy keeps trying to reach a copy that holds the lock
    // but does not listen yet (one that is still starting up).
    static constexpr int ReachMs = 3000;

signals:
    // A later copy asked this one to come to the front.
    void activationRequested();

private:
    bool askRunningCopy();

    QString m_mutexName;
    QString m_folder;
    // The folders tried before m_folder (or in vain) and why each was not taken.
    QStringList m_foldersRefused;
    std::unique_ptr<QLockFile> m_lock;
    QLocalServer *m_server = nullptr;
    bool m_primary = false;
    Outcome m_outcome = Outcome::NoLock;
    QString m_problem;
};
