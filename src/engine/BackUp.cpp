#include "engine/BackUp.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>
#include <new>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QtEndian>

#include <zlib.h>

#include "engine/ArchiveWriter.h"
#include "platform/system/FileOps.h"
#include "platform/system/SafeSaveFile.h"
#include "platform/system/WriteFailure.h"
#include "platform/system/ShiftJis.h"

namespace {

const char Magic[] = "KirBackUpData";
constexpr qsizetype MagicSize = 13;
constexpr qsizetype PrefixSize = MagicSize + 8;
// Room left free on a medium so that the file system itself never runs dry.
constexpr qint64 MediaReserve = 51200;
constexpr int InflateBlock = 4096;
// Bytes of a restored file unpacked and written at a time.
constexpr qint64 RestoreBlock = 256 * 1024;
// The longest entry name a folder takes: a file name is at most 255 bytes,
// and a restored file is first written under "." + name + ".XXXXXX".
constexpr qsizetype MaxEntryNameBytes = 255 - 8;

QByteArray int64Bytes(qint64 value)
{
    QByteArray bytes(8, '\0');
    qToLittleEndian<qint64>(value, bytes.data());
    return bytes;
}

qint64 readInt64(const QByteArray &bytes, qsizetype at)
{
    return qFromLittleEndian<qint64>(bytes.constData() + at);
}

// The question before an archive replaces a file, naming the file it replaces:
// a link is replaced itself, never the file it leads to.
QString overwriteArchiveText(const QString &file)
{
    const QFileInfo info(file);
    QString text = QStringLiteral("上書きしてよろしいですか？\r") + QDir::toNativeSeparators(info.absoluteFilePath());
    if (info.isSymLink())
        text += QStringLiteral("\r(このファイルはリンクです。リンク先の ") + info.symLinkTarget()
            + QStringLiteral(" は変更されず、リンクがバックアップファイルに置き換わります。)");
    return text;
}

bool fileOrLinkExists(const QString &file)
{
    const QFileInfo info(file);
    return info.exists() || info.isSymLink();
}

// Why a file could not be written: the file, the reason in the user's words
// and the system's own text as the detail.
QString writeError(const QString &what, int systemError, const QString &detail, const QString &file)
{
    return CannotWriteText(what + QStringLiteral("を書けませんでした。\r") + file + QLatin1Char('\r'), systemError, detail);
}

QString archiveWriteError(int systemError, const QString &detail, const QString &file)
{
    return writeError(QStringLiteral("バックアップファイル"), systemError, detail, file);
}

QString restoreWriteError(int systemError, const QString &detail, const QString &file)
{
    return writeError(QStringLiteral("復元するファイル"), systemError, detail, file);
}

QString mediaPrompt(int diskNo)
{
    return QString::number(diskNo) + QStringLiteral("つ目のメディアを入れてください。");
}

// Header lines are NAME=VALUE; the value is everything after the first '='.
QHash<QString, QString> parseHeader(const QString &text)
{
    QHash<QString, QString> values;
    const QStringList lines = text.split(QStringLiteral("\r\n"));
    for (const QString &line : lines) {
        const qsizetype eq = line.indexOf(u'=');
        if (eq > 0 && !values.contains(line.left(eq)))
            values.insert(line.left(eq), line.mid(eq + 1));
    }
    return values;
}

// A restored name is joined to the restore folder, so anything that could climb out
// of it or point elsewhere (separators, "..", a drive or an absolute path) is refused.
bool isBareFileName(const QString &name)
{
    if (name.isEmpty() || name.contains(u'/') || name.contains(u'\\') || name.contains(u':')
        || name.contains(QStringLiteral("..")) || name == QStringLiteral("."))
        return false;
    for (const QChar c : name) {
        if (c.unicode() < 0x20)
            return false;
    }
    return true;
}

// Inflates a zlib stream a piece at a time, never past what the caller asks
// for: a small archive must not unpack into more than its list declares.
class Inflater
{
public:
    explicit Inflater(const QByteArray &in)
    {
        std::memset(&m_zs, 0, sizeof m_zs);
        m_ok = inflateInit(&m_zs) == Z_OK;
        m_zs.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(in.constData()));
        m_zs.avail_in = uInt(in.size());
    }
    ~Inflater()
    {
        if (m_ok)
            inflateEnd(&m_zs);
    }
    Inflater(const Inflater &) = delete;
    Inflater &operator=(const Inflater &) = delete;

