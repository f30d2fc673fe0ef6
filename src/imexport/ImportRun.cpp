#include "imexport/ImportRun.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include <QDate>
#include <QScopeGuard>
#include <QSet>

#include "engine/EngineWindows.h"
#include "engine/BookData.h"
#include "engine/DatModEvents.h"
#include "engine/Utils.h"
#include "engine/Vocabulary.h"
#include "imexport/FieldMatch.h"
#include "imexport/SealedLines.h"
#include "platform/db/Currency.h"
#include "platform/ui/Dialogs.h"

namespace {

// How a field's text is read: a number, money, a quantity, a date, a yes or
// no, or a name or code that a converter turns into the book's code.
enum class ImportFieldType { Integer, Amount, Float, Date, Boolean, Convert };

// A field of the rows, as the result grids head it and as its text is read.
struct TImportFieldColumn
{
    ImportField field;
    QStringView name;    // the field's own name
    QStringView caption; // the heading of its column
    ImportFieldType type;
};

// One row per field, in the fields' order.
constexpr std::array<TImportFieldColumn, ImportFieldCount> kFields{{
    {fImportNo, u"ImportNo", u"No", ImportFieldType::Integer},
    {fDATANO, u"DATANO", u"データNo", ImportFieldType::Integer},
    {fRECEIPTNO, u"RECEIPTNO", u"伝票番号", ImportFieldType::Convert},
    {fLOOKUPNO, u"LOOKUPNO", u"参照番号", ImportFieldType::Integer},
    {fGYONO, u"GYONO", u"行番号", ImportFieldType::Integer},
    {fRECDATE, u"RECDATE", u"日付", ImportFieldType::Date},
    {fHimokuCode, u"HimokuCode", u"費目名", ImportFieldType::Convert},
    {fKARICODE, u"KARICODE", u"入金先（借方科目)", ImportFieldType::Convert},
    {fKASICODE, u"KASICODE", u"出金元（貸方科目)", ImportFieldType::Convert},
    {fKINGAKU, u"KINGAKU", u"金額", ImportFieldType::Amount},
    {fKariGaku, u"KariGaku", u"借方金額", ImportFieldType::Amount},
    {fKasiGaku, u"KasiGaku", u"貸方金額", ImportFieldType::Amount},
    {fQUANTITY, u"QUANTITY", u"数量", ImportFieldType::Float},
    {fZEIATUKAI, u"ZEIATUKAI", u"税扱", ImportFieldType::Convert},
    {fKARIZEIATU, u"KARIZEIATU", u"借方税扱", ImportFieldType::Convert},
    {fKASIZEIATU, u"KASIZEIATU", u"貸方税扱", ImportFieldType::Convert},
    {fHINMEICODE, u"HINMEICODE", u"品名", ImportFieldType::Convert},
    {fSHOPCODE, u"SHOPCODE", u"店名", ImportFieldType::Convert},
    {fPERSONCODE, u"PERSONCODE", u"使用者", ImportFieldType::Convert},
    {fKARISIDE, u"KARISIDE", u"借側", ImportFieldType::Boolean},
    {fRECKIND, u"RECKIND", u"種類", ImportFieldType::Integer},
    {fSTYLE, u"STYLE", u"入力モード", ImportFieldType::Integer},
    {fORIGIN, u"ORIGIN", u"生成ページ", ImportFieldType::Integer},
    {fRESERVED, u"RESERVED", u"予約", ImportFieldType::Boolean},
    {fSucsses, u"Sucsses", u"エラー", ImportFieldType::Integer},
    {fMinus, u"Minus", u"マイナス", ImportFieldType::Integer},
    {fKept, u"Kept", u"内容", ImportFieldType::Integer},
}};

// A field without its row leaves a default row at the end: refused here.
constexpr bool everyFieldInPlace()
{
    for (int f = 0; f < ImportFieldCount; ++f)
        if (kFields[size_t(f)].field != f || kFields[size_t(f)].name.isEmpty() || kFields[size_t(f)].caption.isEmpty())
            return false;
    return true;
}
static_assert(everyFieldInPlace(), "every import field has its row, in its place");

ImportFieldType typeOf(int field)
{
    return kFields[size_t(field)].type;
}

// The order targets are filled in: a converter's dialog for a row comes in
// this order, and an unreadable text stops the row there.
constexpr int kFillOrder[] = {fDATANO,   fRECEIPTNO, fLOOKUPNO,   fGYONO,      fRECDATE,    fHimokuCode,
                              fKARICODE, fKASICODE,  fKINGAKU,    fKariGaku,   fKasiGaku,   fQUANTITY,
                              fHINMEICODE, fSHOPCODE, fPERSONCODE, fKARISIDE,  fRECKIND,    fSTYLE,
                              fORIGIN,   fRESERVED,  fZEIATUKAI,  fKARIZEIATU, fKASIZEIATU};

// A text of a line that cannot be read for its field: which field, from which
// column, and why, for the problem list.
struct EBadField
{
    int field = -1;
    int column = -1;
    QString text;
    QString reason;
};

// Why a line's slip numbers cannot stand in the book (NameRules and the
// journal's rules hold them to what the pages read them into); empty when
// they can.
QString numbersProblem(const TImportRow &row)
{
    const auto outside = [&row](int field, qint64 highest) {
        return !row[field].isNull() && (row[field].toLongLong() < 0 || row[field].toLongLong() > highest);
    };
    if (outside(fGYONO, std::numeric_limits<qint16>::max()))
        return QStringLiteral("エラー！！ 行番号 %1 は 0 から %2 までにしてください。")
            .arg(row[fGYONO].toLongLong())
            .arg(std::numeric_limits<qint16>::max());
    if (outside(fLOOKUPNO, std::numeric_limits<int>::max()))
        return QStringLiteral("エラー！！ 参照番号 %1 は 0 から %2 までにしてください。")
            .arg(row[fLOOKUPNO].toLongLong())
            .arg(std::numeric_limits<int>::max());
    return QString();
}

int slotOf(int field)
{
    for (int s = 0; s < kSlotCount; ++s)
        if (kSlotFields[size_t(s)] == field)
            return s;
    return -1;
}

} // namespace

