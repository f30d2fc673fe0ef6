// Saving an import: the masters it needs, slip and data numbers and the lines,
// all in one transaction, after the question to skip failed rows.

#include <algorithm>
#include <cmath>
#include <optional>

#include <QDate>

#include "engine/Book.h"
#include "engine/BookData.h"
#include "engine/HimokuCache.h"
#include "engine/MasterTotals.h"
#include "engine/RecordNumbers.h"
#include "imexport/ImportRun.h"
#include "platform/db/Currency.h"
#include "platform/db/Database.h"
#include "platform/db/Table.h"
#include "platform/ui/Dialogs.h"

namespace {

constexpr int kMaxSlipLines = 250;

QVariant numberOrZero(const QVariant &v)
{
    return v.isNull() ? QVariant(0) : v;
}

// Asks about rows the user may write as they are (はい) or leave out (いいえ),
// when there are any: whether they are left out, nothing for キャンセル.
std::optional<bool> askLeaveOut(int count, const QString &question)
{
    if (count == 0)
        return false;
    const int answer = MessageDlg(question.arg(count) + QStringLiteral("\r（いいえ：これらの行は保存しません）"),
                                  MsgDlgType::Confirmation, mbYesNoCancel);
    if (answer == mrCancel)
        return std::nullopt;
    return answer == mrNo;
}

// The book's tables that show what an import writes read it again.
void refreshModuleTables(TBookData *data)
{
    if (!data)
        return;
    for (Table *t : {data->MasterTbl, data->HimokuTbl, data->HimokuTbl2, data->HinmeiMstTbl, data->HinmeiMstTbl2,
                     data->ShopMstTbl, data->ShopMstTbl2, data->PersonTbl, data->PersonTbl2})
        if (t && t->isActive())
            t->refresh();
    data->DataChanged = true;
}

} // namespace

int TImportRun::savedCode(const TCodeConvert &convert, const QMap<int, int> &made, int index)
{
    if (index <= 0)
        return 0;
    const int code = made.value(index, convert.Items.at(index).code);
    return code < 0 ? 0 : code;
}