    // Inflates into out until it holds want bytes or the stream ends; false
    // when the stream is damaged or cut short.
    bool fill(QByteArray &out, qint64 want)
    {
        char block[InflateBlock];
        while (qint64(out.size()) < want && !m_ended) {
            const qint64 got = read(block, std::min<qint64>(InflateBlock, want - out.size()));
            if (got < 0)
                return false;
            out.append(block, qsizetype(got));
        }
        return true;
    }
    // Inflates at most n bytes into out; the count made (0 once the stream
    // has ended), or -1 when the stream is damaged or cut short.
    qint64 read(char *out, qint64 n)
    {
        if (!m_ok)
            return -1;
        qint64 made = 0;
        while (made < n && !m_ended) {
            const uInt room = uInt(std::min<qint64>(n - made, qint64(1) << 30));
            m_zs.next_out = reinterpret_cast<Bytef *>(out + made);
            m_zs.avail_out = room;
            const int rc = inflate(&m_zs, Z_NO_FLUSH);
            made += room - m_zs.avail_out;
            if (rc == Z_STREAM_END)
                m_ended = true;
            else if (rc != Z_OK)
                return -1; // damaged, or Z_BUF_ERROR: no input left before the end
        }
        return made;
    }
    // The stream ended and nothing follows it.
    bool complete() const { return m_ended && m_zs.avail_in == 0; }

private:
    z_stream m_zs;
    bool m_ok = false;
    bool m_ended = false;
};

// The payload of an archive (list length, list text, the files' bytes) read
// from the archive's data as it unpacks, a block at a time: what it unpacks
// to never sits in memory whole, however far a small archive unpacks.
class PayloadStream
{
public:
    PayloadStream(const QByteArray &data, const QString &compress) : m_data(data)
    {
        if (compress == QStringLiteral("2"))
            m_inflater = std::make_unique<Inflater>(data);
        else
            m_rle = compress == QStringLiteral("1");
    }

    // Exactly n bytes into out; false when the data ends or is damaged first.
    bool read(char *out, qint64 n)
    {
        if (m_inflater)
            return m_inflater->read(out, n) == n;
        if (!m_rle) {
            if (n > m_data.size() - m_at)
                return false;
            std::memcpy(out, m_data.constData() + m_at, size_t(n));
            m_at += n;
            return true;
        }
        qint64 made = 0;
        while (made < n) {
            if (m_runLeft == 0 && !nextRun())
                return false;
            const qint64 take = std::min<qint64>(m_runLeft, n - made);
            std::memset(out + made, m_runByte, size_t(take));
            made += take;
            m_runLeft -= take;
        }
        return true;
    }
    // Reads n bytes and forgets them.
    bool skip(qint64 n)
    {
        char block[InflateBlock];
        while (n > 0) {
            const qint64 take = std::min<qint64>(n, InflateBlock);
            if (!read(block, take))
                return false;
            n -= take;
        }
        return true;
    }
    // True when the payload ends here, with nothing after it.
    bool atEnd()
    {
        if (m_inflater) {
            char extra;
            return m_inflater->read(&extra, 1) == 0 && m_inflater->complete();
        }
        return m_runLeft == 0 && m_at == m_data.size();
    }

private:
    // The next run of the run-length code: a byte, or a pair of equal bytes
    // and a count byte for a run of count + 1.
    bool nextRun()
    {
        const qsizetype n = m_data.size();
        if (m_at >= n)
            return false;
        m_runByte = m_data[m_at];
        if (m_at + 1 < n && m_data[m_at + 1] == m_runByte) {
            if (m_at + 2 >= n)
                return false;
            m_runLeft = qint64(quint8(m_data[m_at + 2])) + 1;
            m_at += 3;
        } else {
            m_runLeft = 1;
            ++m_at;
        }
        return true;
    }

    const QByteArray &m_data;
    std::unique_ptr<Inflater> m_inflater;
    bool m_rle = false;
    qsizetype m_at = 0;
    char m_runByte = 0;
    qint64 m_runLeft = 0;
};

// The nearest folder of path that exists, for asking its drive's free room.
QString existingFolderOf(const QString &path)
{
    QFileInfo info(path.isEmpty() ? QDir::tempPath() : path);
    while (!info.exists() && info.absolutePath() != info.absoluteFilePath())
        info = QFileInfo(info.absolutePath());
    return info.absoluteFilePath();
}

// The longest list text a restore reads: names of a few files, never megabytes.
constexpr qint64 MaxListSize = 1 << 20;

} // namespace

const QString TBackUp::WrongDiskMessage = QStringLiteral("ディスク、もしくは、指定されたファイルが違います！");

TBackUp::TBackUp(const TEngineWindows &windows, QObject *parent)
    : QObject(parent)
    // The home folder stands in for a fixed restore folder on the system drive;
    // callers always set their own.
    , RestoreDir(QDir::homePath() + QStringLiteral("/Restore"))
    , m_windows(&windows)
{
}

