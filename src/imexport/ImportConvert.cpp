// The conversion of read rows into complete journal lines: one amount or debit
// and credit amounts, slips grouped by balance, decomposition through 諸口,
// direction swap and the completion of every line.

#include <algorithm>

#include <QDate>
#include <QScopeGuard>

#include "engine/BookCodes.h"
#include "engine/Book.h"
#include "engine/DateCalc.h"
#include "engine/HimokuCache.h"
#include "engine/Vocabulary.h"
#include "imexport/FormSelectAite.h"
#include "imexport/ImportRun.h"
#include "platform/db/Currency.h"
#include "platform/ui/Dialogs.h"

namespace {

const QString kSwapNote = QStringLiteral("貸借を反転し、金額をマイナスにしました。");
const QString kWrongWay = QStringLiteral("エラー！！　支出費目からの出金、もしくは、収入費目への出金はできません。");
const QString kSameSides = QStringLiteral("エラー！！ 借方費目と貸方費目が同じです。");

// A null cell becomes a zero Currency, so blank amounts add nothing to the totals and compare as
// zero.
Currency amountOf(const QVariant &v)
{
    return v.isNull() ? Currency() : v.value<Currency>();
}

} // namespace

// One read debit/credit row, copied out before its slip is decomposed. A blank side is -1, and
// noCodes marks a row with both sides blank; such a row keeps zero amounts.
struct TImportRun::MotoRecord
{
    int importNo = 0;
    QVariant date;
    int slip = 0;
    QVariant gyoNo;
    int debit = -1;
    int credit = -1;
    bool noCodes = false;
    Currency debitAmount;
    Currency creditAmount;
    QVariant item, shop, person, zei, kariZei, kasiZei;
};

bool TImportRun::ConvertRows(bool askSkip, IImportProgress *progress)
{
    // The skip question comes first, and the counterpart question follows. Refusing either returns
    // false before any state changes.
    if (askSkip && ErrorsPresent) {
        const QString question = QString::number(FailedCount(ImportClt)) + QString::fromUtf16(kSkipRowsQuestion);
        if (MessageDlg(question, MsgDlgType::Confirmation, mbOKCancel) != mrOk)
            return false;
    }
    if (AmountColumnMode && SingleCategoryMode && !askCounterpart())
        return false;
    // Refused or cancelled, the read rows stay as they were shown: with their
    // errors (the skip question comes again) and nothing converted.
    const bool readErrors = ErrorsPresent;
    // Runs on every exit before dismiss, including the ECanceledError that step throws, which then
    // reaches the caller.
    auto keepReadRows = qScopeGuard([&] {
        ErrorsPresent = readErrors;
        InterClt.clear();
        ConversionList.clear();
    });
    ErrorsPresent = false;
    ConversionList.clear();
    // Half the bar for the rows, half for completing the lines they make.
    const int rows = int(ImportClt.size());
    // The first half of the steps, 0 to rows - 1, belongs to the row conversion. CompleteLines
    // carries on from rows.
    if (progress)
        progress->Start(QStringLiteral("データ変換中"), 2 * rows);
    const ProgressFinish finish(progress);
    if (AmountColumnMode)
        ConvertAmountRows(progress);
    else
        ConvertDebitCreditRows(progress);
    // Example: 50 read rows that make 80 lines step from 50 + done × 50 / 80, so the last line
    // steps at 50 + 79 × 50 / 80 = 99.
    CompleteLines(progress, rows);
    // These notes flag good lines without failing them.
    for (int i = 0; i < InterClt.size(); ++i) {
        if (InterClt.good(i) && AmountEmpty(InterClt, i, true))
            addProblem(ConversionList, InterClt.at(i), kEmptyAmountNote);
        if (InterClt.good(i) && InterClt.value(i, fMinus).toBool())
            addProblem(ConversionList, InterClt.at(i), kMinusAmountNote);
    }
    keepReadRows.dismiss();
    return true;
}

bool TImportRun::askCounterpart()
{
    // Works on a copy, so AiteName changes only when the user confirms.
    QString name = AiteName;
    if (!TFormSelectAite::Ask(HimokuConvert, name))
        return false;
    AiteName = name;
    return true;
}

