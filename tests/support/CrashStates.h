#pragma once

#include <functional>
#include <limits>

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

// The states a power cut can leave of a folder while a workload ran, rebuilt
// from the workload's recorded file operations (FileOpRecorder.c) over the
// folder as it was before the workload.
//
// The crash model is that of the crash-consistency checkers and of the
// database engine's own crash tests: a write reaches the disk only once its
// file is synced (fsync or fdatasync); until then it may be lost, kept, or
// kept in part, in any combination with the other writes not yet synced. A
// create, rename, link or removal reaches the disk only once its folder is
// synced (both folders, for a rename between two); until then it may be lost
// or kept, in any combination. sync() and syncfs() make everything durable.
// A cut after operation k keeps every operation before k that is durable by
// then; of the others before k it keeps a choice.
//
// The replay works on the files' identities, not their names, so a choice
// that keeps a rename but loses the create before it still names the file
// (with whatever of its data is durable): the states are never fewer than
// the real ones.
class CrashStates
{
public:
    // A file or folder of a state, by its path under the recorded folder.
    struct Entry
    {
        bool folder = false;
        QByteArray data;
    };
    using Tree = QMap<QString, Entry>;

    struct Marker
    {
        int at = 0; // the index of the marker among the operations
        QString text;
    };

    struct State
    {
        int cut = 0;      // operations before this index had run
        QString how;      // which of the operations not yet durable were kept
        Tree tree;        // everything under the recorded folder
        QStringList said; // the workload's markers before the cut
    };

    // Reads the folder as it is now, before the workload runs. False with the
    // reason when it cannot be read.
    bool loadStart(const QString &root, QString *why);
    // Reads the recorder's log of the workload; false with the reason when
    // it holds a call the model does not know or that does not fit the
    // folder (a write to a file never opened, a name in no known folder).
    bool loadLog(const QString &logFile, QString *why);

    int operationCount() const { return int(m_ops.size()); }
    QList<Marker> markers() const { return m_markers; }
    // The index of the first marker whose text starts with prefix, -1 if none.
    int markerAt(const QString &prefix) const;

    // Everything under the folder as the workload saw it just before
    // operation at (every operation before it kept).
    Tree viewBefore(int at) const;

    // Calls check for every distinct state a cut can leave at the cut
    // points from firstCut on: before every sync, after every marker and at
    // the end. At each cut: every operation not yet durable lost, every one
    // kept, and samples random choices (some writes torn), drawn from seed.
    // Returns the number of distinct states checked.
    int forEachState(int firstCut, int samples, quint32 seed, const std::function<void(const State &)> &check) const;

    // Replaces everything under root with the tree. False with the reason
    // when a file or folder cannot be written.
    static bool write(const Tree &tree, const QString &root, QString *why);

private:
    enum class Kind { Data, Truncate, Grow, Link, Unlink, Rename, Sync, SyncAll, Marker };
    struct Op
    {
        Kind kind = Kind::Data;
        int inode = -1;
        int dir = -1, dir2 = -1;
        QString name, name2;
        qint64 offset = 0;
        qint64 length = 0;
        QByteArray data;
        // Index of the operation that made this one durable; the largest int
        // when none did.
        int durableAt = std::numeric_limits<int>::max();
    };
    struct Inode
    {
        bool folder = false;
        QByteArray data;
        QMap<QString, int> entries;
    };
    enum class Choice { Lost, Kept, Torn };

    QString relative(const QString &path) const;
    static void apply(QList<Inode> &inodes, const Op &op, Choice choice, quint32 tearSeed);
    Tree treeOf(const QList<Inode> &inodes) const;
    Tree replay(int cut, const std::function<Choice(int index)> &choose, quint32 tearSeed) const;

    QString m_root;
    QList<Inode> m_start;
    QList<Op> m_ops;
    QList<Marker> m_markers;
};