void TBackUp::setCompressMode(TCompressMode mode)
{
    m_compressMode = mode;
    if (mode == cmZlib) {
        if (m_compressLevel > 3)
            m_compressLevel = 3;
    } else if (mode == cmNone || mode == cmSimple) {
        m_compressLevel = 0;
    }
}

void TBackUp::setCompressLevel(int level)
{
    switch (m_compressMode) {
    case cmZlib:
        m_compressLevel = qBound(0, level, 3);
        break;
    case cmNone:
    case cmSimple:
        if (level != 0)
            throw EBackUpError(QStringLiteral("FCompressLevel not 0"));
        m_compressLevel = 0;
        break;
    default:
        throw EBackUpError(QStringLiteral("範囲外 FCompressMode"));
    }
}

bool TBackUp::ask(MessageKind kind, Buttons buttons, const QString &text)
{
    if (kind == MessageKind::Error)
        m_refusalSaid = true;
    return m_windows->askArchive(kind, buttons, text);
}

void TBackUp::progress(qint64 done, qint64 total)
{
    emit filesDone(done, total);
}

void TBackUp::clear()
{
    m_listText.clear();
    m_packList.clear();
    m_spool.reset();
    m_dataSize = 0;
    m_data.clear();
    m_written = 0;
    m_compressHeader.clear();
    m_firstId.clear();
    m_firstName.clear();
    m_entries.clear();
    m_filesStart = 0;
    m_entriesTotal = 0;
}

// ---------------------------------------------------------------- compression

QByteArray TBackUp::RleEncode(const QByteArray &data)
{
    QByteArray out;
    out.reserve(data.size());
    const qsizetype n = data.size();
    qsizetype i = 0;
    while (i < n) {
        const char b = data[i];
        qsizetype run = 1;
        while (i + run < n && data[i + run] == b)
            ++run;
        i += run;
        // Runs are cut into pieces of at most 256; a piece of one byte can only be
        // the tail of a run, so it is never followed by an equal byte.
        while (run > 0) {
            const qsizetype piece = qMin<qsizetype>(run, 256);
            if (piece == 1) {
                out.append(b);
            } else {
                out.append(b);
                out.append(b);
                out.append(char(piece - 1));
            }
            run -= piece;
        }
    }
    return out;
}

std::optional<QByteArray> TBackUp::RleDecode(const QByteArray &data)
{
    QByteArray out;
    out.reserve(data.size() * 2);
    const qsizetype n = data.size();
    qsizetype i = 0;
    while (i < n) {
        const char b = data[i];
        if (i + 1 < n && data[i + 1] == b) {
            if (i + 2 >= n)
                return std::nullopt;
            out.append(qsizetype(quint8(data[i + 2])) + 1, b);
            i += 3;
        } else {
            out.append(b);
            ++i;
        }
    }
    return out;
}

int TBackUp::zlibLevel(int compressLevel)
{
    switch (compressLevel) {
    case 0:
        return Z_NO_COMPRESSION;
    case 1:
        return Z_BEST_SPEED;
    case 3:
        return Z_BEST_COMPRESSION;
    default:
        return Z_DEFAULT_COMPRESSION;
    }
}

QByteArray TBackUp::zlibCompress(const QByteArray &data, int compressLevel)
{
    z_stream zs;
    std::memset(&zs, 0, sizeof zs);
    if (deflateInit(&zs, zlibLevel(compressLevel)) != Z_OK)
        throw EBackUpError(QStringLiteral("zlib: deflateInit"));
    QByteArray out(qsizetype(deflateBound(&zs, uLong(data.size()))), '\0');
    zs.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(data.constData()));
    zs.avail_in = uInt(data.size());
    zs.next_out = reinterpret_cast<Bytef *>(out.data());
    zs.avail_out = uInt(out.size());
    const int rc = deflate(&zs, Z_FINISH);
    const qsizetype produced = qsizetype(zs.total_out);
    deflateEnd(&zs);
    if (rc != Z_STREAM_END)
        throw EBackUpError(QStringLiteral("zlib: deflate"));
    out.truncate(produced);
    return out;
}

std::optional<QByteArray> TBackUp::zlibDecompress(const QByteArray &data)
{
    Inflater inflater(data);
    QByteArray out;
    if (!inflater.fill(out, std::numeric_limits<qint64>::max()) || !inflater.complete())
        return std::nullopt;
    return out;
}

// ---------------------------------------------------------------- backing up

