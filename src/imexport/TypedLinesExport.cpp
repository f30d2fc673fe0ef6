#include "imexport/TypedLinesExport.h"

#include <QHash>
#include <QStringList>

#include "engine/Book.h"
#include "engine/BookSchema.h"
#include "engine/BookData.h"
#include "engine/HimokuCache.h"
#include "engine/MeisaiClientDataSet.h"
#include "engine/MeisaiSave.h"
#include "imexport/ExchangeText.h"
#include "imexport/ExportEntries.h"
#include "imexport/KeptLinesFile.h"
#include "imexport/SealedLines.h"
#include "platform/db/Currency.h"
#include "platform/db/Database.h"
#include "platform/db/Field.h"
#include "platform/system/Exception.h"
#include "platform/system/SafeSaveFile.h"
#include "platform/system/ShiftJis.h"

namespace {

// The names the exchange file writes for codes, gathered into a book of the
// file's own: each name under a code of its own, so that a line's name
// before a change and after it (an item typed over another, whose code the
// save would only then look up) are both written as they were.
class NameBook
{
public:
    NameBook(Database &db, const QString &table) : m_db(db), m_table(table) {}
    // The code the line is written with: 0 for no name.
    int codeFor(const QString &name)
    {
        if (name.isEmpty())
            return 0;
        if (const auto known = m_codes.constFind(name); known != m_codes.cend())
            return *known;
        const int code = int(m_codes.size()) + 1;
        m_codes.insert(name, code);
        Statement insert(m_db, QStringLiteral("INSERT INTO \"%1\" (CODE, NAME) VALUES (?, ?)").arg(m_table));
        insert.bind(1, code);
        insert.bind(2, name);
        insert.exec();
        return code;
    }

private:
    Database &m_db;
    QString m_table;
    QHash<QString, int> m_codes;
};

// A line of the journal data set as it is now, or as it was read from the
// book (old): the value of a field, and the name of a category by its code.
class LineImage
{
public:
    LineImage(ClientDataSet &lines, bool old) : m_lines(lines), m_old(old) {}
    QVariant value(const char *name) const
    {
        const Field *f = m_lines.findField(QString::fromLatin1(name));
        if (!f)
            return QVariant();
        return m_old ? f->oldValue() : f->value();
    }
    QString text(const char *name) const
    {
        const QVariant v = value(name);
        return v.isNull() ? QString() : v.toString();
    }
    double amount() const
    {
        const QVariant v = value("KINGAKU");
        if (v.isNull() || !v.isValid())
            return 0;
        if (v.userType() == qMetaTypeId<Currency>())
            return v.value<Currency>().toDouble();
        return Currency::fromRoundedString(v.toString().trimmed()).toDouble();
    }

private:
    ClientDataSet &m_lines;
    bool m_old;
};

using Kind = KeptLinesFile::Kind;

// One record of the file: what was done, to which line of the book.
struct Record
{
    Kind kind;
    qint64 bookNo; // the line's number in the book; the order typed for a new line
};

// Whether the line a page keeps ready below the others, holding its
// defaults and nothing typed.
bool nothingTyped(const LineImage &line)
{
    return line.amount() == 0 && line.text("HinmeiName").isEmpty() && line.text("ShopName").isEmpty()
        && line.text("PersonName").isEmpty();
}

} // namespace