void TImportRun::step(IImportProgress *progress, int i)
{
    // A true result from Step means the user cancelled.
    if (progress && progress->Step(i))
        throw ECanceledError();
}

void TImportRun::ConvertAmountRows(IImportProgress *progress)
{
    // The counterpart account is looked up quietly: a name the book lacks
    // becomes a new account without a question. With two category columns
    // there is no counterpart, and a name carried in from a matching file
    // would only add an account nobody asked for.
    AiteIndex = 0;
    if (SingleCategoryMode) {
        const bool silent = HimokuConvert.Silent;
        HimokuConvert.Silent = true;
        // Restores the flag even if FindOrAsk throws.
        const auto loud = qScopeGuard([&] { HimokuConvert.Silent = silent; });
        AiteIndex = HimokuConvert.FindOrAsk(AiteName, 1u << 3 | 1u << 4 | 1u << 5 | 1u << 6 | 1u << 7);
    }
    InterClt.clear();
    InterClt.reserve(ImportClt.size());
    // Rows that failed on reading never reach InterClt, so it can hold fewer rows than ImportClt.
    for (int i = 0; i < ImportClt.size(); ++i) {
        step(progress, i);
        if (ImportClt.good(i))
            convertAmountRow(ImportClt.at(i));
    }
}

void TImportRun::convertAmountRow(const TImportRow &source)
{
    // Works on a copy marked failed until the end. fail appends that failed copy as well, so a
    // failed conversion still shows as a line.
    TImportRow line = source;
    line[fSucsses] = false;
    auto fail = [&](const QString &message) {
        failRow(ConversionList, line, message);
        InterClt.append(line);
    };
    if (!SingleCategoryMode) {
        // A code of zero or below is a blank cell.
        const int d = line.entry(fKARICODE), c = line.entry(fKASICODE);
        if (d <= 0 && c <= 0)
            return fail(QStringLiteral("エラー！！ 借方費目、貸方費目とも空欄です。"));
        if (d <= 0)
            return fail(QStringLiteral("エラー！！ 借方費目が空欄です。"));
        if (c <= 0)
            return fail(QStringLiteral("エラー！！ 貸方費目が空欄です。"));
        if (d == c)
            return fail(kSameSides);
    } else {
        const int h = line.entry(fHimokuCode);
        if (h <= 0)
            return fail(QStringLiteral("エラー！！ 費目が空欄です。"));
        const THimokuKind kind = HimokuConvert.KindOf(h);
        // An income category, or an account whose side is not 1, is credited with the counterpart
        // debited; anything else is debited against the counterpart. Example: expense 105 with
        // counterpart 100 gives debit 105 and credit 100.
        const bool income =
            kind == THimokuKind::Income || (kind == THimokuKind::Account && HimokuConvert.SideOf(h) != 1);
        line[fKARICODE] = income ? AiteIndex : h;
        line[fKASICODE] = income ? h : AiteIndex;
        // The counterpart can be the very category the row names.
        if (line.entry(fKARICODE) == line.entry(fKASICODE))
            return fail(kSameSides);
    }
    const THimokuKind dk = HimokuConvert.KindOf(line.entry(fKARICODE));
    const THimokuKind ck = HimokuConvert.KindOf(line.entry(fKASICODE));
    // The wrong-way check comes first, so only an allowed pair can be turned round.
    if (IsWrongWay(dk, ck))
        return fail(kWrongWay);
    if (IsTurnedRound(dk, ck)) {
        std::swap(line[fKARICODE], line[fKASICODE]);
        // The side taxes go with their sides.
        std::swap(line[fKARIZEIATU], line[fKASIZEIATU]);
        if (!line[fKINGAKU].isNull())
            line[fKINGAKU] = QVariant::fromValue(-amountOf(line[fKINGAKU]));
        // Turned round, a negative amount is the movement the other way: no longer below zero.
        line[fMinus] = QVariant();
        addProblem(ConversionList, line, kSwapNote);
    }
    line[fSucsses] = true;
    InterClt.append(line);
}