void TBackUp::PackFiles()
{
    // Only the list is made here: the bytes are read while the archive is
    // written, a chunk at a time, so a large book never sits in memory.
    qint64 done = 0;
    for (const QString &path : std::as_const(m_fileList)) {
        progress(done++, m_fileList.size());
        QFileInfo info(path);
        qint64 size = 0;
        if (FileSources.contains(path)) {
            size = FileSources.value(path).size;
        } else {
            if (!info.exists() || !info.isFile())
                continue;
            QFile file(path);
            if (!file.open(QIODevice::ReadOnly))
                throw EBackUpError(file.errorString() + QStringLiteral(": ") + path);
            size = file.size();
        }
        if (size == 0)
            continue;
        m_packList.append({path, size});
        const QString name = IncludePath ? QDir::toNativeSeparators(info.absoluteFilePath()) : info.fileName();
        m_listText.append(toShiftJis(name + u'=' + QString::number(size) + QStringLiteral("\r\n")));
    }
    progress(done, m_fileList.size());
}

QByteArray TBackUp::headerText(int diskNo, bool more) const
{
    const QString text = QStringLiteral("DATAKIND=") + DataKind + QStringLiteral("\r\n")
        + QStringLiteral("DATANAME=") + DataName + QStringLiteral("\r\n")
        + QStringLiteral("ID=") + BackUpId + QStringLiteral("\r\n")
        + QStringLiteral("DISKNO=") + QString::number(diskNo) + QStringLiteral("\r\n")
        + (more ? QStringLiteral("CONTINUE=TRUE\r\n") : QStringLiteral("CONTINUE=FALSE\r\n"))
        + QStringLiteral("COMPRESS=") + QString::number(int(m_compressMode)) + QStringLiteral("\r\n");
    return toShiftJis(text);
}

bool TBackUp::BackUp()
{
    m_refusalSaid = false;
    clear();
    const QString folder = QFileInfo(BackUpFileName).absolutePath();
    if (!QFileInfo(folder).isDir()) {
        if (!ask(MessageKind::Confirmation, Buttons::YesNo, QStringLiteral("バックアップ先のフォルダを作成しますか？")))
            return false;
        if (!FileOps::makeFolder(folder))
            return false;
    }

    PackFiles();
    if (AutoBackUpId)
        BackUpId = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMddhhmmsszzz"));

    const bool network = BackUpFileName.startsWith(QStringLiteral("\\\\")) || BackUpFileName.startsWith(QStringLiteral("//"));
    if (network)
        return writeSingleFile(false);
    // A removable medium may take the archive in slices, so the data is made
    // first (into a temporary file, not memory) and cut into volumes; on a
    // fixed drive it goes straight into the one volume.
    if (m_windows->isRemovableDrive(folder))
        return writeVolumes();
    return writeSingleFile(true);
}

qint64 TBackUp::streamData(QIODevice &out, const QString &outName)
{
    QList<ArchiveWriter::Source> sources;
    for (const auto &[path, size] : std::as_const(m_packList))
        sources.append({path, size, FileSources.value(path).read});
    ArchiveWriter writer(m_compressMode, m_compressLevel);
    writer.onBytes = [this](qint64 done, qint64 total) { emit bytesDone(done, total); };
    return writer.write(m_listText, sources, out, outName);
}

// The volume goes in place only when every byte is on the disk, so a failed
// write never costs the archive that was there before.
void TBackUp::commitArchiveFile(SafeSaveFile &file)
{
    if (!file.flush() || file.error() != QFileDevice::NoError) {
        const int systemError = errno;
        const QString error = file.error() != QFileDevice::NoError ? file.errorString() : qt_error_string(systemError);
        file.cancelWriting();
        throw EBackUpError(archiveWriteError(systemError, error, BackUpFileName));
    }
    if (RenameOldFile && QFileInfo::exists(BackUpFileName)) {
        const QFileInfo info(BackUpFileName);
        const QString kept = info.absolutePath() + u'/' + info.completeBaseName() + QStringLiteral(".~") + info.suffix();
        QFile::remove(kept);
        if (!QFile::rename(BackUpFileName, kept))
            throw EBackUpError(QStringLiteral("Cannot rename ") + BackUpFileName + QStringLiteral(" to ") + kept);
    }
    if (!file.commit()) {
        const int systemError = errno;
        throw EBackUpError(archiveWriteError(systemError, file.errorString(), BackUpFileName));
    }
}

static void writePrefix(SafeSaveFile &file, const QByteArray &header, const QString &name)
{
    if (file.write(Magic, MagicSize) != MagicSize || file.write(int64Bytes(header.size())) != 8
        || file.write(header) != header.size()) {
        const int systemError = errno;
        const QString error = file.error() != QFileDevice::NoError ? file.errorString() : qt_error_string(systemError);
        throw EBackUpError(archiveWriteError(systemError, error, name));
    }
}

