#include "imexport/ExportEntries.h"

#include <stdexcept>

#include <QDate>
#include <QHash>
#include <QSet>

#include "engine/Vocabulary.h"
#include "imexport/ExchangeText.h"
#include "platform/db/Database.h"
#include "platform/system/SafeSaveFile.h"
#include "platform/system/ShiftJis.h"

namespace {

// A master's names by code, each with the form the file can hold.
struct Name
{
    QString name;
    QString written;
};

QHash<int, Name> names(Database &db, const QString &table, bool quoted)
{
    QHash<int, Name> map;
    Statement st(db, QStringLiteral("SELECT CODE, NAME FROM \"%1\"").arg(table));
    while (st.next()) {
        const QString name = st.textValue(1);
        QString written = name;
        // Unquoted, a line break would end the line; a blank stands in for it.
        if (!quoted) {
            written.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
            written.replace(u'\r', u' ');
            written.replace(u'\n', u' ');
        }
        // What Shift-JIS does not have comes back as something else.
        written = fromShiftJis(toShiftJis(written));
        map.insert(int(st.intValue(0)), {name, written});
    }
    return map;
}

QString boolText(const Statement &st, int column)
{
    if (st.isNull(column))
        return QString();
    return st.intValue(column) ? QStringLiteral("True") : QStringLiteral("False");
}

QString numberText(const Statement &st, int column)
{
    return st.isNull(column) ? QString() : FormatExchangeNumber(st.doubleValue(column));
}

QString intText(const Statement &st, int column)
{
    return st.isNull(column) ? QString() : QString::number(st.intValue(column));
}

} // namespace

ExportText PrepareExport(Database &db, const ExportOptions &options)
{
    const QChar delimiter = options.ownFormat ? QChar(u',') : options.delimiter;
    const QChar quote = options.ownFormat ? QChar(u'"') : options.quote;
    const QString dateFormat = options.ownFormat ? QStringLiteral("yyyy/mm/dd") : options.dateFormat;
    const bool quoted = !quote.isNull();
    const QHash<int, Name> himoku = names(db, QStringLiteral("Himoku"), quoted);
    const QHash<int, Name> items = names(db, QStringLiteral("HinmeiMast"), quoted);
    const QHash<int, Name> shops = names(db, QStringLiteral("ShopMast"), quoted);
    const QHash<int, Name> persons = names(db, QStringLiteral("Person"), quoted);

    ExportText out;
    QString &text = out.text;
    const QString eol = QStringLiteral("\r\n");
    DelimitedLine line(delimiter, quote);
    if (options.ownFormat) {
        text += QString::fromUtf16(kExchangeVersionLine) + eol;
    } else if (options.captionLine) {
        for (const char16_t *caption : {u"データNo", u"伝票No", u"行No", u"日付", u"借方科目", u"貸方科目", u"金額",
                                        u"数量", u"税扱", u"品名", u"店名", u"使用者", u"予約"})
            line.append(QString::fromUtf16(caption), true);
        text += line.text() + eol;
        line.clear();
    }

    Statement st(db, QStringLiteral("SELECT DATANO, RECEIPTNO, LOOKUPNO, GYONO, RECDATE, KARICODE, KASICODE, KINGAKU, "
                                    "QUANTITY, ZEIATUKAI, HINMEICODE, SHOPCODE, PERSONCODE, KARISIDE, RECKIND, "
                                    "STYLE, ORIGIN, RESERVED FROM Master WHERE DATANO > 0 ORDER BY DATANO"));
    while (st.next()) {
        line.clear();
        const QDate recDate = st.isNull(4) ? QDate() : QDate::fromString(st.textValue(4), Qt::ISODate);
        const QString date = st.isNull(4) ? QString() : FormatExchangeDate(recDate, dateFormat);
        auto name = [&](const QHash<int, Name> &map, int column, const char16_t *field) {
            if (st.isNull(column))
                return QString();
            const Name n = map.value(int(st.intValue(column)));
            if (n.written != n.name)
                out.changes.append({int(st.intValue(0)), recDate.toString(QStringLiteral("yyyy/MM/dd")),
                                    QString::fromUtf16(field), n.name, n.written});
            return n.written;
        };
        if (options.ownFormat) {
            line.append(intText(st, 0), false);
            line.append(intText(st, 1), false);
            line.append(intText(st, 2), false);
            line.append(intText(st, 3), false);
            line.append(date, false);
            line.append(name(himoku, 5, u"借方科目"), true);
            line.append(name(himoku, 6, u"貸方科目"), true);
            line.append(numberText(st, 7), false);
            line.append(numberText(st, 8), false);
            line.append(intText(st, 9), false);
            line.append(name(items, 10, u"品名"), true);
            line.append(name(shops, 11, u"店名"), true);
            line.append(name(persons, 12, u"使用者"), true);
            line.append(boolText(st, 13), false);
            line.append(intText(st, 14), false);
            line.append(intText(st, 15), false);
            line.append(intText(st, 16), false);
            line.append(boolText(st, 17), false);
        } else {
            const int zei = st.isNull(9) ? -1 : int(st.intValue(9));
            line.append(intText(st, 0), true);
            line.append(intText(st, 1), true);
            line.append(intText(st, 3), true);
            line.append(date, true);
            line.append(name(himoku, 5, u"借方科目"), true);
            line.append(name(himoku, 6, u"貸方科目"), true);
            line.append(numberText(st, 7), true);
            line.append(numberText(st, 8), true);
            line.append(zei >= 0 && zei < 4 ? ZeiAtukaiNames[size_t(zei)].toString() : QString(), true);
            line.append(name(items, 10, u"品名"), true);
            line.append(name(shops, 11, u"店名"), true);
            line.append(name(persons, 12, u"使用者"), true);
            line.append(!st.isNull(17) && st.intValue(17) ? QStringLiteral("予約") : QString(), true);
        }
        text += line.text() + eol;
        ++out.count;
    }
    return out;
}

