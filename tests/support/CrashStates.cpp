/*
 * Models the folder trees a crash could leave behind. loadStart reads the tree as it stood before
 * a workload ran into numbered inodes, and must run before loadLog. loadLog follows the workload's
 * logged file calls against those inodes, turns them into operations, adds the inodes they create,
 * and works out after which sync each operation is on disk. replay rebuilds a tree up to a cut. It
 * keeps every operation that was durable by then and lets a chooser lose, keep or tear the rest.
 * forEachState walks the crash points and choices and skips repeated states, and write puts a
 * state on disk to be checked.
 */
#include "CrashStates.h"

#include <algorithm>
#include <cstring>

#include <fcntl.h>

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRandomGenerator>
#include <QSet>

#include "FileOpLog.h"

namespace {

// Writes are torn in pieces of a disk sector.
constexpr qint64 Sector = 512;

// Reads size bytes at at as UTF-8 and moves at past them; loadLog checks that the record's bytes
// are all present before calling this.
QString readPath(const QByteArray &bytes, qsizetype &at, quint32 size)
{
    const QString path = QString::fromUtf8(bytes.constData() + at, size);
    at += size;
    return path;
}

} // namespace

// With root /b, the path /b/x/y gives x/y and /b itself gives the empty text, which is the root's
// key in loadStart's id table.
QString CrashStates::relative(const QString &path) const
{
    if (path == m_root)
        return QString();
    return path.mid(m_root.size() + 1);
}