QString ImportFieldName(int field)
{
    return kFields[size_t(field)].name.toString();
}

QString ImportFieldCaption(int field)
{
    return kFields[size_t(field)].caption.toString();
}

TImportRun::TImportRun(const TBook &book, Database &db)
    : LockDate(book.values->CurLockDate), HimokuConvert(&db), HinmeiConvert(1, &db), ShopConvert(2, &db),
      PersonConvert(3, &db), ReceiptConvert(4, nullptr), ZeiConvert(&db), m_book(book), m_db(db)
{
    ResetSlots();
}

void TImportRun::ResetSlots()
{
    ImportColumnMap.fill(-1);
}

QString TImportRun::ProblemText(int importNo, const QString &message)
{
    return QString::number(importNo) + QStringLiteral("行目　") + message;
}

void TImportRun::addProblem(QList<TImportProblem> &list, const TImportRow &row, const QString &message)
{
    const int no = row[fImportNo].toInt();
    list.append({no, ProblemText(no, message)});
}

void TImportRun::failRow(QList<TImportProblem> &list, TImportRow &row, const QString &message)
{
    addProblem(list, row, message);
    row[fSucsses] = false;
    ErrorsPresent = true;
}

int TImportRun::FailedCount(const TImportRows &rows) const
{
    int n = 0;
    for (int i = 0; i < rows.size(); ++i)
        if (!rows.good(i))
            ++n;
    return n;
}

