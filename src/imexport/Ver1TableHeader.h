#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

class QIODevice;

// The header of a first-version table (a Paradox table file), read and
// checked here before the Paradox library is given the file. The library
// trusts its header: a byte changed in the key or in a block's link sends it
// round a chain of blocks for ever, and a record size that does not fit its
// fields reads past its buffers. So every number it would follow is checked
// against the file: record and block sizes, the field list, the blocks the
// header counts against the file's length, and the chain of data blocks from
// the first to the last with the records each holds.
//
//     QFile f(path);
//     f.open(QIODevice::ReadOnly);
//     const Ver1TableHeader h = Ver1TableHeader::read(f);
//     if (h.fault != Ver1TableHeader::Fault::None) ... refuse the table
class Ver1TableHeader
{
public:
    enum class Fault {
        None,
        Damaged,   // a number of the header or a block does not fit the file
        Protected, // the table is encrypted (a password), which is not read
    };

    struct Field
    {
        int type = 0;
        int size = 0; // bytes in a record
    };

    Fault fault = Fault::Damaged;
    int recordSize = 0;
    int headerSize = 0;
    int blockSize = 0; // bytes
    int fileBlocks = 0;
    int numRecords = 0;
    QList<Field> fields;
    QList<QByteArray> fieldNames; // as stored (Shift-JIS)

    // Reads the header and follows the data blocks of the open file.
    static Ver1TableHeader read(QIODevice &file);
};