int TImportRun::SaveRows(IImportProgress *progress)
{
    const TImportRows &rows = ShownRows();
    const int failed = FailedCount(rows);
    // The question comes before anything is written, so that Cancel leaves the
    // book exactly as it was: no master rows, no slip or data numbers taken.
    if (ErrorsPresent || failed > 0) {
        const QString question = QString::number(failed) + QString::fromUtf16(kSkipRowsQuestion);
        if (MessageDlg(question, MsgDlgType::Confirmation, mbOKCancel) != mrOk)
            return -1;
    }
    // Rows without an amount are the user's to decide: lines of 0 yen, or
    // left out (the deposits of a statement whose withdrawals were taken as
    // the amount are read in a second import with the other column).
    const bool converted = !OwnFormat;
    const std::optional<bool> skipEmptyAmounts =
        askLeaveOut(EmptyAmountCount(rows, converted),
                    QStringLiteral("金額が空欄の行が %1 行あります。\r0 円の行として保存しますか？"));
    if (!skipEmptyAmounts)
        return -1;
    // So are amounts the file wrote below zero: a statement that writes its
    // withdrawals so would otherwise fill the book with negative expenses.
    const std::optional<bool> skipMinus =
        askLeaveOut(MinusCount(rows),
                    QStringLiteral("金額がマイナスの行が %1 行あります。\rマイナスの金額のまま保存しますか？"));
    if (!skipMinus)
        return -1;
    auto written = [&](int i) {
        return rows.good(i) && !(*skipEmptyAmounts && AmountEmpty(rows, i, converted)) &&
               !(*skipMinus && rows.value(i, fMinus).toBool());
    };
    // A file of kept lines changes and deletes lines of the book too: what
    // each does is settled before anything is written, the user asked
    // about the lines that no longer hold what they held.
    KeptDone = {};
    KeptLeft = 0;
    QHash<int, KeptStep> keptSteps;
    if (KeptLines) {
        const std::optional<QHash<int, KeptStep>> planned = planKeptEdits(rows, written);
        if (!planned)
            return -1;
        keptSteps = *planned;
    }
    // A change made a new line (its line is not in the book) is added.
    const auto added = [&](int i) {
        return written(i) && (rows.entry(i, fKept) <= 0 || keptSteps.value(i, KeptStep::Leave) == KeptStep::AddAsNew);
    };
    const auto changes = [&](int i) {
        return written(i) && rows.entry(i, fKept) == 1 && keptSteps.value(i, KeptStep::Leave) == KeptStep::Apply;
    };
    QSet<int> himoku, items, shops, persons, slips;
    int goodCount = 0;
    for (int i = 0; i < rows.size(); ++i) {
        if (!added(i) && !changes(i))
            continue;
        if (added(i))
            ++goodCount;
        himoku << rows.entry(i, fKARICODE) << rows.entry(i, fKASICODE);
        items << rows.entry(i, fHINMEICODE);
        shops << rows.entry(i, fSHOPCODE);
        persons << rows.entry(i, fPERSONCODE);
        // A line changed keeps its slip.
        if (added(i))
            slips << rows.entry(i, fRECEIPTNO);
    }
    QMap<int, int> himokuCodes, itemCodes, shopCodes, personCodes, slipCodes;
    bool split = false;
    {
        Transaction tr(m_db, Database::TransactionMode::Immediate);
        himokuCodes = HimokuConvert.CreateMissing(m_db, himoku);
        itemCodes = HinmeiConvert.CreateMissing(m_db, items);
        shopCodes = ShopConvert.CreateMissing(m_db, shops);
        personCodes = PersonConvert.CreateMissing(m_db, persons);
        if (OwnFormat)
            slipCodes = ReceiptConvert.CreateMissing(m_db, slips);
        // The lines' numbers are taken as one run, all within what the book
        // can number or none (the save then says so and writes nothing).
        qint64 nextDataNo = 0;
        if (goodCount > 0)
            nextDataNo = RecordNumbers::GetNewDataNos(m_db, QStringLiteral("Master.DB"), goodCount);
        // The lines are added to the book's kept totals in one go at the end
        // rather than one by one as they are written.
        TMasterTotalsAppend keptTotals(m_db, m_book.keptTrust, nextDataNo, nextDataNo + goodCount - 1);
        Statement ins(m_db, QStringLiteral(
                                "INSERT INTO Master (DATANO, GYONO, RECDATE, KINGAKU, QUANTITY, SHOPCODE, HINMEICODE, "
                                "PERSONCODE, KARISIDE, KARICODE, KASICODE, RESERVED, LOOKUPNO, RECEIPTNO, RECKIND, "
                                "STYLE, ORIGIN, ZEIATUKAI) VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)"));
        int previousSource = -1;
        int slipNo = 0;
        int slipCount = 0;
        if (progress)
            progress->Start(QStringLiteral("データ保存中"), rows.size());
        const ProgressFinish finish(progress);
        for (int i = 0; i < rows.size(); ++i) {
            // A cancel ends the transaction unfinished: it is rolled back and
            // the book holds none of the lines, masters or numbers.
            step(progress, i);
            if (!added(i))
                continue;
            // Field by field: a whole row as variants cost a tenth of the save's time.
            int receipt = 0;
            const int source = std::max(0, rows.entry(i, fRECEIPTNO));
            if (OwnFormat) {
                receipt = savedCode(ReceiptConvert, slipCodes, source);
            } else if (source > 0) {
                if (source == previousSource && slipCount < kMaxSlipLines) {
                    ++slipCount;
                } else {
                    if (source == previousSource)
                        split = true;
                    slipNo = RecordNumbers::GetNewDataNo(m_db, QStringLiteral("receiptno"));
                    slipCount = 1;
                }
                receipt = slipNo;
            }
            previousSource = OwnFormat ? -1 : source;
            if (source == 0)
                previousSource = -1;
            const QDate date = rows.value(i, fRECDATE).toDate();
            const int reckind = OwnFormat ? rows.value(i, fRECKIND).toInt() % 100 + 100 : 201;
            ins.reset();
            ins.bind(1, nextDataNo++);
            ins.bind(2, numberOrZero(rows.value(i, fGYONO)));
            ins.bind(3, date.isValid() ? QVariant(date.toString(Qt::ISODate)) : QVariant());
            const QVariant amount = rows.value(i, fKINGAKU);
            ins.bind(4, amount.isNull() ? 0.0 : amount.value<Currency>().toDouble());
            // An empty quantity stays empty, so that the own format carries a
            // line over unchanged.
            ins.bind(5, rows.value(i, fQUANTITY));
            ins.bind(6, savedCode(ShopConvert, shopCodes, rows.entry(i, fSHOPCODE)));
            ins.bind(7, savedCode(HinmeiConvert, itemCodes, rows.entry(i, fHINMEICODE)));
            ins.bind(8, savedCode(PersonConvert, personCodes, rows.entry(i, fPERSONCODE)));
            const QVariant kariSide = rows.value(i, fKARISIDE);
            ins.bind(9, kariSide.isNull() ? QVariant() : QVariant(kariSide.toBool() ? 1 : 0));
            ins.bind(10, savedCode(HimokuConvert, himokuCodes, rows.entry(i, fKARICODE)));
            ins.bind(11, savedCode(HimokuConvert, himokuCodes, rows.entry(i, fKASICODE)));
            ins.bind(12, rows.value(i, fRESERVED).toBool() ? 1 : 0);
            ins.bind(13, numberOrZero(rows.value(i, fLOOKUPNO)));
            ins.bind(14, receipt);
            ins.bind(15, reckind);
            ins.bind(16, numberOrZero(rows.value(i, fSTYLE)));
            ins.bind(17, numberOrZero(rows.value(i, fORIGIN)));
            ins.bind(18, ZeiConvert.ZeiOf(std::max(0, rows.entry(i, fZEIATUKAI))));
            ins.exec();
        }
        keptTotals.finish();
        if (KeptLines)
            applyKeptEdits(rows, keptSteps, TSavedCodes{himokuCodes, itemCodes, shopCodes, personCodes});
        tr.commit();
    }
    // Only now, with the lines in the book, do the entries take their codes.
    HimokuConvert.ApplyCodes(himokuCodes);
    HinmeiConvert.ApplyCodes(itemCodes);
    ShopConvert.ApplyCodes(shopCodes);
    PersonConvert.ApplyCodes(personCodes);
    ReceiptConvert.ApplyCodes(slipCodes);
    SlipSplit = split;
    // Rows of the file that are not in the book now: those refused while
    // reading (of delimited text; the own format shows them among its rows)
    // and those of the rows shown that were not written.
    NotWritten = rows.size() - goodCount + (OwnFormat ? 0 : FailedCount(ImportClt));
    if (KeptLines) {
        KeptDone.added = goodCount;
        for (auto step = keptSteps.cbegin(); step != keptSteps.cend(); ++step)
            KeptLeft += step.value() == KeptStep::Leave ? 1 : 0;
        NotWritten -= KeptDone.changed + KeptDone.deleted + KeptLeft;
    }
    LoadHimokuCaches(*m_book.caches, m_db, m_book.values->TokubetuShowFlag);
    refreshModuleTables(m_book.data);
    return goodCount;
}