bool TImportRun::LoadFile(const QString &fileName, TextEncoding encoding)
{
    FileName = fileName;
    OwnFormat = fileName.endsWith(QStringLiteral(".pep"));
    ErrorsPresent = false;
    if (IsSealedLinesFile(fileName)) {
        QByteArray text;
        if (!openSealedLines(fileName, &text))
            return false;
        File = decodeExchangeText(text, encoding);
    } else {
        File = readExchangeFile(fileName, encoding);
    }
    if (!File.error.isEmpty()) {
        MessageDlg(File.error, MsgDlgType::Error, mbOK);
        return false;
    }
    if (File.isEmpty()) {
        MessageDlg(QStringLiteral("空のファイルです。"), MsgDlgType::Error, mbOK);
        return false;
    }
    if (!takeKeptLinesMark())
        return false;
    ZeiConvert.NumericMode = OwnFormat;
    ZeiConvert.Reset();
    return true;
}

bool TImportRun::openSealedLines(const QString &fileName, QByteArray *text)
{
    if (!m_book.data) {
        MessageDlg(QStringLiteral("このファイルは家計簿のパスワードで保護されていますが、パスワードを尋ねられないため"
                                  "開けません。\r")
                       + fileName,
                   MsgDlgType::Error, mbOK);
        return false;
    }
    QString prompt = QStringLiteral("このファイルは、明細を残した家計簿のパスワードで保護されています。"
                                    "そのパスワードを入力してください。\r")
        + fileName;
    for (;;) {
        QString password;
        if (!m_book.data->Windows().askDataPassword(prompt, true, password))
            return false;
        if (ReadSealedLines(fileName, password, text))
            return true;
        prompt = QStringLiteral("パスワードが違います。もう一度入力してください。\r") + fileName;
    }
}

bool TImportRun::PrepareOwnFormat()
{
    if (File.isEmpty() || File.line(0) != QString::fromUtf16(kExchangeVersionLine)) {
        MessageDlg(QStringLiteral("エクスポートファイルのバージョンが違います。"), MsgDlgType::Error, mbOK);
        return false;
    }
    AmountColumnMode = true;
    SingleCategoryMode = false;
    Delimiter = u',';
    QuoteChar = u'"';
    CaptionLine = false;
    DateFormat = QStringLiteral("yyyy/mm/dd");
    Amounts = AmountFormat{};
    ResetSlots();
    const int own[kSlotCount] = {0, 1, 2, 3, 4, -1, 5, 6, -1, -1, 7, 8, 9, -1, -1, 10, 11, 12, 13, 14, 15, 16, 17};
    // A file of kept lines has the kind of each record before its fields.
    const int kind = KeptLines ? 1 : 0;
    for (int s = 0; s < kSlotCount; ++s)
        ImportColumnMap[size_t(s)] = own[s] < 0 ? -1 : own[s] + kind;
    ExpectedCount = 18 + kind;
    return true;
}