void TImportRun::ConvertDebitCreditRows(IImportProgress *progress)
{
    // The decomposition and the balance check below both use this index; zero or below turns the
    // check off.
    SyokutiIndex = HimokuConvert.SyokutiIndex();
    InterClt.clear();
    int lineCounter = 0;
    QList<MotoRecord> group;
    Currency debitTotal, creditTotal;
    // An unbalanced slip is reported once, under its first row's import number. Its lines are
    // still made, but marked failed.
    auto endGroup = [&] {
        const bool unbalanced = debitTotal != creditTotal;
        if (unbalanced) {
            ErrorsPresent = true;
            const int slip = group.first().slip;
            ConversionList.append(
                {group.first().importNo,
                 QStringLiteral(" 伝票番号 ＝ %1　エラー！！　貸借が一致しない伝票があります。").arg(slip)});
        }
        decomposeSlip(group, unbalanced, lineCounter);
        group.clear();
        debitTotal = Currency();
        creditTotal = Currency();
    };
    int i = 0;
    for (const auto &row : ImportClt) {
        step(progress, i++);
        if (!row.good())
            continue;
        MotoRecord r;
        r.importNo = row[fImportNo].toInt();
        r.date = row[fRECDATE];
        // A negative or blank slip number counts as 0.
        r.slip = std::max(0, row.entry(fRECEIPTNO));
        r.gyoNo = row[fGYONO];
        r.debit = row.entry(fKARICODE);
        r.credit = row.entry(fKASICODE);
        r.noCodes = r.debit == -1 && r.credit == -1;
        if (!r.noCodes) {
            r.debitAmount = amountOf(row[fKariGaku]);
            r.creditAmount = amountOf(row[fKasiGaku]);
        }
        r.item = row[fHINMEICODE];
        r.shop = row[fSHOPCODE];
        r.person = row[fPERSONCODE];
        r.zei = row[fZEIATUKAI];
        r.kariZei = row[fKARIZEIATU];
        r.kasiZei = row[fKASIZEIATU];
        // A group also ends whenever its totals balance, so one slip number can hold several
        // groups. Example: rows of slip 7 with debit 1000, then credit 1000, then debit 500: the
        // third row starts a new group. A first row of zero amounts closes its group at once.
        if (!group.isEmpty() && (r.slip != group.last().slip || debitTotal == creditTotal))
            endGroup();
        group.append(r);
        debitTotal += r.debitAmount;
        creditTotal += r.creditAmount;
    }
    if (!group.isEmpty())
        endGroup();
    Currency syoDebit, syoCredit;
    // The sums use the read rows that name the index directly, not the decomposed lines.
    for (int i = 0; i < ImportClt.size(); ++i) {
        if (!ImportClt.good(i) || SyokutiIndex <= 0)
            continue;
        if (ImportClt.entry(i, fKARICODE) == SyokutiIndex)
            syoDebit += amountOf(ImportClt.value(i, fKariGaku));
        if (ImportClt.entry(i, fKASICODE) == SyokutiIndex)
            syoCredit += amountOf(ImportClt.value(i, fKasiGaku));
    }
    if (syoDebit != syoCredit) {
        ErrorsPresent = true;
        ConversionList.append({0, QStringLiteral("エラー！！ 分解されたデータで諸口の貸借が一致しません。")});
    }
}

void TImportRun::decomposeSlip(const QList<MotoRecord> &group, bool unbalanced, int &lineCounter)
{
    // Counts the rows with a debit and the rows with a credit, and remembers the last code of
    // each.
    int debits = 0, credits = 0, lastD = -1, lastC = -1;
    for (const auto &r : group) {
        if (r.debit > 0) {
            ++debits;
            lastD = r.debit;
        }
        if (r.credit > 0) {
            ++credits;
            lastC = r.credit;
        }
    }
    // A zero amount becomes null, so the line is later noted as having an empty amount.
    auto amount = [](Currency c) { return c.isZero() ? QVariant() : QVariant::fromValue(c); };
    // One debit and one credit give a single line from the first row, with its debit amount.
    if (debits == 1 && credits == 1 && lastD != lastC) {
        const MotoRecord &first = group.first();
        if (!first.noCodes)
            postDecomposedLine(first, first.debit, first.credit, amount(first.debitAmount), unbalanced, QString(),
                               lineCounter);
    } else if (debits == 1 && lastD != lastC) {
        for (const auto &r : group)
            if (!r.noCodes)
                postDecomposedLine(r, lastD, r.credit, amount(r.creditAmount), unbalanced, QString(), lineCounter);
    } else if (credits == 1 && lastD != lastC) {
        for (const auto &r : group)
            if (!r.noCodes)
                postDecomposedLine(r, r.debit, lastC, amount(r.debitAmount), unbalanced, QString(), lineCounter);
    } else {
        const QString note = QStringLiteral("諸口に分解しました。");
        for (const auto &r : group)
            if (!r.noCodes && r.debit > 0)
                postDecomposedLine(r, r.debit, SyokutiIndex, amount(r.debitAmount), unbalanced, note, lineCounter);
        for (const auto &r : group)
            if (!r.noCodes && r.credit > 0)
                postDecomposedLine(r, SyokutiIndex, r.credit, amount(r.creditAmount), unbalanced, note,
                                   lineCounter);
    }
}

