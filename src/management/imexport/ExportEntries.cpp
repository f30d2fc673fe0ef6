/*
 * Writes the journal lines of the Master table with DATANO above zero, in DATANO order, to a
 * delimited text file in Shift JIS, and returns how many lines it wrote. Category, item, shop and
 * person codes become names through hashes loaded once, before the lines are read. There are two
 * layouts. The exchange format uses a comma, double quotes, a fixed date format, a version line
 * and all eighteen columns. The other layout takes the delimiter, quote and date format from the
 * options, has an optional caption line and thirteen columns. The whole text is built in memory
 * and written in one go; a failure to open, write or commit throws std::runtime_error.
 */
#include "management/imexport/ExportEntries.h"

#include <stdexcept>

#include <QDate>
#include <QHash>
#include "platform/system/SafeSaveFile.h"

#include "data/Vocabulary.h"
#include "management/imexport/ExchangeText.h"
#include "platform/db/Database.h"
#include "platform/system/ShiftJis.h"

namespace {

// Maps CODE to NAME for one table, whose name goes into the query as a quoted identifier; if a
// code repeats, the last row read wins, since insert replaces.
QHash<int, QString> names(Database &db, const QString &table)
{
    QHash<int, QString> map;
    Statement st(db, QStringLiteral("SELECT CODE, NAME FROM \"%1\"").arg(table));
    while (st.next())
        map.insert(int(st.intValue(0)), st.textValue(1));
    return map;
}

// A null column gives an empty field; any nonzero value gives True and zero gives False.
QString boolText(const Statement &st, int column)
{
    if (st.isNull(column))
        return QString();
    return st.intValue(column) ? QStringLiteral("True") : QStringLiteral("False");
}

// A null column gives an empty field rather than a zero.
QString numberText(const Statement &st, int column)
{
    return st.isNull(column) ? QString() : FormatExchangeNumber(st.doubleValue(column));
}

QString intText(const Statement &st, int column)
{
    return st.isNull(column) ? QString() : QString::number(st.intValue(column));
}

} // namespace

int ExportEntries(Database &db, const ExportOptions &options, const QString &fileName)
{
    const QHash<int, QString> himoku = names(db, QStringLiteral("Himoku"));
    const QHash<int, QString> items = names(db, QStringLiteral("HinmeiMast"));
    const QHash<int, QString> shops = names(db, QStringLiteral("ShopMast"));
    const QHash<int, QString> persons = names(db, QStringLiteral("Person"));
    // A null code gives an empty field, and so does a code missing from the map, because
    // QHash::value returns an empty QString.
    auto name = [](const QHash<int, QString> &map, const Statement &st, int column) {
        return st.isNull(column) ? QString() : map.value(int(st.intValue(column)));
    };

    // The exchange format overrides all three options, so the options' delimiter, quote and date
    // format only reach the other layout.
    const QChar delimiter = options.ownFormat ? QChar(u',') : options.delimiter;
    const QChar quote = options.ownFormat ? QChar(u'"') : options.quote;
    const QString dateFormat = options.ownFormat ? QStringLiteral("yyyy/mm/dd") : options.dateFormat;
    QString text;
    const QString eol = QStringLiteral("\r\n");
    DelimitedLine line(delimiter, quote);
    if (options.ownFormat) {
        // The exchange format has its version line and never a caption line, even when captionLine
        // is set.
        text += QString::fromUtf16(kExchangeVersionLine) + eol;
    } else if (options.captionLine) {
        // These thirteen captions match, in order, the thirteen fields of the user layout below,
        // and each is quoted.
        for (const char16_t *caption : {u"データNo", u"伝票No", u"行No", u"日付", u"借方科目", u"貸方科目", u"金額",
                                        u"数量", u"税扱", u"品名", u"店名", u"使用者", u"予約"})
            line.append(QString::fromUtf16(caption), true);
        text += line.text() + eol;
        // The line object is reused, so it must be emptied before the first record; each record
        // clears it again.
        line.clear();
    }

    // The column indices used below follow this SELECT order, from 0 for DATANO to 17 for
    // RESERVED.
    Statement st(db, QStringLiteral("SELECT DATANO, RECEIPTNO, LOOKUPNO, GYONO, RECDATE, KARICODE, KASICODE, KINGAKU, "
                                    "QUANTITY, ZEIATUKAI, HINMEICODE, SHOPCODE, PERSONCODE, KARISIDE, RECKIND, "
                                    "STYLE, ORIGIN, RESERVED FROM Master WHERE DATANO > 0 ORDER BY DATANO"));
    int count = 0;
    while (st.next()) {
        line.clear();
        // RECDATE is stored as ISO text: it is parsed, then formatted in the layout's date format,
        // and a null date gives an empty field.
        const QString date = st.isNull(4) ? QString()
                                          : FormatExchangeDate(QDate::fromString(st.textValue(4), Qt::ISODate),
                                                               dateFormat);
        // All eighteen columns go out in query order; only the looked-up names are quoted, and
        // numbers and flags are left bare.
        if (options.ownFormat) {
            line.append(intText(st, 0), false);
            line.append(intText(st, 1), false);
            line.append(intText(st, 2), false);
            line.append(intText(st, 3), false);
            line.append(date, false);
            line.append(name(himoku, st, 5), true);
            line.append(name(himoku, st, 6), true);
            line.append(numberText(st, 7), false);
            line.append(numberText(st, 8), false);
            line.append(intText(st, 9), false);
            line.append(name(items, st, 10), true);
            line.append(name(shops, st, 11), true);
            line.append(name(persons, st, 12), true);
            line.append(boolText(st, 13), false);
            line.append(intText(st, 14), false);
            line.append(intText(st, 15), false);
            line.append(intText(st, 16), false);
            line.append(boolText(st, 17), false);
        } else {
            // LOOKUPNO, KARISIDE, RECKIND, STYLE and ORIGIN are left out and every field is
            // quoted; a null tax value becomes -1, so the range check below drops it.
            const int zei = st.isNull(9) ? -1 : int(st.intValue(9));
            line.append(intText(st, 0), true);
            line.append(intText(st, 1), true);
            line.append(intText(st, 3), true);
            line.append(date, true);
            line.append(name(himoku, st, 5), true);
            line.append(name(himoku, st, 6), true);
            line.append(numberText(st, 7), true);
            line.append(numberText(st, 8), true);
            // Only values 0 to 3 have a name: for example, 2 writes ZeiAtukaiNames[2], while 5 or
            // a null value writes an empty field.
            line.append(zei >= 0 && zei < 4 ? ZeiAtukaiNames[size_t(zei)].toString() : QString(), true);
            line.append(name(items, st, 10), true);
            line.append(name(shops, st, 11), true);
            line.append(name(persons, st, 12), true);
            // A reserved line writes the word 予約, and an unreserved or null one writes an empty
            // field.
            line.append(!st.isNull(17) && st.intValue(17) ? QStringLiteral("予約") : QString(), true);
        }
        text += line.text() + eol;
        // Only records are counted, not the version line or the caption line.
        ++count;
    }

    // The file is opened only after every row has been read and the text is complete.
    SafeSaveFile file(fileName);
    if (!file.open())
        throw std::runtime_error((QStringLiteral("ファイルを作成できません。\n") + file.errorString()).toStdString());
    const QByteArray bytes = toShiftJis(text);
    // A short write and a failed commit both throw, with the file's error string added to the
    // message.
    if (file.write(bytes) != bytes.size() || !file.commit())
        throw std::runtime_error((QStringLiteral("ファイルに書き込めません。\n") + file.errorString()).toStdString());
    return count;
}