void WriteExport(const ExportText &prepared, const QString &fileName)
{
    SafeSaveFile file(fileName);
    if (!file.open())
        throw std::runtime_error((QStringLiteral("ファイルを作成できません。\n") + file.errorString()).toStdString());
    const QByteArray bytes = toShiftJis(prepared.text);
    if (file.write(bytes) != bytes.size() || !file.commit())
        throw std::runtime_error((QStringLiteral("ファイルに書き込めません。\n") + file.errorString()).toStdString());
}

QString ExportChangesQuestion(const QList<ExportChange> &changes)
{
    // One entry per line, however many of its names change.
    constexpr int Shown = 15;
    QString list;
    QSet<int> lines;
    for (const ExportChange &c : changes) {
        const bool newLine = !lines.contains(c.dataNo);
        lines.insert(c.dataNo);
        if (lines.size() > Shown)
            continue;
        list += newLine ? QStringLiteral("\r　データNo %1（%2）").arg(c.dataNo).arg(c.date) : QStringLiteral("、");
        // A line break inside a name is shown as a mark, so the list keeps one line per line.
        QString shown = c.name;
        shown.replace(QStringLiteral("\r\n"), QStringLiteral("↵"));
        shown.replace(u'\r', QStringLiteral("↵"));
        shown.replace(u'\n', QStringLiteral("↵"));
        list += c.field + QStringLiteral("「") + shown + QStringLiteral("」→「") + c.written + QStringLiteral("」");
    }
    if (lines.size() > Shown)
        list += QStringLiteral("\r　ほか %1 行").arg(lines.size() - Shown);
    return QStringLiteral("次の %1 行の名前は、このファイルにはそのまま書けません。\r"
                          "Shift-JIS で書けない文字は「?」か似た文字に、囲い記号なしでは改行が空白に置き換わり、"
                          "読み込み直すと別の名前になります。\r")
               .arg(lines.size())
           + list + QStringLiteral("\r\r置き換えて書き込みますか？（いいえ：書き込みません）");
}

int ExportEntries(Database &db, const ExportOptions &options, const QString &fileName, const ExportConfirm &confirm)
{
    const ExportText prepared = PrepareExport(db, options);
    if (!prepared.changes.isEmpty() && !(confirm && confirm(prepared.changes)))
        return -1;
    WriteExport(prepared, fileName);
    return prepared.count;
}