TKeptEdits ExportTypedLines(const TBook &book, const QString &fileName, const QString &mark)
{
    TMeisaiClientDataSet *lines = book.data ? book.data->MeisaiClt : nullptr;
    if (!lines || !lines->isActive())
        return {};
    // A line still being typed is a line typed (and no change yet until it
    // is posted).
    if (lines->isEditing()) {
        try {
            lines->post();
        } catch (const std::exception &) {
            // Refused by its checks: it is not a line yet, and stays as typed.
        }
    }
    if (lines->changeCount() == 0)
        return {};
    ClientDataSet pending;
    pending.cloneCursor(*lines);
    pending.setStatusFilter({UpdateStatus::Modified, UpdateStatus::Inserted, UpdateStatus::Deleted});
    if (pending.recordCount() == 0)
        return {};

    // The exporter reads a book: one in memory with the program's own layout
    // of the tables it reads, holding these lines and their names alone, in
    // the order of the file's records.
    Database file;
    file.open(QStringLiteral(":memory:"), QString(), true);
    for (const TableDef &table : BookSchema::tables())
        if (table.name == QLatin1String("Master") || table.name == QLatin1String("Himoku")
            || table.name == QLatin1String("HinmeiMast") || table.name == QLatin1String("ShopMast")
            || table.name == QLatin1String("Person"))
            for (const QString &statement : BookSchema::createStatements(table))
                file.exec(statement);
    NameBook categories(file, QStringLiteral("Himoku"));
    NameBook items(file, QStringLiteral("HinmeiMast"));
    NameBook shops(file, QStringLiteral("ShopMast"));
    NameBook persons(file, QStringLiteral("Person"));
    const THimokuArray *allCategories = book.caches ? &book.caches->AllHimokuArray : nullptr;
    Statement insert(file, QStringLiteral("INSERT INTO Master (DATANO, RECEIPTNO, LOOKUPNO, GYONO, RECDATE, KARICODE, "
                                          "KASICODE, KINGAKU, QUANTITY, ZEIATUKAI, HINMEICODE, SHOPCODE, PERSONCODE, "
                                          "KARISIDE, RECKIND, STYLE, ORIGIN, RESERVED) VALUES (?, ?, ?, ?, ?, ?, ?, ?, "
                                          "?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"));
    QList<Record> records;
    const auto write = [&](const LineImage &line, const LineImage &numbers, Kind kind, qint64 bookNo) {
        const int debit = line.value("KARICODE").toInt();
        const int credit = line.value("KASICODE").toInt();
        // A slip's typed shop stands on the slip, not on its lines.
        QString shopName = line.text("ShopName");
        if (shopName.isEmpty() && line.value("SHOPCODE").toInt() == -1 && book.save)
            shopName = book.save->ReceiptCltShopName;
        const QDate date = line.value("RECDATE").toDate();
        // A line changed is written with the month code the save would give
        // it (its slip's where a changed header marked it for one).
        const QVariant lookupNo = kind == Kind::After ? QVariant(SavedMonthCode(*lines, line.value("LOOKUPNO").toInt()))
                                                      : numbers.value("LOOKUPNO");
        const QVariantList values{records.size() + 1,
                                  numbers.value("RECEIPTNO"),
                                  lookupNo,
                                  numbers.value("GYONO"),
                                  date.isValid() ? QVariant(date.toString(Qt::ISODate)) : QVariant(),
                                  categories.codeFor(FindHimokuName(debit, allCategories)),
                                  categories.codeFor(FindHimokuName(credit, allCategories)),
                                  line.amount(),
                                  line.value("QUANTITY"),
                                  line.value("ZEIATUKAI"),
                                  items.codeFor(line.text("HinmeiName")),
                                  shops.codeFor(shopName),
                                  persons.codeFor(line.text("PersonName")),
                                  line.value("KARISIDE"),
                                  line.value("RECKIND"),
                                  line.value("STYLE"),
                                  line.value("ORIGIN"),
                                  line.value("RESERVED")};
        insert.reset();
        for (int i = 0; i < values.size(); ++i)
            insert.bind(i + 1, values.at(i));
        insert.exec();
        records << Record{kind, bookNo};
    };
    int typedOrder = 0;
    for (pending.first(); !pending.eof(); pending.next()) {
        const LineImage now(pending, false);
        const LineImage was(pending, true);
        const UpdateStatus status = pending.updateStatus();
        const qint64 bookNo = was.value("DATANO").toLongLong();
        const bool ofTheBook = status != UpdateStatus::Inserted && bookNo > 0;
        if (status == UpdateStatus::Deleted) {
            // A line typed and deleted again before a save never was.
            if (ofTheBook)
                write(was, was, Kind::Deleted, bookNo);
        } else if (ofTheBook) {
            // The numbers that place the line in its slip stay the book's;
            // its month code is the one the save would write.
            write(was, was, Kind::Before, bookNo);
            write(now, was, Kind::After, bookNo);
        } else if (!nothingTyped(now)) {
            write(now, now, Kind::Added, ++typedOrder);
        }
    }
    if (records.isEmpty())
        return {};

    // The records as the exporter writes the lines, in order, each after the
    // kind of what was done and with the line's number in the book.
    // A quoted name may hold line breaks: the lines are read back as records.
    const ExchangeFile exported = decodeExchangeText(ExportEntriesText(file), TextEncoding::ShiftJis);
    QStringList exportedLines;
    for (const ExchangeRecord &record : ExchangeRecords(exported, u',', u'"', 0, -1, true))
        exportedLines << record.text;
    if (exportedLines.size() != records.size() + 1)
        throw Exception(QStringLiteral("保存していなかった明細のファイルを書けません。\r") + fileName);
    const QString eol = QStringLiteral("\r\n");
    QString text = exportedLines.first() + eol + KeptLinesFile::Heading + QLatin1Char(',') + mark + eol;
    TKeptEdits kept;
    for (int i = 0; i < records.size(); ++i) {
        const Record &record = records.at(i);
        const QString &line = exportedLines.at(i + 1);
        const QString fields = line.mid(line.indexOf(QLatin1Char(',')));
        if (record.kind == Kind::Before) {
            // A change that changed nothing (a slip's header alone) is none.
            const QString &after = exportedLines.at(i + 2);
            if (after.mid(after.indexOf(QLatin1Char(','))) == fields) {
                ++i;
                continue;
            }
        }
        text += KeptLinesFile::kindWord(record.kind) + QLatin1Char(',') + QString::number(record.bookNo) + fields + eol;
        if (record.kind == Kind::Added)
            ++kept.added;
        else if (record.kind == Kind::After)
            ++kept.changed;
        else if (record.kind == Kind::Deleted)
            ++kept.deleted;
    }
    if (!kept.any())
        return {};
    const QByteArray bytes = toShiftJis(text);
    // The lines of a protected book stay under its password.
    const QString key = book.data ? book.data->Key() : QString();
    if (!key.isEmpty()) {
        WriteSealedLines(fileName, bytes, key);
    } else {
        QString why;
        if (!WriteFileSafely(fileName, bytes, &why))
            throw Exception(QStringLiteral("保存していなかった明細のファイルを書けません。\r") + fileName
                            + QLatin1Char('\r') + why);
    }
    return kept;
}