// One volume holding all the data, written while the data is made. On a fixed
// drive the data must fit with room to spare; its size is known only once it
// is made, so a volume that turns out too large is dropped, the user is told
// the medium is full, and OK makes it again.
bool TBackUp::writeSingleFile(bool checkRoom)
{
    if (fileOrLinkExists(BackUpFileName) && CheckOverWrite
        && !ask(MessageKind::Confirmation, Buttons::YesNo, overwriteArchiveText(BackUpFileName)))
        return false;
    const QString folder = QFileInfo(BackUpFileName).absolutePath();
    const QByteArray header = headerText(1, false);
    // When the system cannot tell, the write itself finds out, and a failed
    // write keeps the old archive.
    const qint64 free = checkRoom ? m_windows->freeBytes(folder) : -1;
    SafeSaveFile file(BackUpFileName);
    if (!file.open())
        throw EBackUpError(archiveWriteError(errno, file.errorString(), BackUpFileName));
    writePrefix(file, header, BackUpFileName);
    const qint64 size = streamData(file, BackUpFileName);
    const qint64 overhead = MediaReserve + header.size() + m_listText.size() + 4;
    if (free < 0 || free - overhead >= size) {
        commitArchiveFile(file);
        m_dataSize = m_written = size;
        return true;
    }
    // This medium stays in its drive: asking for another one would only ask
    // again. The archive is not written, and the older one stays.
    file.cancelWriting();
    throw EBackUpError(QStringLiteral("ディスクの空きが足りないため、バックアップファイルを書けませんでした。\r"
                                      "必要な空き: %1 バイト\r")
                           .arg(size + overhead)
                       + BackUpFileName);
}

bool TBackUp::writeVolumes()
{
    m_spool = std::make_unique<QTemporaryFile>();
    if (!m_spool->open())
        throw EBackUpError(m_spool->errorString() + QStringLiteral(": ") + m_spool->fileTemplate());
    m_dataSize = streamData(*m_spool, BackUpFileName);
    if (!m_spool->flush())
        throw EBackUpError(m_spool->errorString() + QStringLiteral(": ") + m_spool->fileName());
    m_written = 0;
    int diskNo = 1;
    bool written = true;
    do {
        if (!writeVolume(diskNo)) {
            written = false;
            break;
        }
        ++diskNo;
    } while (m_written < m_dataSize);
    m_spool.reset();
    return written;
}

bool TBackUp::writeVolume(int diskNo)
{
    const QString folder = QFileInfo(BackUpFileName).absolutePath();
    // Every volume has the same name, so splitting is only sound where the user swaps
    // the medium between volumes (this is only reached for removable media).
    if (!NoMessage && !ask(MessageKind::Information, Buttons::OkCancel, mediaPrompt(diskNo)))
        return false;
    if (fileOrLinkExists(BackUpFileName) && CheckOverWrite
        && !ask(MessageKind::Confirmation, Buttons::YesNo, overwriteArchiveText(BackUpFileName)))
        return false;

    const qint64 remaining = m_dataSize - m_written;
    const qint64 overhead = MediaReserve + headerText(diskNo, false).size() + m_listText.size() + 4;
    qint64 room = 0;
    for (;;) {
        const qint64 free = m_windows->freeBytes(folder);
        if (free < 0) {
            room = remaining;
            break;
        }
        room = free - overhead;
        if (room >= 1)
            break;
        if (!ask(MessageKind::Error, Buttons::OkCancel,
                 QStringLiteral("メディアがいっぱいです。\r他のメディアを入れて OK を押してください。")))
            return false;
    }
    const qint64 take = qMin(room, remaining);
    writeArchiveFile(diskNo, m_written + take < m_dataSize, take);
    m_written += take;
    return true;
}

// Writes one volume with the next take bytes of the spooled data.
void TBackUp::writeArchiveFile(int diskNo, bool more, qint64 take)
{
    SafeSaveFile file(BackUpFileName);
    if (!file.open())
        throw EBackUpError(archiveWriteError(errno, file.errorString(), BackUpFileName));
    writePrefix(file, headerText(diskNo, more), BackUpFileName);
    if (!m_spool->seek(m_written))
        throw EBackUpError(m_spool->errorString() + QStringLiteral(": ") + m_spool->fileName());
    QByteArray block;
    for (qint64 left = take; left > 0; left -= block.size()) {
        block = m_spool->read(qMin<qint64>(left, ArchiveWriter::ChunkSize));
        if (block.isEmpty())
            throw EBackUpError(m_spool->errorString() + QStringLiteral(": ") + m_spool->fileName());
        if (file.write(block) != block.size()) {
            const int systemError = errno;
            const QString error =
                file.error() != QFileDevice::NoError ? file.errorString() : qt_error_string(systemError);
            file.cancelWriting();
            throw EBackUpError(archiveWriteError(systemError, error, BackUpFileName));
        }
    }
    commitArchiveFile(file);
}

// ---------------------------------------------------------------- restoring

