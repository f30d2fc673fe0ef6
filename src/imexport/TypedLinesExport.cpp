#include "imexport/TypedLinesExport.h"

#include <QHash>
#include <QSet>

#include "engine/Book.h"
#include "engine/BookSchema.h"
#include "engine/BookData.h"
#include "engine/HimokuCache.h"
#include "engine/MeisaiClientDataSet.h"
#include "engine/MeisaiSave.h"
#include "imexport/ExportEntries.h"
#include "imexport/SealedLines.h"
#include "platform/db/Database.h"
#include "platform/db/Field.h"
#include "platform/system/Exception.h"

namespace {

// The names the exchange file writes for codes, gathered into a book of the
// file's own: a code of the book with its name, a name typed for a new
// master row under a code of its own.
class NameBook
{
public:
    NameBook(Database &db, const QString &table) : m_db(db), m_table(table) {}
    // The code the line is written with: code itself when the name is known
    // (or the line has none), a fresh one for a typed name.
    int codeFor(int code, const QString &name)
    {
        if (name.isEmpty())
            return code;
        const int key = code > 0 ? code : m_fresh--;
        if (!m_written.contains(key)) {
            m_written.insert(key);
            m_db.exec(QStringLiteral("INSERT OR REPLACE INTO \"%1\" (CODE, NAME) VALUES (%2, %3)")
                          .arg(m_table)
                          .arg(key)
                          .arg(literal(name)));
        }
        return key;
    }

private:
    static QString literal(QString text)
    {
        return QLatin1Char('\'') + text.replace(QLatin1Char('\''), QStringLiteral("''")) + QLatin1Char('\'');
    }
    Database &m_db;
    QString m_table;
    QSet<int> m_written;
    int m_fresh = -1000;
};

} // namespace

int ExportTypedLines(const TBook &book, const QString &fileName)
{
    TMeisaiClientDataSet *lines = book.data ? book.data->MeisaiClt : nullptr;
    if (!lines || !lines->isActive())
        return 0;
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
        return 0;
    ClientDataSet pending;
    pending.cloneCursor(*lines);
    pending.setStatusFilter({UpdateStatus::Modified, UpdateStatus::Inserted});
    if (pending.recordCount() == 0)
        return 0;

    // The exporter reads a book: one in memory with the program's own layout
    // of the tables it reads, holding these lines and their names alone.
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
    const auto value = [&pending](const char *field) {
        const Field *f = pending.findField(QString::fromLatin1(field));
        return f ? f->value() : QVariant();
    };
    const auto text = [&pending](const char *field) {
        const Field *f = pending.findField(QString::fromLatin1(field));
        return f ? f->asString() : QString();
    };
    Statement insert(file, QStringLiteral("INSERT INTO Master (DATANO, RECEIPTNO, LOOKUPNO, GYONO, RECDATE, KARICODE, "
                                          "KASICODE, KINGAKU, QUANTITY, ZEIATUKAI, HINMEICODE, SHOPCODE, PERSONCODE, "
                                          "KARISIDE, RECKIND, STYLE, ORIGIN, RESERVED) VALUES (?, ?, ?, ?, ?, ?, ?, ?, "
                                          "?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"));
    int written = 0;
    for (pending.first(); !pending.eof(); pending.next()) {
        // The new line a page keeps ready below the others holds its
        // defaults and nothing typed.
        if (pending.fieldByName(QStringLiteral("KINGAKU"))->asCurrency().isZero()
            && text("HinmeiName").isEmpty() && text("ShopName").isEmpty() && text("PersonName").isEmpty())
            continue;
        const int debit = value("KARICODE").toInt();
        const int credit = value("KASICODE").toInt();
        categories.codeFor(debit, FindHimokuName(debit, allCategories));
        categories.codeFor(credit, FindHimokuName(credit, allCategories));
        // A slip's typed shop stands on the slip, not on its lines.
        QString shopName = text("ShopName");
        if (shopName.isEmpty() && value("SHOPCODE").toInt() == -1 && book.save)
            shopName = book.save->ReceiptCltShopName;
        const QDate date = value("RECDATE").toDate();
        // Numbered in the order typed: the import numbers them again.
        const QVariantList values{++written,
                                  value("RECEIPTNO"),
                                  value("LOOKUPNO"),
                                  value("GYONO"),
                                  date.isValid() ? QVariant(date.toString(Qt::ISODate)) : QVariant(),
                                  debit,
                                  credit,
                                  pending.fieldByName(QStringLiteral("KINGAKU"))->asCurrency().toDouble(),
                                  value("QUANTITY"),
                                  value("ZEIATUKAI"),
                                  items.codeFor(value("HINMEICODE").toInt(), text("HinmeiName")),
                                  shops.codeFor(value("SHOPCODE").toInt(), shopName),
                                  persons.codeFor(value("PERSONCODE").toInt(), text("PersonName")),
                                  value("KARISIDE"),
                                  value("RECKIND"),
                                  value("STYLE"),
                                  value("ORIGIN"),
                                  value("RESERVED")};
        insert.reset();
        for (int i = 0; i < values.size(); ++i)
            insert.bind(i + 1, values.at(i));
        insert.exec();
    }
    // The lines of a protected book stay under its password.
    const QString key = book.data ? book.data->Key() : QString();
    try {
        // Every name as it stands in the book: a character the file cannot
        // hold is written as its look-alike, as the export writes it.
        if (!key.isEmpty())
            WriteSealedLines(fileName, ExportEntriesText(file), key);
        else
            ExportEntries(file, ExportOptions{}, fileName, [](const ExportChanges &) { return true; });
    } catch (const EExportError &e) {
        throw Exception(e.text());
    }
    return written;
}
