// The first-version table reader: reads one Paradox table with the Paradox
// library and writes its fields and rows to standard output (see
// Ver1TableStream.h). It runs as a process of its own so that the conversion
// can end it: a table the library cannot get through would otherwise hold the
// program at full load with no way out, and a crash inside the library ends
// this process only.

#include <csignal>
#include <cstdio>
#include <memory>

#include <sys/prctl.h>
#include <unistd.h>

#include <QByteArray>
#include <QDataStream>
#include <QDate>
#include <QFile>

extern "C" {
#include <paradox.h>
}

#include "imexport/Ver1TableHeader.h"
#include "imexport/Ver1TableStream.h"

namespace {

// Paradox counts dates in days from 1 January of the year 1; the library's
// day numbers count from the Julian epoch.
constexpr long ParadoxDateOffset = 1721425;

void quiet(pxdoc_t *, int, const char *, void *) {}

struct PxDoc
{
    pxdoc_t *doc = PX_new3(quiet, nullptr, nullptr, nullptr, nullptr);
    bool opened = false;
    ~PxDoc()
    {
        if (!doc)
            return;
        if (opened)
            PX_close(doc);
        PX_delete(doc);
    }
};

void writeValue(QDataStream &out, pxdoc_t *doc, const pxfield_t &field, char *data)
{
    using namespace Ver1TableStream;
    switch (field.px_ftype) {
    case pxfAlpha: {
        char *s = nullptr;
        if (PX_get_data_alpha(doc, data, field.px_flen, &s) <= 0 || !s) {
            out << quint8(Empty);
            return;
        }
        // The bytes as stored (no target encoding is set): Shift-JIS, which
        // the program decodes.
        out << quint8(Text) << QByteArray(s);
        doc->free(doc, s);
        return;
    }
    case pxfDate: {
        long v = 0;
        if (PX_get_data_long(doc, data, field.px_flen, &v) <= 0 || v == 0) {
            out << quint8(Empty);
            return;
        }
        int y = 0, m = 0, d = 0;
        PX_SdnToGregorian(v + ParadoxDateOffset, &y, &m, &d);
        out << quint8(Date) << QDate(y, m, d);
        return;
    }
    case pxfShort: {
        short v = 0;
        if (PX_get_data_short(doc, data, field.px_flen, &v) <= 0) {
            out << quint8(Empty);
            return;
        }
        out << quint8(Integer) << qint32(v);
        return;
    }
    case pxfLong:
    case pxfAutoInc: {
        long v = 0;
        if (PX_get_data_long(doc, data, field.px_flen, &v) <= 0) {
            out << quint8(Empty);
            return;
        }
        out << quint8(Integer) << qint32(v);
        return;
    }
    case pxfCurrency:
    case pxfNumber: {
        double v = 0;
        if (PX_get_data_double(doc, data, field.px_flen, &v) <= 0) {
            out << quint8(Empty);
            return;
        }
        out << quint8(Number) << v;
        return;
    }
    case pxfLogical: {
        char v = 0;
        if (PX_get_data_byte(doc, data, field.px_flen, &v) <= 0) {
            out << quint8(Empty);
            return;
        }
        out << quint8(Logical) << (v != 0);
        return;
    }
    default:
        // Memos, pictures and the like: the conversion reads none of them.
        out << quint8(Empty);
        return;
    }
}

} // namespace

int main(int argc, char **argv)
{
    // The reader lives no longer than the program that asked for it.
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (argc != 2)
        return Ver1TableStream::ExitUsage;
    const char *path = argv[1];

    // The library is given only a table whose header holds together.
    {
        QFile file(QFile::decodeName(path));
        if (!file.open(QIODevice::ReadOnly) || Ver1TableHeader::read(file).fault != Ver1TableHeader::Fault::None)
            return Ver1TableStream::ExitRefused;
    }

    PX_boot();
    PxDoc px;
    if (!px.doc || PX_open_file(px.doc, path) < 0)
        return Ver1TableStream::ExitRefused;
    px.opened = true;

    QFile stdOut;
    if (!stdOut.open(stdout, QIODevice::WriteOnly))
        return Ver1TableStream::ExitUsage;
    QDataStream out(&stdOut);
    out.setVersion(QDataStream::Qt_6_0);
    out << Ver1TableStream::Magic;

    const int fieldCount = PX_get_num_fields(px.doc);
    out << quint32(fieldCount);
    QList<int> offsets;
    int offset = 0;
    for (int i = 0; i < fieldCount; ++i) {
        const pxfield_t *f = PX_get_field(px.doc, i);
        out << QByteArray(f->px_fname);
        offsets << offset;
        offset += f->px_flen;
    }

    const int recordSize = PX_get_recordsize(px.doc);
    const int count = PX_get_num_records(px.doc);
    QByteArray buffer(recordSize, '\0');
    // Deleted records are left out, so the rows are gathered before their count is written.
    QByteArray rows;
    QDataStream rowOut(&rows, QIODevice::WriteOnly);
    rowOut.setVersion(QDataStream::Qt_6_0);
    quint32 live = 0;
    for (int r = 0; r < count; ++r) {
        int deleted = 0;
        pxdatablockinfo_t block;
        if (!PX_get_record2(px.doc, r, buffer.data(), &deleted, &block))
            return Ver1TableStream::ExitRefused;
        if (deleted)
            continue;
        ++live;
        for (int i = 0; i < fieldCount; ++i)
            writeValue(rowOut, px.doc, *PX_get_field(px.doc, i), buffer.data() + offsets.at(i));
    }
    out << live;
    out.writeRawData(rows.constData(), int(rows.size()));
    out << Ver1TableStream::Magic;
    stdOut.flush();
    return out.status() == QDataStream::Ok ? 0 : Ver1TableStream::ExitRefused;
}