void TImportRun::postDecomposedLine(const MotoRecord &r, int debit, int credit, const QVariant &amount,
                                    bool unbalanced, const QString &note, int &lineCounter)
{
    TImportRow line;
    // Lines are numbered 1 onward across all slips, so these import numbers are not the read row
    // numbers.
    line[fImportNo] = ++lineCounter;
    line[fRECEIPTNO] = r.slip;
    line[fRECDATE] = r.date;
    line[fGYONO] = r.gyoNo;
    line[fHINMEICODE] = r.item;
    line[fSHOPCODE] = r.shop;
    line[fPERSONCODE] = r.person;
    line[fZEIATUKAI] = r.zei;
    line[fKINGAKU] = amount;
    // A negative amount is flagged here. The swap below clears the flag again, because it negates
    // the amount.
    if (amountOf(amount) < Currency())
        line[fMinus] = true;
    line[fSucsses] = !unbalanced;
    if (!note.isEmpty())
        addProblem(ConversionList, line, note);
    // A blank side stays null, so the line is listed as blank below.
    const THimokuKind dk = debit > 0 ? HimokuConvert.KindOf(debit) : THimokuKind::None;
    const THimokuKind ck = credit > 0 ? HimokuConvert.KindOf(credit) : THimokuKind::None;
    if (IsTurnedRound(dk, ck)) {
        line[fKARICODE] = credit > 0 ? QVariant(credit) : QVariant();
        line[fKASICODE] = debit > 0 ? QVariant(debit) : QVariant();
        line[fKARIZEIATU] = r.kasiZei;
        line[fKASIZEIATU] = r.kariZei;
        if (!line[fKINGAKU].isNull())
            line[fKINGAKU] = QVariant::fromValue(-amountOf(line[fKINGAKU]));
        line[fMinus] = QVariant();
        addProblem(ConversionList, line, kSwapNote);
    } else {
        line[fKARICODE] = debit > 0 ? QVariant(debit) : QVariant();
        line[fKASICODE] = credit > 0 ? QVariant(credit) : QVariant();
        line[fKARIZEIATU] = r.kariZei;
        line[fKASIZEIATU] = r.kasiZei;
    }
    // Only one failure is recorded per line, in this order: wrong way, same sides, blank side.
    if (IsWrongWay(dk, ck))
        failRow(ConversionList, line, kWrongWay);
    else if (debit == credit)
        failRow(ConversionList, line, kSameSides);
    else if (debit <= 0 || credit <= 0)
        // A row whose other side is blank cannot become a journal line.
        failRow(ConversionList, line,
                debit <= 0 ? QStringLiteral("エラー！！ 借方費目が空欄です。")
                           : QStringLiteral("エラー！！ 貸方費目が空欄です。"));
    InterClt.append(line);
}

