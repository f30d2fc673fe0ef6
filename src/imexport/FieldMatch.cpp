/*
 * Maps the columns of a delimited file onto journal fields and keeps that matching in a JSON file.
 * The page's option indices become characters through the Char functions. TFieldMatching turns its
 * per-column Targets into a slot array (Slots), vets them (Check) and hands slots and options to a
 * TImportRun (ApplyTo). SaveMatchingFile writes the row texts, option indices and conversion list
 * under a format tag. LoadMatchingFile reads them back, and LoadMatchList then fills the category
 * converter from the loaded conversion list.
 */
#include "imexport/FieldMatch.h"

#include <algorithm>
#include <cmath>

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include "platform/system/SafeSaveFile.h"

#include "engine/Vocabulary.h"
#include "imexport/ExchangeText.h"
#include "imexport/ImportRun.h"

namespace {

// Target name to slot, in the order of kMatchTargets from 日付.
constexpr int kTargetSlots[] = {4, 1, 3, 5, 6, 7, 10, 8, 9, 11, 15, 16, 17, 12, 13, 14};

// The file's format tag; the file is a JSON object with the row texts and
// named parameters of the matching.
const QString kFormatTag = QStringLiteral("PomuZenitFieldMatch");

} // namespace

int TargetSlot(const QString &target)
{
    // Index 0 (未使用) and a text not in the list (indexOf gives -1) both fail the test and give -1;
    // otherwise kTargetSlots is read one place lower, e.g. 金額 is index 7, so kTargetSlots[6] gives
    // slot 10.
    const int i = int(kMatchTargets.indexOf(target));
    return i >= 1 ? kTargetSlots[i - 1] : -1;
}

QChar KugiriChar(int index)
{
    // Any index other than 1 to 3, out-of-range ones included, gives the comma.
    switch (index) {
    case 1:
        return u'\t';
    case 2:
        return u'.';
    case 3:
        return u' ';
    default:
        return u',';
    }
}

QString KugiriName(QChar delimiter)
{
    // Walks the page's delimiter names by index; a delimiter none of them stands for is named by
    // the character itself.
    for (int i = 0; i < kKugiriItems.size(); ++i)
        if (KugiriChar(i) == delimiter)
            return kKugiriItems.at(i);
    return QString(delimiter);
}

QString TooFewFieldsMessage(int line, qsizetype found, QChar delimiter)
{
    return QStringLiteral("項目数が足りません。\r%1行目は、区切り記号「%2」で %3 項目です（%4 項目以上が必要です）。\r"
                          "区切り記号と文字列の囲い記号を確かめてください。")
        .arg(line)
        .arg(KugiriName(delimiter))
        .arg(found)
        .arg(kMinMatchColumns);
}

QChar KakoiChar(int index)
{
    // Index 2 (なし) gives a null QChar, meaning no quote character.
    return index == 0 ? QChar(u'"') : index == 1 ? QChar(u'\'') : QChar();
}

QChar ThousandChar(int index)
{
    return index == 1 ? QChar(u',') : index == 2 ? QChar(u'.') : QChar();
}

QChar CurrencyChar(int index)
{
    return index == 1 ? QChar(u'\\') : index == 2 ? QChar(u'$') : index == 3 ? QChar(u'*') : QChar();
}

std::array<int, 23> TFieldMatching::Slots() const
{
    // 23 slots, each -1 until a column claims it.
    std::array<int, 23> result;
    result.fill(-1);
    for (int column = 0; column < Targets.size(); ++column) {
        const int slot = TargetSlot(Targets.at(column));
        // Only the first column given a target keeps the slot: with columns [日付, 金額, 金額], slot 4
        // gets column 0 and slot 10 gets column 1, while column 2 is dropped.
        if (slot >= 0 && result[size_t(slot)] < 0)
            result[size_t(slot)] = column;
    }
    return result;
}