TBackUp::ReadResult TBackUp::readVolume(int diskNo, bool &last)
{
    const QString folder = QFileInfo(BackUpFileName).absolutePath();
    if (!NoMessage && m_windows->isRemovableDrive(folder)
        && !ask(MessageKind::Information, Buttons::OkCancel, mediaPrompt(diskNo)))
        return ReadResult::Stop;
    auto refuse = [this](const QString &text) { return refuseArchive(text); };

    QFile file(BackUpFileName);
    if (!file.exists()) {
        const QString where = QFileInfo(BackUpFileName).absolutePath();
        return refuse(WrongArchiveText(QFileInfo(where).isDir()
                                           ? QStringLiteral("このファイルはありません。")
                                           : QStringLiteral("フォルダ %1 がありません。").arg(where)));
    }
    if (!file.open(QIODevice::ReadOnly))
        throw EBackUpError(file.errorString() + QStringLiteral(": ") + BackUpFileName);
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        throw EBackUpError(file.errorString() + QStringLiteral(": ") + BackUpFileName);
    const QString notOurs = QStringLiteral("このプログラムのバックアップファイルではありません。");
    if (bytes.size() < MagicSize || std::memcmp(bytes.constData(), Magic, MagicSize) != 0)
        return refuse(WrongArchiveText(notOurs));
    if (bytes.size() < PrefixSize)
        return refuse(WrongArchiveText(QStringLiteral("ファイルが壊れています（%1 バイトで切れています）。").arg(bytes.size())));
    const qint64 headerSize = readInt64(bytes, MagicSize);
    if (headerSize <= 0 || headerSize > bytes.size() - PrefixSize)
        return refuse(WrongArchiveText(
            QStringLiteral("ファイルが壊れています（%1 バイト目の見出しの長さ %2 がファイルの大きさ %3 バイトに合いません）。")
                .arg(MagicSize + 1)
                .arg(headerSize)
                .arg(bytes.size())));
    const QHash<QString, QString> header = parseHeader(fromShiftJis(bytes.mid(PrefixSize, headerSize)));
    if (!header.contains(QStringLiteral("DATAKIND")) || header.value(QStringLiteral("DATAKIND")) != DataKind)
        return refuse(WrongArchiveText(notOurs));
    const QString diskText = header.value(QStringLiteral("DISKNO"));
    bool numbered = false;
    const int fileDiskNo = diskText.toInt(&numbered);
    if (!numbered || fileDiskNo < 1)
        return refuse(WrongArchiveText(QStringLiteral("ファイルが壊れています（見出しに何枚目かの記録がありません）。")));
    if (fileDiskNo != diskNo)
        return refuse(WrongArchiveText(QStringLiteral("これは %1枚目です。%2枚目を指定してください。").arg(fileDiskNo).arg(diskNo)));

    const QString name = header.value(QStringLiteral("DATANAME"));
    const QString id = header.value(QStringLiteral("ID"));
    if (diskNo == 1) {
        m_firstName = name;
        m_firstId = id;
        DataName = name;
    } else if (name != m_firstName || id != m_firstId) {
        return refuse(WrongArchiveText(QStringLiteral("これは別のバックアップの %1枚目です。").arg(diskNo)));
    }
    m_data.append(bytes.constData() + PrefixSize + headerSize, bytes.size() - PrefixSize - headerSize);
    m_compressHeader = header.value(QStringLiteral("COMPRESS"));
    last = header.value(QStringLiteral("CONTINUE")) == QStringLiteral("FALSE");
    return ReadResult::Accepted;
}

bool TBackUp::readVolumes()
{
    int diskNo = 1;
    bool last = false;
    while (!last) {
        switch (readVolume(diskNo, last)) {
        case ReadResult::Stop:
            return false;
        case ReadResult::Retry:
            break;
        case ReadResult::Accepted:
            ++diskNo;
            break;
        }
    }
    return true;
}

QString TBackUp::WrongArchiveText(const QString &reason) const
{
    return WrongDiskMessage + QLatin1Char('\r') + QDir::toNativeSeparators(BackUpFileName) + QLatin1Char('\r') + reason;
}

TBackUp::ReadResult TBackUp::refuseArchive(const QString &text)
{
    if (!m_windows->isRemovableDrive(QFileInfo(BackUpFileName).absolutePath())) {
        ask(MessageKind::Error, Buttons::Ok, text);
        return ReadResult::Stop;
    }
    return ask(MessageKind::Error, Buttons::OkCancel, text) ? ReadResult::Retry : ReadResult::Stop;
}

qint64 TBackUp::RestoreRoomNeeded() const
{
    return m_entriesTotal + MediaReserve;
}

QString TBackUp::roomMessage(const QString &folder) const
{
    const qint64 room = m_windows->freeBytes(existingFolderOf(folder));
    if (room >= 0 && RestoreRoomNeeded() > room)
        return QStringLiteral("復元先のディスクの空きが足りません。\r必要な空き: %1 バイト\r")
                   .arg(RestoreRoomNeeded())
            + folder;
    return QString();
}

