#include "imexport/ExportEntries.h"

#include <cerrno>


#include <QDate>
#include <QDir>
#include <QHash>
#include <QStringList>

#include "engine/Utils.h"
#include "engine/Vocabulary.h"
#include "imexport/ExchangeText.h"
#include "imexport/ImportProgress.h"
#include "platform/db/Database.h"
#include "platform/system/SafeSaveFile.h"
#include "platform/system/ShiftJis.h"
#include "platform/system/WriteFailure.h"

namespace {

// A master's names by code, each with the form the file can hold.
struct Name
{
    QString name;
    QString written;
};

// Unquoted, a line break would end the line and the delimiter would end the
// field: a blank stands in for a line break, the delimiter's full-width form
// for the delimiter (and an ideographic space for both when the delimiter is
// the space), so that the file reads back with as many fields as it was
// written with.
QString unquotedName(QString name, QChar delimiter)
{
    const QChar blank = delimiter == u' ' ? QChar(0x3000) : QChar(u' ');
    name.replace(QStringLiteral("\r\n"), blank);
    name.replace(u'\r', blank);
    name.replace(u'\n', blank);
    if (delimiter == u',')
        name.replace(u',', QChar(0xFF0C));
    else if (delimiter == u'.')
        name.replace(u'.', QChar(0xFF0E));
    else if (delimiter == u'\t' || delimiter == u' ')
        name.replace(delimiter, blank);
    // The import takes the blanks (and control characters) at either end of
    // a field written without quotes for no part of it: "ランチ " would come
    // back as ランチ. It is written as it will be read.
    while (!name.isEmpty() && name.front().unicode() <= 32)
        name.remove(0, 1);
    while (!name.isEmpty() && name.back().unicode() <= 32)
        name.chop(1);
    // A name that opens with the double quote would be taken for a quoted
    // field by the import's default and by spreadsheets: "特売" would come
    // back as 特売, and a quote never closed would take the lines after it
    // into the name. Its opening quote is written full-width then; one that
    // reads back as it stands ("ATM" 引出) is left alone.
    bool broken = false;
    const QStringList back = SplitLine(name, delimiter, u'"', &broken);
    if (broken || back.size() != 1 || back.first() != name) {
        const qsizetype opening = name.indexOf(u'"');
        if (opening == 0)
            name[opening] = QChar(0xFF02);
    }
    return name;
}

QHash<int, Name> names(Database &db, const QString &table, QChar delimiter, bool quoted)
{
    QHash<int, Name> map;
    Statement st(db, QStringLiteral("SELECT CODE, NAME FROM \"%1\"").arg(table));
    while (st.next()) {
        const QString name = st.textValue(1);
        QString written = quoted ? name : unquotedName(name, delimiter);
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

QString amountText(const Statement &st, int column)
{
    return st.isNull(column) ? QString() : FormatExchangeAmount(st.doubleValue(column));
}

QString intText(const Statement &st, int column)
{
    return st.isNull(column) ? QString() : QString::number(st.intValue(column));
}

} // namespace

QString ExportWriteFailure(const QString &fileName, int systemError, const QString &detail)
{
    return CannotWriteText(QStringLiteral("エクスポートファイル「%1」を書けません。").arg(QDir::toNativeSeparators(fileName)),
                           systemError, detail);
}

namespace {

// The lines' text goes to the file in blocks of about this many characters:
// one conversion to Shift-JIS each, and memory bounded whatever the book's size.
constexpr qsizetype kBlockChars = 64 * 1024;

// Where the export's Shift-JIS text goes, block by block: kept when the
// export ends whole (commit), dropped otherwise.
class ExportSink
{
public:
    virtual ~ExportSink() = default;
    virtual void write(const QString &text) = 0;
    virtual void commit() = 0;
    virtual void drop() = 0;
};

// The file beside the target, written block by block; a failure throws with
// the file's name and the reason.
class ExportFile : public ExportSink
{
public:
    explicit ExportFile(const QString &fileName) : m_name(fileName), m_file(fileName)
    {
        errno = 0;
        if (!m_file.open())
            fail();
    }
    void write(const QString &text) override
    {
        const QByteArray bytes = toShiftJis(text);
        errno = 0;
        if (m_file.write(bytes) != bytes.size())
            fail();
    }
    void commit() override
    {
        errno = 0;
        if (!m_file.commit())
            fail();
    }
    void drop() override { m_file.cancelWriting(); }

private:
    [[noreturn]] void fail()
    {
        const int error = errno;
        const QString detail = m_file.errorString();
        m_file.cancelWriting();
        throw EExportError(ExportWriteFailure(m_name, error, detail));
    }
    QString m_name;
    SafeSaveFile m_file;
};

// The text held in memory, for a file written otherwise than as text.
class ExportBytes : public ExportSink
{
public:
    void write(const QString &text) override { m_bytes += toShiftJis(text); }
    void commit() override {}
    void drop() override { m_bytes.clear(); }
    QByteArray bytes() const { return m_bytes; }

private:
    QByteArray m_bytes;
};

// What the export does with an amount past the rule of every amount (a book
// of an earlier version or another program holds it): the file for the
// import refuses it, since the import would refuse the line; the text held
// in memory, of lines the pages took, writes it as it stands.
enum class PastRule { Refuse, Write };

// only: the one line of that number, 0 for every line.
int exportInto(Database &db, const ExportOptions &options, ExportSink &file, const ExportConfirm &confirm,
               IImportProgress *progress, PastRule pastRule, qint64 only = 0);

// The lines whose amounts break the rule, as many as a message shows, and
// how many there are.
struct AmountsPastRule
{
    QStringList first;
    int lines = 0;
    // Whether a line is past the decimals of the book's currency only (the
    // import refuses it there too, since the pages would book it rounded).
    bool pastDecimals = false;

    void add(int dataNo, const QDate &date, double stored, bool decimalsOnly)
    {
        pastDecimals = pastDecimals || decimalsOnly;
        if (++lines <= ExportChanges::Shown)
            first << QStringLiteral("　データNo %1（%2）　%3")
                         .arg(dataNo)
                         .arg(date.toString(QStringLiteral("yyyy/MM/dd")), FormatExchangeAmount(stored));
    }
    QString message() const
    {
        const QString rule = pastDecimals ? AmountRule() + QStringLiteral("。") + BookDecimalsClause() : AmountRule();
        QString text = QStringLiteral("次の %1 行の金額は、この家計簿の金額の決まり（%2）に合わないため、"
                                      "書き出しても取り込めません。\r")
                           .arg(lines)
                           .arg(rule) +
                       first.join(u'\r');
        if (lines > ExportChanges::Shown)
            text += QStringLiteral("\r　ほか %1 行").arg(lines - ExportChanges::Shown);
        return text + QStringLiteral("\r\rデータ管理の「データを一括修正」で金額を直してから、書き出してください。");
    }
};

} // namespace

int ExportEntries(Database &db, const ExportOptions &options, const QString &fileName, const ExportConfirm &confirm,
                  IImportProgress *progress)
{
    ExportFile file(fileName);
    return exportInto(db, options, file, confirm, progress, PastRule::Refuse);
}

QByteArray ExportEntriesText(Database &db)
{
    ExportBytes text;
    exportInto(db, ExportOptions{}, text, [](const ExportChanges &) { return true; }, nullptr, PastRule::Write);
    return text.bytes();
}

QStringList ExportedLineFields(Database &db, qint64 dataNo)
{
    ExportBytes text;
    if (dataNo <= 0
        || exportInto(db, ExportOptions{}, text, [](const ExportChanges &) { return true; }, nullptr, PastRule::Write,
                      dataNo)
            != 1)
        return {};
    const ExchangeFile file = decodeExchangeText(text.bytes(), TextEncoding::ShiftJis);
    const QList<ExchangeRecord> records = ExchangeRecords(file, u',', u'"', 1, 1, true);
    return records.isEmpty() ? QStringList() : SplitLine(records.first().text, u',', u'"');
}

namespace {

int exportInto(Database &db, const ExportOptions &options, ExportSink &file, const ExportConfirm &confirm,
               IImportProgress *progress, PastRule pastRule, qint64 only)
{
    const QChar delimiter = options.ownFormat ? QChar(u',') : options.delimiter;
    const QChar quote = options.ownFormat ? QChar(u'"') : options.quote;
    const QString dateFormat = options.ownFormat ? QStringLiteral("yyyy/mm/dd") : options.dateFormat;
    const bool quoted = !quote.isNull();
    const QHash<int, Name> himoku = names(db, QStringLiteral("Himoku"), delimiter, quoted);
    const QHash<int, Name> items = names(db, QStringLiteral("HinmeiMast"), delimiter, quoted);
    const QHash<int, Name> shops = names(db, QStringLiteral("ShopMast"), delimiter, quoted);
    const QHash<int, Name> persons = names(db, QStringLiteral("Person"), delimiter, quoted);
    const QString which = only > 0 ? QStringLiteral("DATANO = %1").arg(only) : QStringLiteral("DATANO > 0");
    const int total = db.scalar(QStringLiteral("SELECT COUNT(*) FROM Master WHERE ") + which).toInt();

    ExportChanges changes;
    AmountsPastRule pastAmounts;
    int count = 0;
    QString text;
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
    if (progress)
        progress->Start(QStringLiteral("データ出力中"), total);
    const ProgressFinish finish(progress);

    Statement st(db, QStringLiteral("SELECT DATANO, RECEIPTNO, LOOKUPNO, GYONO, RECDATE, KARICODE, KASICODE, KINGAKU, "
                                    "QUANTITY, ZEIATUKAI, HINMEICODE, SHOPCODE, PERSONCODE, KARISIDE, RECKIND, "
                                    "STYLE, ORIGIN, RESERVED FROM Master WHERE ")
                         + which + QStringLiteral(" ORDER BY DATANO"));
    while (st.next()) {
        if (progress && progress->Step(count)) {
            file.drop();
            return -1;
        }
        line.clear();
        const QDate recDate = st.isNull(4) ? QDate() : QDate::fromString(st.textValue(4), Qt::ISODate);
        const QString date = st.isNull(4) ? QString() : FormatExchangeDate(recDate, dateFormat);
        if (pastRule == PastRule::Refuse && !st.isNull(7)) {
            const double stored = st.doubleValue(7);
            if (!StoredAmountRefusal(stored).isEmpty())
                pastAmounts.add(int(st.intValue(0)), recDate, stored, false);
            else if (IsPastBookDecimals(Currency::fromDouble(stored)))
                pastAmounts.add(int(st.intValue(0)), recDate, stored, true);
        }
        bool lineChanged = false;
        auto name = [&](const QHash<int, Name> &map, int column, const char16_t *field) {
            if (st.isNull(column))
                return QString();
            const Name n = map.value(int(st.intValue(column)));
            if (n.written != n.name) {
                if (!lineChanged)
                    ++changes.lines;
                lineChanged = true;
                if (changes.lines <= ExportChanges::Shown)
                    changes.first.append({int(st.intValue(0)), recDate.toString(QStringLiteral("yyyy/MM/dd")),
                                          QString::fromUtf16(field), n.name, n.written});
            }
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
            line.append(amountText(st, 7), false);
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
            // With the period as delimiter and nothing quoted, a decimal point
            // would cut its number in two for any reader: no such file is made.
            if (!quoted && delimiter == u'.')
                for (const QString &number : {amountText(st, 7), numberText(st, 8)})
                    if (number.contains(u'.')) {
                        file.drop();
                        throw EExportError(
                            QStringLiteral("区切り記号がピリオドで囲い記号が「なし」では、小数のある金額や数量を"
                                           "書けません（データNo %1）。\r囲い記号か、ほかの区切り記号を選んでください。")
                                .arg(st.intValue(0)));
                    }
            const int zei = st.isNull(9) ? -1 : int(st.intValue(9));
            line.append(intText(st, 0), true);
            line.append(intText(st, 1), true);
            line.append(intText(st, 3), true);
            line.append(date, true);
            line.append(name(himoku, 5, u"借方科目"), true);
            line.append(name(himoku, 6, u"貸方科目"), true);
            line.append(amountText(st, 7), true);
            line.append(numberText(st, 8), true);
            line.append(zei >= 0 && zei < 4 ? ZeiAtukaiNames[size_t(zei)].toString() : QString(), true);
            line.append(name(items, 10, u"品名"), true);
            line.append(name(shops, 11, u"店名"), true);
            line.append(name(persons, 12, u"使用者"), true);
            line.append(!st.isNull(17) && st.intValue(17) ? QStringLiteral("予約") : QString(), true);
        }
        text += line.text() + eol;
        ++count;
        if (text.size() >= kBlockChars) {
            file.write(text);
            text.clear();
        }
    }
    // Every such line is named at once, so that one round of corrections
    // makes the file.
    if (pastAmounts.lines > 0) {
        file.drop();
        throw EExportError(pastAmounts.message());
    }
    file.write(text);
    // The progress goes before the question comes up.
    if (progress)
        progress->Finish();
    // Names the file cannot hold are shown before the file takes its place;
    // the user keeps it with them replaced, or has no file at all.
    if (changes.lines > 0 && !(confirm && confirm(changes))) {
        file.drop();
        return -1;
    }
    file.commit();
    return count;
}

} // namespace

QString ExportChangesQuestion(const ExportChanges &changes)
{
    // One entry per line, however many of its names change.
    QString list;
    int previous = -1;
    for (const ExportChange &c : changes.first) {
        const bool newLine = c.dataNo != previous;
        previous = c.dataNo;
        list += newLine ? QStringLiteral("\r　データNo %1（%2）").arg(c.dataNo).arg(c.date) : QStringLiteral("、");
        // A line break or a tab inside a name is shown as a mark, so the list keeps one line per line.
        QString shown = c.name;
        shown.replace(QStringLiteral("\r\n"), QStringLiteral("↵"));
        shown.replace(u'\r', QStringLiteral("↵"));
        shown.replace(u'\n', QStringLiteral("↵"));
        shown.replace(u'\t', QStringLiteral("→"));
        list += c.field + QStringLiteral("「") + shown + QStringLiteral("」→「") + c.written + QStringLiteral("」");
    }
    if (changes.lines > ExportChanges::Shown)
        list += QStringLiteral("\r　ほか %1 行").arg(changes.lines - ExportChanges::Shown);
    return QStringLiteral("次の %1 行の名前は、このファイルにはそのまま書けません。\r"
                          "Shift-JIS で書けない文字は「?」か似た文字に、囲い記号なしでは改行が空白に、"
                          "区切り記号と名前の頭の「\"」が全角の記号か空白に置き換わり、"
                          "名前の前後の空白がなくなって、読み込み直すと別の名前になります。\r")
               .arg(changes.lines)
           + list + QStringLiteral("\r\r置き換えて書き込みますか？（いいえ：書き込みません）");
}