QString TFieldMatching::Check() const
{
    const auto s = Slots();
    auto has = [&s](int slot) { return s[size_t(slot)] >= 0; };
    // Slot numbers follow kTargetSlots: 4 日付, 5 費目, 6/7 借方/貸方, 8/9 借方/貸方金額, 10 金額, 12 税扱い, 13/14
    // 借方/貸方税扱.
    const bool date = has(4), himoku = has(5), kari = has(6), kasi = has(7), kariGaku = has(8), kasiGaku = has(9),
               kingaku = has(10), zei = has(12), kariZei = has(13), kasiZei = has(14);
    // The tests run in order and the first that fails gives the message. Valid shapes are: 費目
    // alone or both 借方 and 貸方; 金額 alone or both side amounts (費目 allows only 金額); tax as 税扱い
    // alone, both side columns, or none.
    if (!date)
        return QStringLiteral("日付フィールドが指定されていません。");
    if (!himoku && !kari && !kasi)
        return QStringLiteral("費目フィールド　もしくは　入金先(借方)，出金元(貸方)フィールドが指定されていません。");
    if (himoku && (kari || kasi))
        return QStringLiteral("費目フィールドと　入金先(借方)，出金元(貸方)フィールドは同時に指定できません。");
    if (!himoku && !kari)
        return QStringLiteral("入金先(借方)フィールドが指定されていません。");
    if (!himoku && !kasi)
        return QStringLiteral("出金元(貸方)フィールドが指定されていません。");
    if (!kingaku && !kariGaku && !kasiGaku)
        return QStringLiteral("金額フィールドが指定されていません。");
    if (kingaku && (kariGaku || kasiGaku))
        return QStringLiteral("金額フィールドと　借方金額，貸方金額フィールドは同時に指定できません。");
    if (!kingaku && !kariGaku)
        return QStringLiteral("借方金額フィールドが指定されていません。");
    if (!kingaku && !kasiGaku)
        return QStringLiteral("貸方金額フィールドが指定されていません。");
    if (himoku && (kariGaku || kasiGaku))
        return QStringLiteral("費目フィールドと　借方金額，貸方金額フィールドは同時に指定できません。");
    if (zei && (kariZei || kasiZei))
        return QStringLiteral("税扱いフィールドと　借方税扱，貸方税扱フィールドは同時に指定できません。");
    if (!zei && kariZei && !kasiZei)
        return QStringLiteral("貸方税扱フィールドが指定されていません。");
    if (!zei && kasiZei && !kariZei)
        return QStringLiteral("借方税扱フィールドが指定されていません。");
    return QString();
}

void TFieldMatching::ApplyTo(TImportRun &run) const
{
    run.Delimiter = KugiriChar(RGrpKugiri);
    run.QuoteChar = KakoiChar(RGrpKakoi);
    run.CaptionLine = RGrpFieldName == 1;
    // A stored date index past the list falls back to the first exchange date format.
    run.DateFormat = kExchangeDateFormats.value(CmbBoxDate, kExchangeDateFormats.first());
    run.Amounts.thousands = ThousandChar(CmbBoxThousand);
    run.Amounts.currencySign = CurrencyChar(CmbBoxCurrencyString);
    run.ImportColumnMap = Slots();
    // The expected field count is the number of keys, so a line is measured against the matched
    // file's columns.
    run.ExpectedCount = int(Keys.size());
    run.ColumnNames = Keys;
    run.AmountColumnMode = run.SlotAssigned(10);
    run.SingleCategoryMode = run.SlotAssigned(5);
    run.TaxColumnsAssigned = run.SlotAssigned(12) || run.SlotAssigned(13) || run.SlotAssigned(14);
    run.AiteName = AiteName;
    run.ZeiKeyWords = ZeiKeyWord;
}

QStringList TFieldMatching::RowData() const
{
    QStringList rows;
    for (int i = 0; i < Keys.size(); ++i)
        rows << (Keys.at(i) + u'=' + Targets.value(i)).left(40);
    return rows;
}

QString SaveMatchingFile(const QString &fileName, const TFieldMatching &m)
{
    QJsonObject params;
    params.insert(QStringLiteral("RGrpFieldName"), m.RGrpFieldName);
    params.insert(QStringLiteral("RGrpKugiri"), m.RGrpKugiri);
    params.insert(QStringLiteral("RGrpKakoi"), m.RGrpKakoi);
    params.insert(QStringLiteral("CmbBoxDate"), m.CmbBoxDate);
    params.insert(QStringLiteral("CmbBoxThousand"), m.CmbBoxThousand);
    params.insert(QStringLiteral("CmbBoxCurrencyString"), m.CmbBoxCurrencyString);
    QJsonArray list;
    for (int i = 0; i < m.MatchList.size(); ++i) {
        const TConvertPear &p = m.MatchList.at(i);
        // Names are cut to 40 characters and visible is kept as a boolean; ARRAYINDEX is written
        // but loading ignores it.
        list.append(QJsonObject{{QStringLiteral("ARRAYINDEX"), i},
                                {QStringLiteral("TOCODE"), p.code},
                                {QStringLiteral("FROMNAME"), p.fromName.left(40)},
                                {QStringLiteral("TONAME"), p.toName.left(40)},
                                {QStringLiteral("TOSYUSIDO"), numberOf(p.kind)},
                                {QStringLiteral("TOKARIKASI"), p.side},
                                {QStringLiteral("TOVISIVLE"), p.visible != 0},
                                {QStringLiteral("TOZEIATUKAI"), p.zeiAtukai}});
    }
    params.insert(QStringLiteral("MatchListClt"), list);
    // Keywords are joined with CR LF into one string; loading splits on the same separator.
    params.insert(QStringLiteral("ZeiKeyWord"), m.ZeiKeyWord.join(QStringLiteral("\r\n")));
    params.insert(QStringLiteral("AiteName"), m.AiteName);
    QJsonArray rows;
    for (const QString &r : m.RowData())
        rows.append(r);
    const QJsonObject root{{QStringLiteral("format"), kFormatTag},
                           {QStringLiteral("RowData"), rows},
                           {QStringLiteral("params"), params}};
    SafeSaveFile f(fileName);
    // Both open and commit failures return the file's own error text, and an empty string means
    // saved.
    if (!f.open())
        return f.errorString();
    f.write(QJsonDocument(root).toJson());
    if (!f.commit())
        return f.errorString();
    return QString();
}

