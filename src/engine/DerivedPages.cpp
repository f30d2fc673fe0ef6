#include "engine/DerivedPages.h"

#include <QRegularExpression>
#include <QSet>

#include "platform/db/KeptTotalsNames.h"
#include "platform/db/PageReader.h"

namespace {

// The kinds of b-tree page (the first byte of its header).
constexpr quint8 IndexInner = 0x02;
constexpr quint8 TableInner = 0x05;
constexpr quint8 IndexLeaf = 0x0a;
constexpr quint8 TableLeaf = 0x0d;

quint32 bigEndian(const QByteArray &bytes, int at, int size)
{
    quint32 value = 0;
    for (int i = 0; i < size; ++i)
        value = (value << 8) | quint8(bytes.at(at + i));
    return value;
}

// The engine's variable-length integer at *at, which it moves past it; -1
// when the page ends first.
qint64 varint(const QByteArray &page, int *at)
{
    qint64 value = 0;
    for (int i = 0; i < 9; ++i) {
        if (*at >= page.size())
            return -1;
        const quint8 byte = quint8(page.at((*at)++));
        if (i == 8)
            return (value << 8) | byte;
        value = (value << 7) | (byte & 0x7f);
        if (!(byte & 0x80))
            return value;
    }
    return value;
}

// How many columns each row of a table leaf holds (the serial types of its
// record's header); empty when a cell cannot be read.
QList<int> columnsPerRow(const QByteArray &page, int header)
{
    QList<int> columns;
    const int cells = int(bigEndian(page, header + 3, 2));
    for (int c = 0; c < cells; ++c) {
        const int pointer = header + 8 + 2 * c;
        if (pointer + 2 > page.size())
            return {};
        int at = int(bigEndian(page, pointer, 2));
        if (varint(page, &at) < 0 || varint(page, &at) < 0) // the payload's size, the row's number
            return {};
        const int recordStart = at;
        const qint64 headerSize = varint(page, &at);
        if (headerSize < 1 || recordStart + headerSize > page.size())
            return {};
        int count = 0;
        while (at < recordStart + headerSize) {
            if (varint(page, &at) < 0)
                return {};
            ++count;
        }
        columns << count;
    }
    return columns;
}

// How many columns the tables have, those of the kept totals apart from the
// others.
void columnCounts(Database &db, QSet<int> *derived, QSet<int> *entered)
{
    QStringList tables;
    {
        Statement list(db, QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite\\_%' ESCAPE '\\'"));
        while (list.next())
            tables << list.textValue(0);
    }
    for (const QString &table : std::as_const(tables)) {
        Statement info(db, QStringLiteral("PRAGMA table_info(\"%1\")").arg(table));
        int count = 0;
        while (info.next())
            ++count;
        (KeptTotalsNames::isTable(table) ? derived : entered)->insert(count);
    }
}

} // namespace

namespace DerivedPages {

QList<qint64> Unreached(Database &db)
{
    static const QRegularExpression unused(QStringLiteral("^Page (\\d+)(:| is) never used$"));
    QList<qint64> pages;
    Statement st(db, QStringLiteral("PRAGMA quick_check(1000000000)"));
    while (st.next()) {
        const QStringList lines = st.textValue(0).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        for (const QString &line : lines)
            if (const QRegularExpressionMatch m = unused.match(line); m.hasMatch())
                pages << m.captured(1).toLongLong();
    }
    return pages;
}

bool OnlyDerivedCanHold(Database &db, const QString &file, const QString &key, const CipherSettings &cipher,
                        const QList<qint64> &pages)
{
    if (pages.isEmpty())
        return true;
    // A protected book's pages are decrypted in memory: nothing of it is
    // written anywhere in the clear to be told.
    PageReader book(file, key, cipher);
    if (!book.keyOpensFile())
        return false;
    QSet<int> derivedShapes;
    QSet<int> enteredShapes;
    columnCounts(db, &derivedShapes, &enteredShapes);
    for (const qint64 number : pages) {
        if (number < 2)
            return false;
        // A page that fails the key's check, or no longer is in the file,
        // cannot be told.
        const QByteArray page = book.page(number);
        if (page.isEmpty())
            return false;
        const quint8 kind = quint8(page.at(0));
        if (kind == IndexInner || kind == IndexLeaf || kind == TableInner)
            continue;
        if (kind != TableLeaf)
            return false; // a row's overflow, a page of no tree: whose is unknown
        const QList<int> rows = columnsPerRow(page, 0);
        if (rows.isEmpty())
            return false;
        for (const int columns : rows)
            if (!derivedShapes.contains(columns) || enteredShapes.contains(columns))
                return false;
    }
    return true;
}

bool JournalAgreesWithItsIndexes(Database &db)
{
    const QString journal = QStringLiteral("Master");
    QStringList indexes;
    {
        Statement list(db, QStringLiteral("SELECT name, sql FROM sqlite_master WHERE type = 'index' AND tbl_name = ?"));
        list.bind(1, journal);
        while (list.next())
            // An index of some rows only counts others than the table.
            if (!list.textValue(1).contains(QLatin1String(" WHERE "), Qt::CaseInsensitive))
                indexes << list.textValue(0);
    }
    qint64 rows = -1;
    try {
        rows = db.scalar(QStringLiteral("SELECT SUM(1) FROM \"%1\" NOT INDEXED").arg(journal)).toLongLong();
    } catch (const EDatabaseError &) {
        return false;
    }
    // Not COUNT(*), which the engine takes from its smallest index whatever
    // the statement names.
    bool witnessed = false;
    for (const QString &index : std::as_const(indexes)) {
        qint64 counted = -1;
        try {
            counted = db.scalar(QStringLiteral("SELECT SUM(1) FROM \"%1\" INDEXED BY \"%2\"").arg(journal, index)).toLongLong();
        } catch (const EDatabaseError &) {
            continue; // a damaged index says nothing
        }
        if (counted > rows)
            return false;
        witnessed = witnessed || counted == rows;
    }
    return witnessed;
}

} // namespace DerivedPages