// Unpacks the data once without keeping it, checking that every length in it
// fits, before anything is written: a damaged or hostile archive must not
// write past its own bytes or outside the restore folder, nor unpack into more
// than its list declares and the restore folder's drive can hold. The files
// are unpacked again, a block at a time, as they are written.
QString TBackUp::unpackPayload(bool checkRoom)
{
    const auto damaged = [this](const QString &where) {
        return WrongArchiveText(QStringLiteral("ファイルが壊れています（%1）。").arg(where));
    };
    PayloadStream payload(m_data, m_compressHeader);
    QByteArray lengthBytes(8, '\0');
    if (!payload.read(lengthBytes.data(), 8))
        return damaged(QStringLiteral("中身の始めで切れています"));
    const qint64 listSize = readInt64(lengthBytes, 0);
    if (listSize < 0 || listSize > MaxListSize)
        return damaged(QStringLiteral("ファイルの一覧の長さ %1 が正しくありません").arg(listSize));
    m_listText = QByteArray(qsizetype(listSize), Qt::Uninitialized);
    if (!payload.read(m_listText.data(), listSize))
        return damaged(QStringLiteral("ファイルの一覧の途中で切れています"));
    m_filesStart = 8 + listSize;

    QStringList lines = fromShiftJis(m_listText).split(QStringLiteral("\r\n"));
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    // An archive with nothing in it restores nothing: it is not what a backup makes.
    if (lines.isEmpty())
        return damaged(QStringLiteral("ファイルの一覧が空です"));
    qint64 total = 0;
    int lineNo = 0;
    for (const QString &line : std::as_const(lines)) {
        const QString badLine = QStringLiteral("ファイルの一覧の %1 行目が正しくありません").arg(++lineNo);
        // A name may itself hold '=', the size never does.
        const qsizetype eq = line.lastIndexOf(u'=');
        if (eq < 0)
            return damaged(badLine);
        const QString name = line.left(eq);
        const QString sizeText = line.mid(eq + 1);
        bool ok = !sizeText.isEmpty() && sizeText.size() <= 15;
        for (const QChar c : sizeText)
            ok = ok && c.isDigit() && c.unicode() < 0x80;
        const qint64 size = ok ? sizeText.toLongLong(&ok) : 0;
        // A name the folder cannot take would fail only once the files before
        // it were written.
        if (!ok || !isBareFileName(name) || QFile::encodeName(name).size() > MaxEntryNameBytes
            || (AcceptEntryName && !AcceptEntryName(name)))
            return damaged(badLine);
        total += size;
        if (total > (qint64(1) << 50))
            return damaged(badLine);
        m_entries.append(Entry{name, size});
    }
    m_entriesTotal = total;
    // Stored data has the files' bytes as they are: their sizes must add up
    // to what is left of it.
    if (m_compressHeader != QStringLiteral("1") && m_compressHeader != QStringLiteral("2")
        && total != m_data.size() - m_filesStart)
        return damaged(total > m_data.size() - m_filesStart ? QStringLiteral("中身が一覧より短く、途中で切れています")
                                                            : QStringLiteral("中身のあとに一覧にないバイトがあります"));
    // The files must fit the drive they go to (the temporary folder's while
    // the restore folder is still to be chosen) before they are unpacked.
    const QString room = checkRoom ? roomMessage(RestoreDir) : QString();
    if (!room.isEmpty())
        return room;
    // Exactly the bytes the list declares, and nothing after them.
    for (const Entry &entry : std::as_const(m_entries))
        if (!payload.skip(entry.size))
            return damaged(QStringLiteral("「%1」の中身で切れているか、読めません").arg(entry.name));
    if (!payload.atEnd())
        return damaged(QStringLiteral("中身のあとに一覧にないバイトがあります"));
    return QString();
}

bool TBackUp::Restore()
{
    m_refusalSaid = false;
    for (;;) {
        clear();
        if (!readVolumes())
            return false;
        QString refusal;
        try {
            refusal = unpackPayload();
        } catch (const std::bad_alloc &) {
            m_data.clear();
            refusal = QStringLiteral("メモリが足りないため、バックアップファイルを展開できません。");
        }
        if (refusal.isEmpty())
            break;
        if (refuseArchive(refusal) != ReadResult::Retry)
            return false;
    }
    bool mayContinue = true;
    emit beforeWriteRestore(m_firstId, &DataName, &mayContinue);
    if (!mayContinue)
        return false;
    return WriteRestoredFiles();
}