bool CrashStates::loadStart(const QString &root, QString *why)
{
    // Inode 0 is always the root folder, and each entry found is appended after it, so an inode's
    // id is its place in m_start.
    m_root = QDir::cleanPath(root);
    m_start.clear();
    m_start.append(Inode{true, {}, {}});
    // Folders first by path, so a folder is known before what is in it.
    QStringList paths;
    QDirIterator it(m_root, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        paths << it.next();
    // A folder's path is a prefix of every path inside it, so a plain sort puts it first and its
    // id is in ids when its contents come.
    paths.sort();
    QHash<QString, int> ids{{QString(), 0}};
    for (const QString &path : std::as_const(paths)) {
        const QString rel = relative(path);
        const QFileInfo info(path);
        // The parent is everything before the last slash; a top-level entry's parent is the root's
        // empty key.
        const QString parent = rel.contains(u'/') ? rel.section(u'/', 0, -2) : QString();
        if (!ids.contains(parent)) {
            *why = QStringLiteral("no folder for ") + path;
            return false;
        }
        Inode inode;
        // A symbolic link never counts as a folder, even one pointing at a folder; it is read as a
        // file through QFile.
        inode.folder = info.isDir() && !info.isSymLink();
        if (!inode.folder) {
            QFile f(path);
            if (!f.open(QIODevice::ReadOnly)) {
                *why = f.errorString() + QStringLiteral(": ") + path;
                return false;
            }
            inode.data = f.readAll();
        }
        const int id = int(m_start.size());
        m_start.append(inode);
        // The new inode is entered in its parent under its own name, and its relative path is kept
        // so its own entries can find it.
        m_start[ids.value(parent)].entries.insert(info.fileName(), id);
        ids.insert(rel, id);
    }
    return true;
}

bool CrashStates::loadLog(const QString &logFile, QString *why)
{
    m_ops.clear();
    m_markers.clear();
    QFile f(logFile);
    if (!f.open(QIODevice::ReadOnly)) {
        *why = f.errorString() + QStringLiteral(": ") + logFile;
        return false;
    }
    const QByteArray bytes = f.readAll();

    // The workload's own view of the names, to give each operation the
    // identity of the file or folder it works on.
    QList<Inode> view = m_start;
    // Maps each open descriptor to the inode id it refers to, as the workload held them; an
    // unknown descriptor reads as -1.
    QHash<int, int> descriptors;
    auto fail = [why](const QString &text) {
        *why = text;
        return false;
    };
    // Resolves a relative path in view. It returns 0 for the root itself, with dir set to -1, and
    // -2 when a folder on the way is missing or is not a folder. Otherwise it returns the entry's
    // id, or -1 when the last name is absent, and sets dir and name so the caller can add or
    // remove that name.
    auto lookup = [&view](const QString &rel, int *dir, QString *name) {
        const QStringList parts = rel.split(u'/', Qt::SkipEmptyParts);
        if (parts.isEmpty()) {
            *dir = -1;
            name->clear();
            return 0;
        }
        int at = 0;
        for (qsizetype i = 0; i + 1 < parts.size(); ++i) {
            at = view.at(at).entries.value(parts.at(i), -1);
            if (at < 0 || !view.at(at).folder)
                return -2;
        }
        *dir = at;
        *name = parts.last();
        return view.at(at).entries.value(*name, -1);
    };

    qsizetype at = 0;
    while (at < bytes.size()) {
        PomuFileOpRecord r;
        // Each record is a fixed header followed by the bytes of path, path2 and data, in that
        // order.
        if (bytes.size() - at < qsizetype(sizeof r))
            return fail(QStringLiteral("the log ends inside a record"));
        std::memcpy(&r, bytes.constData() + at, sizeof r);
        at += sizeof r;
        // The magic and the room left for the three variable parts are checked before any of them
        // is read; the sizes are summed as unsigned 64-bit values.
        if (r.magic != POMU_FILEOP_MAGIC || quint64(bytes.size() - at) < quint64(r.pathSize) + r.path2Size + r.dataSize)
            return fail(QStringLiteral("a damaged record in the log"));
        const QString path = readPath(bytes, at, r.pathSize);
        const QString path2 = readPath(bytes, at, r.path2Size);
        const QByteArray data = bytes.mid(at, qsizetype(r.dataSize));
        at += qsizetype(r.dataSize);
        const QString rel = relative(path);
        const QString rel2 = relative(path2);

        Op op;
        int dir = -1;
        QString name;
        auto inodeOf = [&](int fd) {
            const int id = descriptors.value(fd, -1);
            return id;
        };
        switch (PomuFileOp(r.op)) {
        case PomuOpOpen: {
            // O_TMPFILE includes the O_DIRECTORY bit, so the test requires all of its bits; a
            // plain folder open does not count as one. The new inode gets no entry until a link
            // names it.
            if ((r.flags & O_TMPFILE) == O_TMPFILE) {
                // No name yet: a link gives it one.
                const int id = int(view.size());
                view.append(Inode{});
                m_start.append(Inode{});
                descriptors.insert(r.fd, id);
                break;
            }
            int id = lookup(rel, &dir, &name);
            if (id == -2)
                return fail(QStringLiteral("opened in no known folder: ") + path);
            if (id < 0) {
                if (!(r.flags & O_CREAT))
                    return fail(QStringLiteral("opened a file that is not there: ") + path);
                // A created file is a new empty inode appended to view and m_start alike, so an id
                // names the same file in replay; only its Link operation makes it reachable there.
                id = int(view.size());
                view.append(Inode{});
                m_start.append(Inode{});
                view[dir].entries.insert(name, id);
                op.kind = Kind::Link;
                op.dir = dir;
                op.name = name;
                op.inode = id;
                m_ops.append(op);
            } else if ((r.flags & O_TRUNC) && (r.flags & O_ACCMODE) != O_RDONLY && !view.at(id).folder) {
                op.kind = Kind::Truncate;
                op.inode = id;
                op.length = 0;
                m_ops.append(op);
            }
            // Read-only opens are recorded too, so a later sync through this descriptor finds its
            // inode.
            descriptors.insert(r.fd, id);
            break;
        }
        case PomuOpClose:
            descriptors.remove(r.fd);
            break;
        case PomuOpDup:
            // The new descriptor shares the old one's inode, or gets -1 when the old descriptor
            // was unknown.
            descriptors.insert(r.fd2, inodeOf(r.fd));
            break;
        case PomuOpWrite:
        case PomuOpTruncate:
        case PomuOpAllocate: {
            // A negative descriptor means the call named its file by path rather than by
            // descriptor.
            int id = r.fd >= 0 ? inodeOf(r.fd) : lookup(rel, &dir, &name);
            if (id < 0)
                return fail(QStringLiteral("a write to a file the log never opened (descriptor %1)").arg(r.fd));
            op.inode = id;
            op.offset = r.offset;
            op.length = r.length;
            op.data = data;
            op.kind = r.op == PomuOpWrite ? Kind::Data : r.op == PomuOpTruncate ? Kind::Truncate : Kind::Grow;
            m_ops.append(op);
            break;
        }
        case PomuOpSync: {
            const int id = inodeOf(r.fd);
            if (id < 0)
                return fail(QStringLiteral("a sync of a file the log never opened (descriptor %1)").arg(r.fd));
            op.kind = Kind::Sync;
            op.inode = id;
            m_ops.append(op);
            break;
        }
        case PomuOpSyncAll:
            op.kind = Kind::SyncAll;
            m_ops.append(op);
            break;
        case PomuOpRename: {
            const int id = lookup(rel, &dir, &name);
            int dir2 = -1;
            QString name2;
            // The target may already have a name; inserting over it drops that entry, as a rename
            // replaces its target. A missing target folder (-2) fails the load.
            const int replaced = lookup(rel2, &dir2, &name2);
            if (id < 0 || replaced == -2)
                return fail(QStringLiteral("a rename the log cannot follow: ") + path + QStringLiteral(" → ") + path2);
            view[dir].entries.remove(name);
            view[dir2].entries.insert(name2, id);
            op.kind = Kind::Rename;
            op.inode = id;
            op.dir = dir;
            op.name = name;
            op.dir2 = dir2;
            op.name2 = name2;
            m_ops.append(op);
            break;
        }
        case PomuOpUnlink:
        case PomuOpRmdir: {
            const int id = lookup(rel, &dir, &name);
            if (id < 0)
                return fail(QStringLiteral("a removal of something the log never saw: ") + path);
            // Only the name goes; the inode stays in view, so descriptors still open on it keep
            // working.
            view[dir].entries.remove(name);
            op.kind = Kind::Unlink;
            op.inode = id;
            op.dir = dir;
            op.name = name;
            m_ops.append(op);
            break;
        }
        case PomuOpMkdir: {
            const int existing = lookup(rel, &dir, &name);
            // Only -1 is accepted: the folder it goes in exists and the name is free.
            if (existing != -1)
                return fail(QStringLiteral("a folder made where the log knows no folder, or over a name: ") + path);
            const int id = int(view.size());
            view.append(Inode{true, {}, {}});
            m_start.append(Inode{true, {}, {}});
            view[dir].entries.insert(name, id);
            op.kind = Kind::Link;
            op.inode = id;
            op.dir = dir;
            op.name = name;
            m_ops.append(op);
            break;
        }
        case PomuOpLink: {
            // An empty path means a link from a descriptor, which is how an O_TMPFILE file gets
            // its name; the new name must be free.
            const int id = path.isEmpty() ? inodeOf(r.fd) : lookup(rel, &dir, &name);
            int dir2 = -1;
            QString name2;
            if (id < 0 || lookup(rel2, &dir2, &name2) != -1)
                return fail(QStringLiteral("a link the log cannot follow: ") + path2);
            view[dir2].entries.insert(name2, id);
            op.kind = Kind::Link;
            op.inode = id;
            op.dir = dir2;
            op.name = name2;
            m_ops.append(op);
            break;
        }
        case PomuOpChmod:
            // Modes are not part of what the states are checked for.
            break;
        case PomuOpMarker:
            op.kind = Kind::Marker;
            // A marker keeps its place in m_ops, so a crash point can fall just after it and
            // markerAt can find it by its text.
            m_markers.append({int(m_ops.size()), path});
            m_ops.append(op);
            break;
        case PomuOpUnmodelled:
            return fail(QStringLiteral("a call the crash model does not know (") + path2 + QStringLiteral(") on ") +
                        path);
        default:
            return fail(QStringLiteral("an unknown record in the log"));
        }
    }

    // When each operation reached the disk.
    QHash<int, QList<int>> pendingData;
    QList<int> pendingNames;
    QHash<int, QSet<int>> unsyncedFolders; // name operation → its folders not synced since
    for (int i = 0; i < m_ops.size(); ++i) {
        Op &op = m_ops[i];
        switch (op.kind) {
        case Kind::Data:
        case Kind::Truncate:
        case Kind::Grow:
            // A content change waits for a sync of its own inode.
            pendingData[op.inode].append(i);
            break;
        case Kind::Link:
        case Kind::Unlink:
        case Kind::Rename: {
            // A name change waits for a sync of every folder it touched: one folder for a link or
            // unlink, both folders for a rename.
            QSet<int> folders{op.dir};
            if (op.kind == Kind::Rename)
                folders.insert(op.dir2);
            unsyncedFolders.insert(i, folders);
            pendingNames.append(i);
            break;
        }
        case Kind::Sync: {
            // A sync of an inode makes that inode's pending content durable here. If the inode is
            // a folder, it is also struck off each pending name change, and a name change becomes
            // durable once none of its folders is left.
            for (const int d : pendingData.take(op.inode))
                m_ops[d].durableAt = i;
            for (qsizetype p = 0; p < pendingNames.size();) {
                QSet<int> &left = unsyncedFolders[pendingNames.at(p)];
                left.remove(op.inode);
                if (left.isEmpty()) {
                    m_ops[pendingNames.at(p)].durableAt = i;
                    unsyncedFolders.remove(pendingNames.at(p));
                    pendingNames.removeAt(p);
                } else {
                    ++p;
                }
            }
            // Operations made durable by this sync get index i. That is not before a cut at i, so
            // a crash cut at the sync can still lose them.
            op.durableAt = i;
            break;
        }
        case Kind::SyncAll:
            // A sync of everything makes every pending content and name change durable here and
            // empties all the pending tables.
            for (const QList<int> &list : std::as_const(pendingData))
                for (const int d : list)
                    m_ops[d].durableAt = i;
            for (const int n : std::as_const(pendingNames))
                m_ops[n].durableAt = i;
            pendingData.clear();
            pendingNames.clear();
            unsyncedFolders.clear();
            op.durableAt = i;
            break;
        case Kind::Marker:
            op.durableAt = i;
            break;
        }
    }
    return true;
}

int CrashStates::markerAt(const QString &prefix) const
{
    // Returns the index in m_ops of the first marker whose text begins with prefix, or -1 when
    // none does.
    for (const Marker &m : m_markers)
        if (m.text.startsWith(prefix))
            return m.at;
    return -1;
}

void CrashStates::apply(QList<Inode> &inodes, const Op &op, Choice choice, quint32 tearSeed)
{
    // A lost operation leaves the inodes as they were.
    if (choice == Choice::Lost)
        return;
    switch (op.kind) {
    case Kind::Data: {
        QByteArray &data = inodes[op.inode].data;
        const qint64 end = op.offset + op.data.size();
        if (choice != Choice::Torn) {
            // A kept write that ends past the file's end first fills any gap with zeros.
            if (data.size() < end)
                data.resize(end, '\0');
            std::memcpy(data.data() + op.offset, op.data.constData(), size_t(op.data.size()));
            break;
        }
        // Some of the write's sectors reached the disk, others not.
        QRandomGenerator random(tearSeed);
        // A write is split at sector edges, and each piece reaches the disk with odds 1/2. For
        // example, offset 1000 and 100 bytes give the pieces 1000–1024 and 1024–1100.
        for (qint64 from = op.offset; from < end; from = (from / Sector + 1) * Sector) {
            const qint64 to = std::min(end, (from / Sector + 1) * Sector);
            if (random.bounded(2) == 0)
                continue;
            if (data.size() < to)
                data.resize(to, '\0');
            std::memcpy(data.data() + from, op.data.constData() + (from - op.offset), size_t(to - from));
        }
        break;
    }
    case Kind::Truncate:
        // A truncate both shrinks and grows; growth is filled with zeros.
        inodes[op.inode].data.resize(op.length, '\0');
        break;
    case Kind::Grow:
        // Growing never shrinks a file that is already longer.
        if (inodes[op.inode].data.size() < op.offset + op.length)
            inodes[op.inode].data.resize(op.offset + op.length, '\0');
        break;
    case Kind::Link:
        inodes[op.dir].entries.insert(op.name, op.inode);
        break;
    case Kind::Unlink:
        // The name is removed only if it still names this inode; with earlier operations lost, it
        // may name another inode or none.
        if (inodes[op.dir].entries.value(op.name, -1) == op.inode)
            inodes[op.dir].entries.remove(op.name);
        break;
    case Kind::Rename:
        if (inodes[op.dir].entries.value(op.name, -1) == op.inode)
            inodes[op.dir].entries.remove(op.name);
        inodes[op.dir2].entries.insert(op.name2, op.inode);
        break;
    case Kind::Sync:
    case Kind::SyncAll:
    case Kind::Marker:
        break;
    }
}

CrashStates::Tree CrashStates::treeOf(const QList<Inode> &inodes) const
{
    Tree tree;
    // An inode reached twice, by a second hard link or by a loop of folders, is listed only under
    // the first name met.
    QSet<int> seen{0};
    const std::function<void(int, const QString &)> walk = [&](int id, const QString &prefix) {
        for (auto it = inodes.at(id).entries.cbegin(); it != inodes.at(id).entries.cend(); ++it) {
            if (seen.contains(it.value()))
                continue;
            seen.insert(it.value());
            const Inode &inode = inodes.at(it.value());
            const QString path = prefix.isEmpty() ? it.key() : prefix + u'/' + it.key();
            tree.insert(path, Entry{inode.folder, inode.data});
            if (inode.folder)
                walk(it.value(), path);
        }
    };
    walk(0, QString());
    return tree;
}

CrashStates::Tree CrashStates::replay(int cut, const std::function<Choice(int index)> &choose, quint32 tearSeed) const
{
    QList<Inode> inodes = m_start;
    for (int i = 0; i < cut && i < m_ops.size(); ++i) {
        const Op &op = m_ops.at(i);
        // An operation durable before the cut is kept whatever choose says. Each operation's tear
        // seed is the base seed mixed with its index, so two writes tear differently.
        apply(inodes, op, op.durableAt < cut ? Choice::Kept : choose(i), tearSeed ^ (quint32(i) * 2654435761u));
    }
    return treeOf(inodes);
}

CrashStates::Tree CrashStates::viewBefore(int at) const
{
    // Keeping everything up to at gives the tree as the workload saw it just before operation at.
    return replay(
        at, [](int) { return Choice::Kept; }, 0);
}

int CrashStates::forEachState(int firstCut, int samples, quint32 seed,
                              const std::function<void(const State &)> &check) const
{
    QList<int> cuts;
    for (int i = std::max(firstCut, 0); i < m_ops.size(); ++i) {
        const Kind kind = m_ops.at(i).kind;
        // A cut at a sync replays only what came before it, a crash just before the sync returns.
        // A cut after a marker includes the marker, and the end of the log is always a cut.
        if (kind == Kind::Sync || kind == Kind::SyncAll)
            cuts << i;
        if (kind == Kind::Marker)
            cuts << i + 1;
    }
    cuts << int(m_ops.size());
    std::sort(cuts.begin(), cuts.end());
    cuts.erase(std::unique(cuts.begin(), cuts.end()), cuts.end());

    QSet<QByteArray> seen;
    QRandomGenerator random(seed);
    int checked = 0;
    for (const int cut : std::as_const(cuts)) {
        QStringList said;
        for (const Marker &m : m_markers)
            if (m.at < cut)
                said << m.text;
        // Round 0 loses every operation that is not yet durable, round 1 keeps them all, and each
        // further round draws a random choice.
        for (int round = 0; round < 2 + samples; ++round) {
            QString how;
            quint32 draw = 0;
            std::function<Choice(int)> choose;
            if (round == 0) {
                how = QStringLiteral("every pending operation lost");
                choose = [](int) { return Choice::Lost; };
            } else if (round == 1) {
                how = QStringLiteral("every pending operation kept");
                choose = [](int) { return Choice::Kept; };
            } else {
                draw = random.generate();
                how = QStringLiteral("pending operations kept at random (draw %1)").arg(draw);
                // Each pending operation is lost with odds 1/2, torn with odds 1/8 and kept with
                // odds 3/8. The choice depends only on draw and the index, and draw is also the
                // tear seed, so the draw given in how rebuilds the same state.
                choose = [draw](int i) {
                    QRandomGenerator pick(draw ^ (quint32(i) * 2246822519u));
                    if (pick.bounded(2) == 0)
                        return Choice::Lost;
                    return pick.bounded(4) == 0 ? Choice::Torn : Choice::Kept;
                };
            }
            State state{cut, how, replay(cut, choose, draw), said};
            // The hash covers each path, its kind, its size and its content, plus the markers
            // said. Two choices that leave the same tree and the same markers are checked only
            // once.
            QCryptographicHash hash(QCryptographicHash::Sha1);
            for (auto it = state.tree.cbegin(); it != state.tree.cend(); ++it) {
                hash.addData(it.key().toUtf8());
                hash.addData(it.value().folder ? QByteArrayView("\1d") : QByteArrayView("\1f"));
                hash.addData(QByteArray::number(it.value().data.size()));
                hash.addData(it.value().data);
            }
            hash.addData(said.join(u'\n').toUtf8());
            if (seen.contains(hash.result()))
                continue;
            seen.insert(hash.result());
            check(state);
            ++checked;
        }
    }
    // The count of distinct states passed to check, across all cuts.
    return checked;
}

bool CrashStates::write(const Tree &tree, const QString &root, QString *why)
{
    QDir dir(root);
    // The root's old contents are cleared first. A symbolic link to a folder is removed as a file,
    // so what it points to is left alone.
    const QStringList old = dir.entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
    for (const QString &name : old) {
        const QFileInfo info(dir.filePath(name));
        const bool removed = info.isDir() && !info.isSymLink() ? QDir(info.filePath()).removeRecursively()
                                                               : QFile::remove(info.filePath());
        if (!removed) {
            *why = QStringLiteral("cannot clear ") + info.filePath();
            return false;
        }
    }
    // A map orders a folder before everything in it.
    for (auto it = tree.cbegin(); it != tree.cend(); ++it) {
        const QString path = dir.filePath(it.key());
        if (it.value().folder) {
            if (!dir.mkpath(it.key())) {
                *why = QStringLiteral("cannot make ") + path;
                return false;
            }
            continue;
        }
        QFile f(path);
        // A failed open or a short write stops the whole write.
        if (!f.open(QIODevice::WriteOnly) || f.write(it.value().data) != it.value().data.size()) {
            *why = f.errorString() + QStringLiteral(": ") + path;
            return false;
        }
    }
    return true;
}