void TImportRun::fillRow(TImportRow &row, const QStringList &fields)
{
    for (const int field : kFillOrder) {
        const int column = ImportColumnMap[size_t(slotOf(field))];
        if (column < 0 || column >= fields.size()) {
            row[field] = QVariant();
            continue;
        }
        const QString text = fields.at(column);
        auto bad = [&](const QString &reason) { return EBadField{field, column, text, reason}; };
        if (text.contains(QChar(0xFFFD)))
            throw bad(QStringLiteral("文字コードが合いません")); // bytes that are no character of the file's encoding
        const ImportFieldType type = typeOf(field);
        if (type == ImportFieldType::Convert) {
            int index = 0;
            switch (field) {
            case fRECEIPTNO:
                index = ReceiptConvert.NameToIndex(text);
                break;
            case fHimokuCode:
            case fKARICODE:
            case fKASICODE:
                index = HimokuConvert.NameToIndex(text);
                break;
            case fHINMEICODE:
                index = HinmeiConvert.NameToIndex(text);
                break;
            case fSHOPCODE:
                index = ShopConvert.NameToIndex(text);
                break;
            case fPERSONCODE:
                index = PersonConvert.NameToIndex(text);
                break;
            default:
                index = ZeiConvert.NameToIndex(text);
                break;
            }
            row[field] = index;
            continue;
        }
        if (text.isEmpty()) {
            row[field] = QVariant();
            continue;
        }
        switch (type) {
        case ImportFieldType::Boolean: {
            const QString t = text.trimmed();
            if (t.compare(u"True", Qt::CaseInsensitive) == 0)
                row[field] = true;
            else if (t.compare(u"False", Qt::CaseInsensitive) == 0)
                row[field] = false;
            else {
                bool ok = false;
                const int n = t.toInt(&ok);
                if (!ok)
                    throw bad(QStringLiteral("True、False のどちらでもありません"));
                row[field] = n != 0;
            }
            break;
        }
        case ImportFieldType::Integer: {
            bool ok = false;
            const int n = text.trimmed().toInt(&ok);
            if (!ok)
                throw bad(QStringLiteral("整数として読めません"));
            row[field] = n;
            break;
        }
        case ImportFieldType::Amount: {
            bool pastLimit = false, pastDecimals = false;
            const auto amount = ParseAmount(text, Amounts, &pastLimit, &pastDecimals);
            // Refused here with its line rather than by the book at the save,
            // which would refuse the whole file naming none.
            const QString tooLarge = QStringLiteral("金額が大きすぎます（金額は、%1）").arg(AmountRule());
            if (pastLimit)
                throw bad(tooLarge);
            if (pastDecimals)
                throw bad(QStringLiteral("金額の小数点以下の桁数が多すぎます（金額は、%1）").arg(AmountRule()));
            if (!amount)
                throw bad(QStringLiteral("金額として読めません（数字の桁区切り、通貨記号の設定も確かめてください）"));
            if (!IsAmountInRange(amount->toDouble()))
                throw bad(tooLarge);
            if (!IsAmountWithinDigits(*amount))
                throw bad(QStringLiteral("金額の桁数が多すぎます（金額は、%1）").arg(AmountRule()));
            // The pages would show and add it rounded: another amount than
            // the file's, booked without a word.
            if (IsPastBookDecimals(*amount))
                throw bad(QStringLiteral("金額の小数点以下の桁数が多すぎます（%1）").arg(BookDecimalsClause()));
            row[field] = QVariant::fromValue(*amount);
            break;
        }
        case ImportFieldType::Float: {
            bool ok = false;
            const double d = text.trimmed().toDouble(&ok);
            if (!ok || !std::isfinite(d))
                throw bad(QStringLiteral("数値として読めません"));
            row[field] = d;
            break;
        }
        case ImportFieldType::Date: {
            const QDate d = ParseExchangeDate(text, DateFormat);
            if (!d.isValid())
                throw bad(QStringLiteral("日付として読めません（日付の形式 ") + DateFormat + QStringLiteral("）"));
            // The book holds no other years (its two-digit years and month
            // codes name these): such a line is listed with the unreadable
            // ones, and the rest of the file can still be saved.
            if (!IsBookDate(d)) {
                // A two-digit year is told as the year it was read as.
                const QString shown = QStringLiteral("yyyy/MM/dd");
                const QString read = d.toString(shown);
                throw bad((text.trimmed() == read ? QString() : read + QStringLiteral(" と読め、"))
                          + QStringLiteral("家計簿に書ける日付（%1 から %2 まで）ではありません")
                                .arg(FirstBookDate().toString(shown), LastBookDate().toString(shown)));
            }
            row[field] = d;
            break;
        }
        default:
            break;
        }
    }
}

QString TImportRun::FieldCountText(qsizetype found) const
{
    // The own format has one layout; a statement's count comes from the
    // delimiter the user chose, which is named with it.
    if (OwnFormat)
        return QStringLiteral("（%1 項目、%2 項目のはずです）").arg(found).arg(ExpectedCount);
    return QStringLiteral("（区切り記号「%1」で %2 項目、%3 項目のはずです）")
        .arg(KugiriName(Delimiter))
        .arg(found)
        .arg(ExpectedCount);
}