bool LoadMatchingFile(const QString &fileName, TFieldMatching &out)
{
    QFile f(fileName);
    // Files over 16 MiB are refused before anything is read.
    if (!f.open(QIODevice::ReadOnly) || f.size() > 16 * 1024 * 1024)
        return false;
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(f.readAll(), &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        return false;
    const QJsonObject root = doc.object();
    if (root.value(QStringLiteral("format")).toString() != kFormatTag)
        return false;
    const QJsonObject params = root.value(QStringLiteral("params")).toObject();
    // An option must be a JSON number in [0, count). A non-integer number reads as -1 through
    // toInt(-1) and is refused, e.g. RGrpKugiri must lie in 0..3 to match the four delimiters.
    auto index = [&params](const char *name, int count, int &value) {
        const QJsonValue v = params.value(QLatin1String(name));
        if (!v.isDouble())
            return false;
        const int n = v.toInt(-1);
        if (n < 0 || n >= count)
            return false;
        value = n;
        return true;
    };
    // Everything is built into a local matching, so any refusal below leaves out unchanged.
    TFieldMatching m;
    if (!index("RGrpFieldName", 2, m.RGrpFieldName) || !index("RGrpKugiri", 4, m.RGrpKugiri) ||
        !index("RGrpKakoi", 3, m.RGrpKakoi) || !index("CmbBoxDate", 4, m.CmbBoxDate) ||
        !index("CmbBoxThousand", 3, m.CmbBoxThousand) || !index("CmbBoxCurrencyString", 4, m.CmbBoxCurrencyString))
        return false;
    for (const QJsonValue &row : root.value(QStringLiteral("RowData")).toArray()) {
        const QString text = row.toString();
        // Splitting at the last "=" lets a key contain "="; a target cut short or unknown becomes
        // 未使用.
        const qsizetype eq = text.lastIndexOf(u'=');
        if (eq < 0)
            return false;
        m.Keys << text.left(eq);
        const QString target = text.mid(eq + 1);
        m.Targets << (kMatchTargets.contains(target) ? target : kMatchTargets.first());
    }
    for (const QJsonValue &v : params.value(QStringLiteral("MatchListClt")).toArray()) {
        const QJsonObject o = v.toObject();
        TConvertPear p;
        p.code = o.value(QStringLiteral("TOCODE")).toInt();
        p.fromName = o.value(QStringLiteral("FROMNAME")).toString();
        p.toName = o.value(QStringLiteral("TONAME")).toString();
        // Loaded numbers are clamped into their ranges instead of refusing the file, e.g.
        // TOKARIKASI 5 becomes 2.
        p.kind = himokuKindOf(std::clamp(o.value(QStringLiteral("TOSYUSIDO")).toInt(), 0, 3));
        p.side = std::clamp(o.value(QStringLiteral("TOKARIKASI")).toInt(), 0, 2);
        p.visible = o.value(QStringLiteral("TOVISIVLE")).toBool() ? 1 : 0;
        p.zeiAtukai = std::clamp(o.value(QStringLiteral("TOZEIATUKAI")).toInt(), 0, 3);
        m.MatchList.append(p);
    }
    const QString words = params.value(QStringLiteral("ZeiKeyWord")).toString();
    // An empty string gives an empty list rather than a list with one empty keyword.
    m.ZeiKeyWord = words.isEmpty() ? QStringList() : words.split(QStringLiteral("\r\n"));
    m.AiteName = params.value(QStringLiteral("AiteName")).toString();
    out = m;
    return true;
}

void LoadMatchList(THimokuConvert &convert, const TConvertPearArray &list)
{
    // An empty list leaves the converter as it was; otherwise it is cleared and entry 0 is
    // skipped, as the loop starts at 1.
    if (list.isEmpty())
        return;
    convert.Clear();
    for (int i = 1; i < list.size(); ++i) {
        const TConvertPear &p = list.at(i);
        // Only 諸口 is added with SundryCode; every other entry gets -1.
        const int index =
            convert.AddPairEx(p.fromName, p.toName, p.side, p.kind, p.toName == u"諸口" ? SundryCode : -1);
        convert.Items[index].visible = p.visible;
        convert.Items[index].zeiAtukai = p.zeiAtukai;
        // A name the book does not have yet (typed in the list, or kept by an
        // older matching file) is shown as it will be made; one it has keeps
        // the book's spelling.
        QString bookName;
        if (p.toName == u"諸口")
            continue;
        // wholeName is preferred to toName when it is set.
        if (convert.FindInBook(p.wholeName.isEmpty() ? p.toName : p.wholeName, nullptr, &bookName) >= 0)
            convert.Items[index].toName = bookName;
        else
            THimokuConvert::SetNewName(convert.Items[index], p.wholeName.isEmpty() ? p.toName : p.wholeName);
    }
}
