#include "imexport/Ver1TableHeader.h"

#include <QIODevice>
#include <QSet>

namespace {

// Offsets in the fixed part of a Paradox table's header.
constexpr int OffRecordSize = 0x00;
constexpr int OffHeaderSize = 0x02;
constexpr int OffFileType = 0x04;
constexpr int OffMaxTableSize = 0x05;
constexpr int OffNumRecords = 0x06;
constexpr int OffFileBlocks = 0x0C;
constexpr int OffFirstBlock = 0x0E;
constexpr int OffLastBlock = 0x10;
constexpr int OffNumFields = 0x21;
constexpr int OffEncryption1 = 0x25;
constexpr int OffFileVersion = 0x39;
constexpr int FixedHeaderSize = 0x58;
// Tables of level 4 and later carry a second part after the fixed one, with
// the key of an encrypted table at its fourth byte.
constexpr int OffEncryption2 = 0x5C;
constexpr int DataHeaderEnd = 0x78;
// Each data block starts with the number of the next block, that of the one
// before and the bytes its records take beyond the first.
constexpr int BlockHeadSize = 6;
// An unencrypted table of level 4 and later says so with this in its first
// key field, and keeps a zero key in the second part.
constexpr quint32 KeyInSecondPart = 0xFF00FF00u;

quint16 u16(const QByteArray &b, int at)
{
    return quint16(quint8(b.at(at)) | quint8(b.at(at + 1)) << 8);
}

qint16 s16(const QByteArray &b, int at)
{
    return qint16(u16(b, at));
}

quint32 u32(const QByteArray &b, int at)
{
    return quint32(u16(b, at)) | quint32(u16(b, at + 2)) << 16;
}

// The bytes a field of a type takes in a record; 0 for a type the library
// does not know or a size the type cannot have.
int fieldBytes(int type, int size)
{
    switch (type) {
    case 0x01: // alpha
    case 0x18: // bytes
        return size >= 1 && size <= 255 ? size : 0;
    case 0x02: // date
    case 0x04: // long
    case 0x14: // time
    case 0x16: // autoincrement
        return size == 4 ? 4 : 0;
    case 0x03: // short
        return size == 2 ? 2 : 0;
    case 0x05: // currency
    case 0x06: // number
    case 0x15: // timestamp
        return size == 8 ? 8 : 0;
    case 0x09: // logical
        return size == 1 ? 1 : 0;
    case 0x0C: // memo and the other blobs keep a leader in the record
    case 0x0D:
    case 0x0E:
    case 0x0F:
    case 0x10:
        return size >= 10 && size <= 240 ? size : 0;
    case 0x17: // BCD: the size is its number of decimals, the record holds 17 bytes
        return size <= 32 ? 17 : 0;
    default:
        return 0;
    }
}

bool isBlockSize(int kilobytes)
{
    return kilobytes == 1 || kilobytes == 2 || kilobytes == 3 || kilobytes == 4 || kilobytes == 8 || kilobytes == 16
           || kilobytes == 32;
}

} // namespace

Ver1TableHeader Ver1TableHeader::read(QIODevice &file)
{
    Ver1TableHeader h;
    const qint64 fileSize = file.size();
    if (fileSize < FixedHeaderSize || !file.seek(0))
        return h;
    const QByteArray fixed = file.read(FixedHeaderSize);
    if (fixed.size() != FixedHeaderSize)
        return h;

    h.recordSize = u16(fixed, OffRecordSize);
    h.headerSize = u16(fixed, OffHeaderSize);
    const int fileType = quint8(fixed.at(OffFileType));
    const int kilobytes = quint8(fixed.at(OffMaxTableSize));
    h.numRecords = qint32(u32(fixed, OffNumRecords));
    h.fileBlocks = u16(fixed, OffFileBlocks);
    const int firstBlock = u16(fixed, OffFirstBlock);
    const int lastBlock = u16(fixed, OffLastBlock);
    const int numFields = s16(fixed, OffNumFields);
    const int version = quint8(fixed.at(OffFileVersion));

    // Only data tables (keyed or not) of the levels the library reads.
    if ((fileType != 0 && fileType != 2) || version < 3 || version > 12 || !isBlockSize(kilobytes))
        return h;
    if (h.recordSize <= 0 || numFields <= 0 || numFields > 255 || h.headerSize > fileSize)
        return h;
    h.blockSize = kilobytes * 1024;

    const bool secondPart = version >= 5;
    const int fieldInfo = secondPart ? DataHeaderEnd : FixedHeaderSize;
    // The field list, the table name's pointer, one pointer per field name and
    // the table name itself come before the names; all of it lies in the header.
    const int tableNameSize = version == 12 ? 261 : 79;
    const qint64 namesStart = qint64(fieldInfo) + numFields * 2 + 4 + numFields * 4 + tableNameSize;
    if (namesStart >= h.headerSize || !file.seek(0))
        return h;
    const QByteArray head = file.read(h.headerSize);
    if (head.size() != h.headerSize)
        return h;

    const quint32 key1 = u32(head, OffEncryption1);
    const bool plain = key1 == 0 || (key1 == KeyInSecondPart && secondPart && u32(head, OffEncryption2) == 0);
    if (!plain) {
        h.fault = Fault::Protected;
        return h;
    }

    int sum = 0;
    for (int i = 0; i < numFields; ++i) {
        const int type = quint8(head.at(fieldInfo + i * 2));
        const int size = quint8(head.at(fieldInfo + i * 2 + 1));
        const int bytes = fieldBytes(type, size);
        if (bytes == 0)
            return h;
        h.fields << Field{type, bytes};
        sum += bytes;
    }
    if (sum != h.recordSize)
        return h;
    qsizetype at = qsizetype(namesStart);
    for (int i = 0; i < numFields; ++i) {
        const qsizetype end = head.indexOf('\0', at);
        if (end < 0)
            return h; // a name runs past the header
        h.fieldNames << head.mid(at, end - at);
        at = end + 1;
    }

    // The blocks the header counts must all be in the file, and so must the
    // first and last block of the chain.
    const int perBlock = (h.blockSize - BlockHeadSize) / h.recordSize;
    if (perBlock < 1 || qint64(h.headerSize) + qint64(h.fileBlocks) * h.blockSize > fileSize)
        return h;
    if (firstBlock > h.fileBlocks || lastBlock > h.fileBlocks || h.numRecords < 0
        || qint64(h.numRecords) > qint64(h.fileBlocks) * perBlock || (h.numRecords > 0 && firstBlock == 0))
        return h;

    // The chain of data blocks from the first: each block once, each within
    // the file, each holding whole records, and together the records the
    // header counts.
    QSet<int> seen;
    qint64 records = 0;
    for (int block = firstBlock; block != 0;) {
        if (block > h.fileBlocks || seen.contains(block))
            return h;
        seen.insert(block);
        if (!file.seek(qint64(h.headerSize) + qint64(block - 1) * h.blockSize))
            return h;
        const QByteArray blockHead = file.read(BlockHeadSize);
        if (blockHead.size() != BlockHeadSize)
            return h;
        const int extra = s16(blockHead, 4);
        if (extra < -h.recordSize || extra % h.recordSize != 0)
            return h;
        const int inBlock = extra / h.recordSize + 1;
        if (inBlock > perBlock)
            return h;
        records += inBlock;
        block = u16(blockHead, 0);
    }
    if (records != h.numRecords)
        return h;
    h.fault = Fault::None;
    return h;
}