QString TImportRun::badFieldText(const QString &line, int field, int column, const QString &text,
                                 const QString &reason) const
{
    // The whole line as before, then where and why: the column (its caption
    // on the matching page) with the field it feeds, the text and the reason.
    QString message = QStringLiteral("エラー！！ 不正なデータ：") + line + QStringLiteral("　→ ");
    if (field >= 0) {
        if (OwnFormat) {
            message += ImportFieldCaption(field);
        } else {
            const QString name = ColumnNames.value(column, QStringLiteral("フィールド") + QString::number(column));
            message += QStringLiteral("列「") + name + QStringLiteral("」（") + ImportFieldCaption(field)
                       + QStringLiteral("）");
        }
        message += QStringLiteral("の「") + text + QStringLiteral("」は");
    }
    return message + reason + QStringLiteral("。");
}

bool TImportRun::AmountEmpty(const TImportRow &row, bool converted) const
{
    if (converted || AmountColumnMode)
        return row[fKINGAKU].isNull();
    return row[fKariGaku].isNull() && row[fKasiGaku].isNull();
}

bool TImportRun::AmountEmpty(const TImportRows &rows, int row, bool converted) const
{
    if (converted || AmountColumnMode)
        return rows.isNull(row, fKINGAKU);
    return rows.isNull(row, fKariGaku) && rows.isNull(row, fKasiGaku);
}

bool TImportRun::AmountBelowZero(const TImportRow &row) const
{
    auto below = [&](int field) { return !row[field].isNull() && row[field].value<Currency>() < Currency(); };
    return AmountColumnMode ? below(fKINGAKU) : below(fKariGaku) || below(fKasiGaku);
}

int TImportRun::MinusCount(const TImportRows &rows) const
{
    int n = 0;
    for (int i = 0; i < rows.size(); ++i)
        if (rows.good(i) && rows.value(i, fMinus).toBool())
            ++n;
    return n;
}

int TImportRun::EmptyAmountCount(const TImportRows &rows, bool converted) const
{
    int n = 0;
    for (int i = 0; i < rows.size(); ++i)
        if (rows.good(i) && AmountEmpty(rows, i, converted))
            ++n;
    return n;
}

