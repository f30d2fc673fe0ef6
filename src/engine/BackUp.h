#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <utility>

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTemporaryFile>

#include "engine/EngineWindows.h"
#include "platform/system/Exception.h"

class QIODevice;
class SafeSaveFile;

// A file the archive code could not create, read or write, with the system's text.
class EBackUpError : public Exception
{
public:
    using Exception::Exception;
};

enum TCompressMode { cmNone = 0, cmSimple = 1, cmZlib = 2 };

// Packs a list of files into one archive and unpacks it again; knows nothing of books.
//
// Every volume file: "KirBackUpData", the header length H (int64 little-endian), the
// header text (six CR LF lines, Shift-JIS), then the next slice of the data. The data
// is the payload, stored plain, run-length coded or deflated: the list length L
// (int64 little-endian), the list text ("name=size" CR LF per file) and the file bytes
// in list order.
//
// Backing up:
//     TBackUp b(windows);
//     b.BackUpFileName = folder + "/Book.pbk";
//     b.DataKind = ...; b.DataName = ...;
//     b.FileList() << fullPath1 << fullPath2;
//     b.setCompressMode(cmZlib); b.setCompressLevel(2);
//     bool written = b.BackUp();   // asking b's windows
// Restoring:
//     b.BackUpFileName = archive; b.RestoreDir = folder; b.DataKind = ...;
//     bool restored = b.Restore(); // DataName is the archive's afterwards
class TBackUp : public QObject
{
    Q_OBJECT
public:
    using MessageKind = ArchiveMessageKind;
    using Buttons = ArchiveButtons;

    // windows: what the archive asks (its questions and refusals, whether a
    // drive takes removable media, the room on it); they outlive the archive.
    explicit TBackUp(const TEngineWindows &windows, QObject *parent = nullptr);

    const TEngineWindows &windows() const { return *m_windows; }
    void setWindows(const TEngineWindows &windows) { m_windows = &windows; }

    bool AutoBackUpId = true;
    QString BackUpId = QStringLiteral("BackUp");
    QString DataKind = QStringLiteral("BackUpData");
    QString DataName = QStringLiteral("DataBase");
    QString BackUpFileName = QStringLiteral("BackUp.Dat");
    bool IncludePath = false;
    QString RestoreDir;
    // Whether a restore may write an entry of this name; an archive holding
    // any other is refused whole. Null: every bare file name.
    bool (*AcceptEntryName)(const QString &name) = nullptr;
    bool CheckOverWrite = true;
    bool NoMessage = false;
    bool RenameOldFile = false;

    // Whether the last backup or restore refused something in its own words
    // (an archive it cannot take, a folder without room), as an error put to
    // its windows.
    bool RefusalSaid() const { return m_refusalSaid; }

    TCompressMode CompressMode() const { return m_compressMode; }
    void setCompressMode(TCompressMode mode);
    int CompressLevel() const { return m_compressLevel; }
    void setCompressLevel(int level);

    // A listed file whose bytes the caller hands over instead of having it
    // opened by name: its size, and the count read into to from offset (-1
    // on an error). A book's database is read so, through the engine's own
    // connection while it holds the book's read lock.
    struct FileSource
    {
        qint64 size = 0;
        std::function<qint64(char *to, qint64 offset, qint64 count)> read;
    };
    QHash<QString, FileSource> FileSources;

    QStringList &FileList() { return m_fileList; }
    const QStringList &FileList() const { return m_fileList; }
    int FileCount() const { return int(m_fileList.size()); }

    virtual void PackFiles();
    virtual bool WriteRestoredFiles();
    virtual bool BackUp();
    virtual bool Restore();
    // Whether BackUpFileName is a whole archive of DataKind, one a restore
    // would take: read and unpacked to the end without writing anything or
    // asking anyone.
    bool IsWhole();
    // The first count bytes (fewer when the file is shorter) of the file
    // named entry in BackUpFileName, unpacking only what comes before them
    // and asking no one; empty when the archive holds no such file or cannot
    // be read that far.
    std::optional<QByteArray> EntryStart(const QString &entry, qint64 count);
    // The free bytes a restore asks of its folder's drive before it writes:
    // known once the archive is read, from beforeWriteRestore on.
    qint64 RestoreRoomNeeded() const;

    static QByteArray RleEncode(const QByteArray &data);
    // Empty when a pair of equal bytes lacks its count byte.
    static std::optional<QByteArray> RleDecode(const QByteArray &data);
    // Level choice 0..3 to zlib's level.
    static int zlibLevel(int compressLevel);
    static QByteArray zlibCompress(const QByteArray &data, int compressLevel);
    // Empty when the stream is damaged, cut short or followed by other bytes.
    static std::optional<QByteArray> zlibDecompress(const QByteArray &data);

    static const QString WrongDiskMessage;
    // The refusal of the archive being read: WrongDiskMessage, its file and
    // the reason (not there, not an archive of this program, damaged where).
    QString WrongArchiveText(const QString &reason) const;
signals:
    // Files done out of the files to do, while packing and while writing
    // restored files.
    void filesDone(qint64 done, qint64 total);
    // Payload bytes packed out of the payload's size while a backup writes;
    // while a restore writes, file bytes written out of the files' sizes.
    void bytesDone(qint64 done, qint64 total);
    // Once per restore, before any file is written, with the archive's ID and
    // its DATANAME: a receiver may change the name, and clears *mayContinue
    // to stop the restore.
    void beforeWriteRestore(const QString &backUpId, QString *dataName, bool *mayContinue);

private:
    struct Entry
    {
        QString name;
        qint64 size = 0;
    };
    enum class ReadResult { Stop, Retry, Accepted };

    void clear();
    // read's answer, the archive read meanwhile as the windows that show
    // nothing read it; false when it failed with the archive's error or for
    // want of memory.
    bool readQuietly(const std::function<bool()> &read);
    bool ask(MessageKind kind, Buttons buttons, const QString &text);
    void progress(qint64 done, qint64 total);
    QByteArray headerText(int diskNo, bool more) const;
    qint64 streamData(QIODevice &out, const QString &outName);
    void commitArchiveFile(SafeSaveFile &file);
    bool writeSingleFile(bool checkRoom);
    bool writeVolumes();
    bool writeVolume(int diskNo);
    void writeArchiveFile(int diskNo, bool more, qint64 take);
    ReadResult readVolume(int diskNo, bool &last);
    bool readVolumes();
    // A refused archive: on removable media OK reads again (another medium
    // may be in the drive now), Cancel stops; on a fixed drive the same file
    // would only be refused again, so the message ends the restore.
    ReadResult refuseArchive(const QString &text);
    // Empty when the payload unpacked and every length and name in it fits;
    // otherwise the message that refuses the archive.
    QString unpackPayload(bool checkRoom = true);
    // The message when the unpacked files do not fit the restore folder's
    // drive; empty when they do.
    QString roomMessage(const QString &folder) const;

    const TEngineWindows *m_windows;
    bool m_refusalSaid = false;
    TCompressMode m_compressMode = cmNone;
    int m_compressLevel = 0;
    QStringList m_fileList;

    QByteArray m_listText;
    QList<std::pair<QString, qint64>> m_packList; // path and size of each listed file
    std::unique_ptr<QTemporaryFile> m_spool;      // the data of volumes still to write
    qint64 m_dataSize = 0;
    QByteArray m_data;
    qsizetype m_written = 0;
    QString m_compressHeader;
    QString m_firstId;
    QString m_firstName;
    QList<Entry> m_entries;
    qsizetype m_filesStart = 0;
    qint64 m_entriesTotal = 0;
};