bool TBackUp::readQuietly(const std::function<bool()> &read)
{
    // Read as the windows that show nothing read it: no question, no
    // medium asked for, the drive taken as fixed.
    const TEngineWindows *windows = m_windows;
    const bool noMessage = NoMessage;
    const bool refusalSaid = m_refusalSaid;
    const auto restore = qScopeGuard([&] {
        m_windows = windows;
        NoMessage = noMessage;
        m_refusalSaid = refusalSaid;
    });
    m_windows = &TEngineWindows::none();
    NoMessage = true;
    clear();
    try {
        return read();
    } catch (const EBackUpError &) {
        return false;
    } catch (const std::bad_alloc &) {
        return false;
    }
}

std::optional<QByteArray> TBackUp::EntryStart(const QString &entry, qint64 count)
{
    std::optional<QByteArray> start;
    readQuietly([&] {
        if (!readVolumes())
            return false;
        PayloadStream payload(m_data, m_compressHeader);
        QByteArray lengthBytes(8, '\0');
        if (!payload.read(lengthBytes.data(), 8))
            return false;
        const qint64 listSize = readInt64(lengthBytes, 0);
        if (listSize < 0 || listSize > MaxListSize)
            return false;
        QByteArray list(qsizetype(listSize), Qt::Uninitialized);
        if (!payload.read(list.data(), listSize))
            return false;
        for (const QString &line : fromShiftJis(list).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts)) {
            const qsizetype eq = line.lastIndexOf(u'=');
            bool ok = eq > 0;
            const qint64 size = ok ? line.mid(eq + 1).toLongLong(&ok) : 0;
            if (!ok || size < 0)
                return false;
            if (line.left(eq) != entry) {
                if (!payload.skip(size))
                    return false;
                continue;
            }
            QByteArray bytes(qsizetype(std::min(size, count)), Qt::Uninitialized);
            if (!payload.read(bytes.data(), bytes.size()))
                return false;
            start = bytes;
            return true;
        }
        return false;
    });
    return start;
}

bool TBackUp::IsWhole()
{
    return readQuietly([this] { return readVolumes() && unpackPayload(false).isEmpty(); });
}

bool TBackUp::WriteRestoredFiles()
{
    if (!QFileInfo(RestoreDir).isDir()) {
        if (!ask(MessageKind::Confirmation, Buttons::YesNo, QStringLiteral("復元先のフォルダを作成しますか？")))
            return false;
        if (!FileOps::makeFolder(RestoreDir))
            return false;
    }
    QString dir = RestoreDir;
    if (!dir.endsWith(u'/'))
        dir += u'/';
    // The folder may have been chosen only now: the files must fit its drive
    // before the first one is written.
    const QString room = roomMessage(RestoreDir);
    if (!room.isEmpty()) {
        ask(MessageKind::Error, Buttons::Ok, room);
        return false;
    }

    // Asked once, before the first file is written, so that No leaves the folder as
    // it was instead of half restored.
    if (CheckOverWrite) {
        for (const Entry &entry : std::as_const(m_entries)) {
            if (QFileInfo::exists(dir + entry.name)) {
                if (!ask(MessageKind::Information, Buttons::YesNo, QStringLiteral("上書きしますか？")))
                    return false;
                break;
            }
        }
    }

    PayloadStream payload(m_data, m_compressHeader);
    if (!payload.skip(m_filesStart))
        throw EBackUpError(WrongArchiveText(QStringLiteral("ファイルが壊れています（ファイルの一覧で切れています）。")));
    QByteArray block(RestoreBlock, Qt::Uninitialized);
    qint64 done = 0;
    qint64 bytesWritten = 0;
    for (const Entry &entry : std::as_const(m_entries)) {
        progress(done++, m_entries.size());
        const QString target = dir + entry.name;
        SafeSaveFile file(target);
        if (!file.open())
            throw EBackUpError(restoreWriteError(errno, file.errorString(), target));
        for (qint64 left = entry.size; left > 0;) {
            const qint64 take = std::min<qint64>(left, RestoreBlock);
            if (!payload.read(block.data(), take))
                throw EBackUpError(WrongArchiveText(
                    QStringLiteral("ファイルが壊れています（「%1」の中身で切れているか、読めません）。").arg(entry.name)));
            if (file.write(block.constData(), take) != take) {
                const int systemError = errno;
                throw EBackUpError(restoreWriteError(systemError, qt_error_string(systemError), target));
            }
            left -= take;
            bytesWritten += take;
            emit bytesDone(bytesWritten, m_entriesTotal);
        }
        if (!file.flush()) {
            const int systemError = errno;
            throw EBackUpError(restoreWriteError(systemError, qt_error_string(systemError), target));
        }
        if (!file.commit()) {
            const int systemError = errno;
            throw EBackUpError(restoreWriteError(systemError, file.errorString(), target));
        }
    }
    progress(done, m_entries.size());
    return true;
}