void TImportRun::ReadRows(IImportProgress *progress)
{
    ReadingList.clear();
    ErrorsPresent = false;
    LockedCount = 0;
    ImportClt.clear();
    const int lineCount = File.lineCount();
    if (progress)
        progress->Start(QStringLiteral("データ読み込み中"), lineCount - 1);
    const ProgressFinish finish(progress);
    ImportClt.reserve(lineCount);
    const QSet<int> badLines(File.badLines.cbegin(), File.badLines.cend());
    KeptChanges.clear();
    m_keptBefore.reset();
    // The version line, the line naming a file of kept lines, or the captions.
    int skipFirst = OwnFormat ? (KeptLines ? 2 : 1) : CaptionLine ? 1 : 0;
    // A quoted name may hold line breaks, so a record may take several lines;
    // a row keeps the number of its first line.
    ExchangeRecordReader records(File, Delimiter, QuoteChar);
    ExchangeRecord record;
    while (records.next(record)) {
        if (progress && progress->Step(record.line))
            throw ECanceledError();
        const QString &line = record.text;
        // A line holding nothing (the blank line many files end with) is no
        // row: there is nothing in it to save or to refuse.
        if (IsBlankText(line))
            continue;
        // The first lines that hold anything.
        if (skipFirst > 0) {
            --skipFirst;
            continue;
        }
        bool broken = false;
        const QStringList fields = SplitLine(line, Delimiter, QuoteChar, &broken);
        TImportRow row;
        row[fImportNo] = record.line + 1;
        row[fSucsses] = false;
        bool garbled = false;
        for (int l = record.line; l < record.line + record.lineCount; ++l)
            garbled = garbled || badLines.contains(l);
        if (garbled) {
            // Read in the wrong encoding the names would be garbage, and the
            // converters would ask about them or make categories of them.
            failRow(ReadingList, row, QStringLiteral("エラー！！ 文字コードが合いません：") + line);
        } else if (fields.size() != ExpectedCount) {
            failRow(ReadingList, row, QStringLiteral("エラー！！ 項目数が違います。") + FieldCountText(fields.size()));
        } else if (const KeptRecord kept = readKeptRecord(row, fields); kept == KeptRecord::NotARow) {
            continue;
        } else if (kept == KeptRecord::Row) {
            try {
                if (broken)
                    throw EBadField{-1, -1, QString(),
                                    QStringLiteral("囲い記号 ") + QString(QuoteChar) + QStringLiteral(" が閉じていません")};
                fillRow(row, fields);
                row[fSucsses] = true;
            } catch (const EBadField &bad) {
                failRow(ReadingList, row, badFieldText(line, bad.field, bad.column, bad.text, bad.reason));
            }
            // An own-format line without a date has nowhere to go in the journal.
            if (row.good() && OwnFormat && row[fRECDATE].isNull())
                failRow(ReadingList, row, QStringLiteral("エラー！！ 日付が空欄です。"));
            // Lines of the locked past are not added, as they could not be entered.
            const QDate date = row[fRECDATE].toDate();
            if (row.good() && LockDate.isValid() && date.isValid() && date <= LockDate
                && row.entry(fKept) <= 0) {
                failRow(ReadingList, row, QStringLiteral("エラー！！ ロックされた日付のデータは入力できません。"));
                ++LockedCount;
            }
            // Nor changed or deleted.
            if (const QString locked = row.good() ? keptLockProblem(row) : QString(); !locked.isEmpty()) {
                failRow(ReadingList, row, locked);
                ++LockedCount;
            }
            // An empty amount would be saved as 0 yen: the user is shown every such row.
            if (row.good() && row.entry(fKept) != 2 && AmountEmpty(row, false))
                addProblem(ReadingList, row, kEmptyAmountNote);
            // Statements that write withdrawals below zero would make
            // negative expenses; the program's own file carries the book's
            // lines as they were, negative ones included.
            if (row.good() && !OwnFormat && AmountBelowZero(row)) {
                row[fMinus] = true;
                addProblem(ReadingList, row, kMinusAmountNote);
            }
        }
        ImportClt.append(row);
    }
    if (LockedCount > 0)
        ReadingList.append({0, QStringLiteral("ロックされた日付（%1）以前のデータ %2 行は読み込みません。")
                                   .arg(LockDate.toString(QStringLiteral("yyyy/MM/dd")))
                                   .arg(LockedCount)});
}