void TImportRun::setLineTax(TImportRow &line)
{
    // Precedence: a read tax column, then the read side taxes, then a keyword in the item name,
    // then the category's own tax.
    if (SlotAssigned(12))
        return; // ZEIATUKAI as read
    const int debit = line.entry(fKARICODE);
    const bool debitExpense = debit > 0 && HimokuConvert.KindOf(debit) == THimokuKind::Expense;
    if (SlotAssigned(13) || SlotAssigned(14)) {
        // Only a debit expense takes its side tax; every other line gets treatment 0.
        line[fZEIATUKAI] = debitExpense ? line[fKARIZEIATU] : QVariant(ZeiConvert.IndexOfTreatment(0));
        return;
    }
    const QString item = HinmeiConvert.ToName(std::max(0, line.entry(fHINMEICODE)));
    // A keyword matches anywhere in the item name, and empty keywords are ignored.
    for (const QString &word : ZeiKeyWords)
        if (!word.isEmpty() && item.contains(word)) {
            line[fZEIATUKAI] = ZeiConvert.IndexOfTreatment(0);
            return;
        }
    line[fZEIATUKAI] = ZeiConvert.IndexOfTreatment(debitExpense ? HimokuConvert.ZeiOf(debit) : 0);
}

void TImportRun::CompleteLines(IImportProgress *progress, int stepFrom)
{
    const bool slips = SlotAssigned(1);
    const bool lineNumbers = SlotAssigned(3);
    // -2 matches no slip, since slip numbers are 0 or more, so the first line always starts a run.
    int runSlip = -2;
    int runCount = 0;
    int runLookup = 0;
    // At least 1, so an empty InterClt cannot divide by zero.
    const qint64 lines = std::max<qint64>(1, InterClt.size());
    const qint64 span = std::max(1, stepFrom);
    qint64 done = 0;
    for (int i = 0; i < InterClt.size(); ++i) {
        step(progress, stepFrom + int(done++ * span / lines));
        TImportRow line = InterClt.at(i);
        // The edited copy goes back into InterClt on every exit from the iteration.
        const auto writeBack = qScopeGuard([&] { InterClt.set(i, line); });
        // Failed lines are completed as well.
        line[fRECKIND] = 1;
        line[fSTYLE] = numberOf(TInputMode::Table);
        line[fRESERVED] = false;
        if (line[fQUANTITY].isNull())
            line[fQUANTITY] = 1.0;
        const int debit = line.entry(fKARICODE), credit = line.entry(fKASICODE);
        const THimokuKind dk = debit > 0 ? HimokuConvert.KindOf(debit) : THimokuKind::None;
        const THimokuKind ck = credit > 0 ? HimokuConvert.KindOf(credit) : THimokuKind::None;
        if (!slips) {
            if (!lineNumbers)
                line[fGYONO] = 1;
            // The page the line would have been typed on, by the kinds of its sides.
            const TFrameKind origin =
                dk == THimokuKind::Expense && ck == THimokuKind::Account ? TFrameKind::Expense
                : ck == THimokuKind::Income && (dk == THimokuKind::Expense || dk == THimokuKind::Account)
                    ? TFrameKind::Income
                    : TFrameKind::Transfer;
            line[fORIGIN] = numberOf(origin);
        } else {
            const int slip = std::max(0, line.entry(fRECEIPTNO));
            // A run is a stretch of consecutive lines with one slip number. The same number met
            // again later starts a new run, and its count restarts at 1.
            if (slip != runSlip) {
                runSlip = slip;
                runCount = 0;
                runLookup = 0;
                const QDate date = line[fRECDATE].toDate();
                // A line with an invalid date leaves the run's lookup number at 0.
                if (date.isValid()) {
                    int nendo = 0, month = 0, closingDay = 0, simeShift = 0, days = 0;
                    QDate start, end;
                    FindHimokuSimeMonth(*m_book.caches, m_db, 3, m_book.values->CurSimeTuki,
                                        m_book.values->CurShiftNendo, date, nendo, month, closingDay, simeShift,
                                        days, start, end);
                    if (nendo > 0 && month > 0)
                        runLookup = EncodeMonthCode(uint16_t(nendo), uint16_t(month));
                    else // no closing settings cached: the calendar month
                        runLookup = EncodeMonthCode(uint16_t(date.year()), uint16_t(date.month()));
                }
            }
            ++runCount;
            if (!lineNumbers)
                line[fGYONO] = runCount;
            // Every line of a run shares the month code of the run's first line.
            line[fLOOKUPNO] = runLookup;
            line[fSTYLE] = numberOf(TInputMode::Free);
            line[fORIGIN] = numberOf(TFrameKind::Transfer);
        }
        setLineTax(line);
    }
}