void TImportRun::CheckDirections()
{
    for (int i = 0; i < ImportClt.size(); ++i) {
        // A deletion writes nothing of its line.
        if (!ImportClt.good(i) || ImportClt.entry(i, fKept) == 2)
            continue;
        TImportRow row = ImportClt.at(i);
        const auto writeBack = qScopeGuard([&] { ImportClt.set(i, row); });
        // A line that names neither side (a book of an earlier version could
        // hold one) is one the book refuses: it is named here, with its line,
        // rather than stopping the whole save.
        if (row.entry(fKARICODE) <= 0 && row.entry(fKASICODE) <= 0) {
            failRow(ReadingList, row, QStringLiteral("エラー！！ 借方費目、貸方費目とも空欄です。"));
            continue;
        }
        // Nor does it take a line between a category and itself, or slip
        // numbers beyond what its pages read.
        if (row.entry(fKARICODE) == row.entry(fKASICODE)) {
            failRow(ReadingList, row, QStringLiteral("エラー！！ 借方費目と貸方費目が同じです。"));
            continue;
        }
        if (const QString problem = numbersProblem(row); !problem.isEmpty()) {
            failRow(ReadingList, row, problem);
            continue;
        }
        const THimokuKind debit = HimokuConvert.KindOf(std::max(0, row.entry(fKARICODE)));
        const THimokuKind credit = HimokuConvert.KindOf(std::max(0, row.entry(fKASICODE)));
        if (debit != THimokuKind::Income && credit != THimokuKind::Expense)
            continue;
        if (IsWrongWay(debit, credit)) {
            failRow(ReadingList, row,
                    QStringLiteral("エラー！！ 支出費目からの出金、もしくは、収入費目への出金はできません。"));
            continue;
        }
        std::swap(row[fKARICODE], row[fKASICODE]);
        if (!row[fKINGAKU].isNull())
            row[fKINGAKU] = QVariant::fromValue(-row[fKINGAKU].value<Currency>());
        addProblem(ReadingList, row, QStringLiteral("貸借を入れ替え、金額の±を反転しました。"));
    }
}

void TImportRun::ValidateRows(IImportProgress *progress)
{
    if (progress)
        progress->Start(QStringLiteral("データ検証中"), int(ImportClt.size()));
    const ProgressFinish finish(progress);
    for (int i = 0; i < ImportClt.size();) {
        // A row refused while reading is listed already; its empty fields
        // would only add messages about what could not be read.
        if (!ImportClt.good(i)) {
            ++i;
            if (progress && progress->Step(i)) {
                ErrorsPresent = true;
                throw ECanceledError();
            }
            continue;
        }
        TImportRow row = ImportClt.at(i);
        if (row[fRECDATE].isNull())
            failRow(ReadingList, row, QStringLiteral("エラー！！ 日付が空欄です。"));
        if (const QString problem = numbersProblem(row); !problem.isEmpty())
            failRow(ReadingList, row, problem);
        if (AmountColumnMode) {
            const int h = row.entry(fHimokuCode), d = row.entry(fKARICODE), c = row.entry(fKASICODE);
            if (SingleCategoryMode) {
                if (h <= 0)
                    failRow(ReadingList, row, QStringLiteral("エラー！！ 費目が空欄です。"));
            } else if (d <= 0 && c <= 0) {
                failRow(ReadingList, row, QStringLiteral("エラー！！ 借方費目、貸方費目とも空欄です。"));
            } else if (d <= 0) {
                failRow(ReadingList, row, QStringLiteral("エラー！！ 借方費目が空欄です。"));
            } else if (c <= 0) {
                failRow(ReadingList, row, QStringLiteral("エラー！！ 貸方費目が空欄です。"));
            } else if (d == c) {
                failRow(ReadingList, row, QStringLiteral("エラー！！ 借方費目と貸方費目が同じです。"));
            }
        }
        ImportClt.set(i, row);
        ++i;
        if (progress && progress->Step(i)) {
            ErrorsPresent = true;
            throw ECanceledError();
        }
    }
}

QStringList TImportRun::FileFields(int importNo) const
{
    ExchangeRecordReader reader(File, Delimiter, QuoteChar, importNo - 1);
    ExchangeRecord record;
    if (importNo < 1 || !reader.next(record))
        return {};
    return SplitLine(record.text, Delimiter, QuoteChar);
}

int TImportRun::ColumnOf(int field) const
{
    const int slot = slotOf(field);
    return slot < 0 ? -1 : ImportColumnMap[size_t(slot)];
}

std::optional<std::pair<TNameKind, QString>> TImportRun::CutNameIn(const TImportRow &row, int field) const
{
    const QVariant &v = row[field];
    if (v.isNull() || !v.isValid())
        return std::nullopt;
    // A new category's name is shown cut already, after its dialog offered
    // the cut one: the names of the items, shops and persons are the file's.
    const TCodeConvert *names = nullptr;
    switch (field) {
    case fHINMEICODE: names = &HinmeiConvert; break;
    case fSHOPCODE: names = &ShopConvert; break;
    case fPERSONCODE: names = &PersonConvert; break;
    default: return std::nullopt;
    }
    const int entry = v.toInt();
    if (entry <= 0 || entry > names->Count() || names->Items.at(entry).wholeName.isEmpty())
        return std::nullopt;
    return std::pair{names->NameKind(), names->Items.at(entry).wholeName};
}

QList<TImportProblem> TImportRun::CutNameProblems(const TImportRows &rows) const
{
    QList<TImportProblem> problems;
    for (int i = 0; i < rows.size(); ++i) {
        if (!rows.good(i))
            continue;
        const TImportRow row = rows.at(i);
        QSet<QString> told;
        for (const int field : {fHINMEICODE, fSHOPCODE, fPERSONCODE}) {
            const auto cut = CutNameIn(row, field);
            if (!cut || told.contains(cut->second))
                continue;
            told << cut->second;
            const TNameRule &rule = NameRule(cut->first);
            const int no = row[fImportNo].toInt();
            problems.append({no, ProblemText(no, QStringLiteral("%1「%2」は %3 文字あります（%1は %4 文字まで）。"
                                                                 "保存すると「%5」として登録します。")
                                                     .arg(rule.word.toString(), cut->second)
                                                     .arg(NameLength(cut->second))
                                                     .arg(rule.length)
                                                     .arg(CutName(cut->first, cut->second)))});
        }
    }
    return problems;
}

QString TImportRun::FileNameBehind(const TImportRow &row, int field) const
{
    if (field != fHimokuCode && field != fKARICODE && field != fKASICODE)
        return QString();
    const QVariant &v = row[field];
    if (v.isNull() || !v.isValid())
        return QString();
    const QString from = HimokuConvert.FromName(v.toInt());
    return from == HimokuConvert.ToName(v.toInt()) ? QString() : from;
}

QString TImportRun::DisplayText(const TImportRow &row, int field, bool converted) const
{
    const QVariant &v = row[field];
    if (field == fSucsses)
        return v.toBool() ? QString() : QStringLiteral("×");
    if (field == fKept) {
        const int kind = v.isNull() ? -1 : v.toInt();
        return kind == 0 ? QStringLiteral("追加") : kind == 1 ? QStringLiteral("変更") : kind == 2 ? QStringLiteral("削除") : QString();
    }
    if (v.isNull() || !v.isValid())
        return QString();
    switch (field) {
    case fRECDATE:
        return v.toDate().toString(QStringLiteral("yyyy/MM/dd"));
    case fKINGAKU:
    case fKariGaku:
    case fKasiGaku:
        return v.value<Currency>().toString(v.value<Currency>().raw() % Currency::Scale ? 4 : 0, true);
    case fRESERVED:
        return v.toBool() ? QStringLiteral("予約") : QString();
    case fKARISIDE:
        return v.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    case fHimokuCode:
    case fKARICODE:
    case fKASICODE:
        // The name the line will be stored under, on both pages: a new
        // category's name cut to the book's length is seen before the save.
        return HimokuConvert.ToName(v.toInt());
    case fZEIATUKAI:
    case fKARIZEIATU:
    case fKASIZEIATU:
        return converted || OwnFormat ? ZeiConvert.ToName(v.toInt()) : ZeiConvert.FromName(v.toInt());
    case fHINMEICODE:
        return HinmeiConvert.FromName(v.toInt());
    case fSHOPCODE:
        return ShopConvert.FromName(v.toInt());
    case fPERSONCODE:
        return PersonConvert.FromName(v.toInt());
    case fRECEIPTNO:
        return ReceiptConvert.FromName(v.toInt());
    case fQUANTITY:
        return FormatExchangeNumber(v.toDouble());
    default:
        return v.toString();
    }
}
