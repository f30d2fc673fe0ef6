/*
 * Runs the account page. Its monthly table has one row per account, with each day's money in as
 * the cell value and money out as the cell's stack value. The table is built from the saved book
 * and then adjusted for the detail's unsaved lines. FillTableAmounts reads the period and the net
 * amounts before it, RefillTableFromMeisai adds only the change the loaded lines make, and
 * CalcTableTotals derives the fixed columns and rows: month sums, net change, month-end balances
 * and net assets. In the slip modes, CalcSlipTotals fills each slip's money in and out from the
 * stored lines, and the voucher mode opens a purchase dialog for a new slip.
 */
#include "journal/FrameKouza.h"

#include <QBoxLayout>
#include <QLabel>

#include "controls/CurrencyGrid.h"
#include "controls/CurrencyGridModel.h"
#include "controls/FrameBtn.h"
#include "engine/BookData.h"
#include "engine/Book.h"
#include "engine/DatModEvents.h"
#include "engine/HimokuCache.h"
#include "engine/MeisaiClientDataSet.h"
#include "engine/MyMemIniFile.h"
#include "engine/Utils.h"
#include "engine/Vocabulary.h"
#include "journal/DeruLineActions.h"
#include "journal/DeruDetailTotals.h"
#include "journal/DeruHyou.h"
#include "journal/DeruTopBar.h"
#include "journal/FormPrePayed.h"
#include "journal/MeisaiGrid.h"
#include "journal/ReceiptList.h"
#include "journal/SlipPanel.h"
#include "platform/db/Database.h"
#include "platform/db/Field.h"
#include "platform/db/LocalSql.h"

namespace {

// The Julian day number makes the date part of CellKey a plain integer that fromJulianDay converts
// back exactly.
qint64 dayKey(const QDate &d)
{
    return d.toJulianDay();
}

} // namespace

TFrameKouza::TFrameKouza(const TPageContext &context, QWidget *parent)
    : TFrameDeru(context, parent)
{
    setObjectName(QStringLiteral("FrameKouza"));
    FrameKind = TFrameKind::Transfer;
    PeriodCode = 3;
    // The transfer colours: green headers and even rows, white odd rows.
    const TPagePalette &colours = pageContext().look.palette;
    if (colours.transferHeader.isValid())
        Hyou->model()->setFixedColor(colours.transferHeader);
    if (colours.transferEvenRow.isValid())
        Hyou->model()->setRowEvenColor(colours.transferEvenRow);
    // Odd rows are white whatever the palette holds; setStack(true) gives each cell a second
    // value, which this page uses for money out.
    Hyou->model()->setRowOddColor(Qt::white);
    Hyou->model()->setStack(true);

    // The detail totals show the money in and out under the account's words.
    BbLbKari = new QLabel(QStringLiteral("入金額"), PnlMeisai);
    BbLbKari->setObjectName(QStringLiteral("BbLbKari"));
    BbLbKasi = new QLabel(QStringLiteral("出金額"), PnlMeisai);
    BbLbKasi->setObjectName(QStringLiteral("BbLbKasi"));
    Totals->BbLbKasigou->setObjectName(QStringLiteral("BbLbKasigou"));
    // The out figure copies the in figure's width, alignment and frame, so the two read as a pair.
    Totals->BbLbKasigou->setMinimumWidth(Totals->BbLbKarigou->minimumWidth());
    Totals->BbLbKasigou->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    Totals->BbLbKasigou->setFrameShape(QFrame::Panel);
    Totals->BbLbKasigou->setFrameShadow(QFrame::Sunken);
    // Finds the box layout holding BbLbKarigou and puts each caption label just before its figure;
    // BbLbKasigou's index is read after the first insert, so it is current. If no layout holds the
    // figure, the captions stay unplaced.
    for (QBoxLayout *box : PnlMeisai->findChildren<QBoxLayout *>()) {
        const int at = box->indexOf(Totals->BbLbKarigou);
        if (at < 0)
            continue;
        box->insertWidget(at, BbLbKari);
        box->insertWidget(box->indexOf(Totals->BbLbKasigou), BbLbKasi);
        break;
    }
    // The combined detail total gives way to the separate in and out figures.
    Totals->LbMeisaiGoukei->hide();
    Totals->BbLbKasigou->show();

    // The new slip of the voucher mode is a purchase, entered in its own dialog.
    connect(Slips->SlipPanel, &TSlipPanel::newSlipStarted, this, [this] {
        if (InputMode == TInputMode::Voucher)
            OpenVoucherPurchase();
    });
    connect(Slips->ReceiptList, &TReceiptList::slipListLoaded, this, [this] {
        // Slip totals are recalculated on every list load, but only in Bill and Voucher modes.
        if (InputMode == TInputMode::Bill || InputMode == TInputMode::Voucher)
            CalcSlipTotals();
    });
}

TFrameKouza::~TFrameKouza() = default;

void TFrameKouza::SetHelpContexts()
{
    TFrameDeru::SetHelpContexts();
    for (QWidget *w : {static_cast<QWidget *>(this), static_cast<QWidget *>(TopBar->FrBtnNormal),
                       static_cast<QWidget *>(TopBar->FrBtnCredit), static_cast<QWidget *>(TopBar->FrBtnFree)})
        w->setProperty("helpContext", 10078);
    Hyou->setProperty("helpContext", 10080);
    MyDbGridMeisai->setProperty("helpContext", 10081);
    TopBar->FrBtnPrePayed->setProperty("helpContext", 10083);
    Navigator->Calender->setProperty("helpContext", 10129);
}

void TFrameKouza::SetShowKouzaOnly(bool on)
{
    // Written to the book's ini under the page's book section, or under Kouza when that section is
    // empty; with no ini, the choice is kept only in memory.
    if (TMyMemIniFile *ini = BookIniOf(pageContext().book))
        ini->WriteBoolAndUpdate(Settings.bookSection().isEmpty() ? QStringLiteral("Kouza") : Settings.bookSection(),
                                QStringLiteral("ShowKouzaOnly"), on);
    ShowKouzaOnly = on;
    // A detached page records the flag and leaves its table as it is.
    if (!attached())
        return;
    SetTableFixedCounts();
    // The lines counted change with the layout: the cell is read anew.
    LoadCell(CurCode, -1, true, CurDate);
}

void TFrameKouza::SetTableFixedCounts()
{
    // Accounts only gives one fixed row, the header. Otherwise there are three: the header, the
    // daily net (row 1) and the daily in/out totals (row 2) that CalcTableTotals writes. The three
    // fixed columns hold the name and month-end balance, the month's change and the month's sums.
    const int rows = ShowKouzaOnly ? 1 : 3;
    Hyou->setFixedRows(rows);
    Hyou->setFixedCols(3);
    Hyou->model()->setNoSelectRows(rows);
    Hyou->model()->setNoSelectCols(3);
}

bool TFrameKouza::rowIsAsset(int row) const
{
    const int i = row - Hyou->fixedRows();
    // Karigata marks asset rows; fixed rows and indexes past the list count as not assets.
    return i >= 0 && i < CategoryList.size() && CategoryList[i].Karigata;
}

bool TFrameKouza::countsLine(int kari, int kasi) const
{
    // With the full layout every line counts. With accounts only, a line counts only when both of
    // its sides are table rows or SundryCode.
    if (!ShowKouzaOnly)
        return true;
    auto ok = [this](int code) { return code == SundryCode || MonthTable->rowOfCode(code) >= 0; };
    return ok(kari) && ok(kasi);
}

void TFrameKouza::FillTableRows()
{
    const int first = Hyou->fixedRows();
    for (int i = 0; i < CategoryList.size(); ++i) {
        const THimokuData &h = CategoryList[i];
        // Asset rows get a "+) " prefix and debt rows "-) ", and each row keeps its code as the
        // cell object.
        Hyou->setCells(0, first + i, (h.Karigata ? QStringLiteral("+) ") : QStringLiteral("-) ")) + h.Name);
        Hyou->setObjects(0, first + i, h.Code);
        Hyou->setCellAlignment(0, first + i, CellAlignment::taLeftJustify);
    }
}

void TFrameKouza::FillTableAmounts()
{
    // The table now stands for the book as saved: the detail's lines are counted anew.
    m_countedValid = false;
    // Net amounts before the month start from zero. Because m_countedValid was cleared, the next
    // RefillTableFromMeisai takes its lines as a new baseline instead of applying them, since
    // saved lines are already in these sums.
    for (Currency &c : MonthTable->RowAmounts)
        c = Currency();
    const TBook &book = pageContext().book;
    if (!book.isOpen() || !Navigator->PeriodStart.isValid())
        return;
    Database &db = book.db();
    // Reserved lines are excluded through BookedLinesCondition unless the book counts them.
    const QString booked =
        book.values->IncludeReservedFlag ? QString() : QStringLiteral(" AND ") + BookedLinesCondition();
    const int first = MonthTable->firstDataCol();
    {
        Statement st(db, LocalSql::translate(
                             QStringLiteral("SELECT RECDATE, KARICODE, KASICODE, SUM(KINGAKU) FROM \"Master.DB\" "
                                            "WHERE (RECDATE BETWEEN :StartDate AND :EndDate)%1 "
                                            "GROUP BY RECDATE, KARICODE, KASICODE")
                                 .arg(booked)));
        st.bind(QStringLiteral(":StartDate"), Navigator->PeriodStart);
        st.bind(QStringLiteral(":EndDate"), Navigator->PeriodEnd);
        // For each day and account pair, the debit account's cell gets the amount as money in and
        // the credit account's cell gets it as money out. The column is the day offset: with first
        // data column 3, a line four days after PeriodStart lands in column 7.
        while (st.next()) {
            const QDate d = QDate::fromString(st.textValue(0), Qt::ISODate);
            const int kari = int(st.intValue(1));
            const int kasi = int(st.intValue(2));
            // Lines with unparseable dates, and lines countsLine rejects, are skipped.
            if (!d.isValid() || !countsLine(kari, kasi))
                continue;
            const Currency amount = Currency::fromDouble(st.doubleValue(3));
            const int col = first + int(Navigator->PeriodStart.daysTo(d));
            if (const int row = MonthTable->rowOfCode(kari); row >= 0)
                Hyou->setValue(col, row, Hyou->getValue(col, row) + amount);
            if (const int row = MonthTable->rowOfCode(kasi); row >= 0)
                Hyou->setStackValue(col, row, Hyou->getStackValue(col, row) + amount);
        }
    }
    // The accounts-only layout shows no balances, so the amounts before the month are not read.
    if (ShowKouzaOnly)
        return;
    // Each account's change before the month, for its month-end balance.
    for (const char *side : {"KARICODE", "KASICODE"}) {
        // RowAmounts[row] ends up as money in minus money out before PeriodStart; for example,
        // 8000 in and 3000 out gives 5000.
        const bool kari = qstrcmp(side, "KARICODE") == 0;
        Statement st(db, LocalSql::translate(QStringLiteral("SELECT %1, SUM(KINGAKU) FROM \"Master.DB\" "
                                                            "WHERE (RECDATE < :StartDate)%2 GROUP BY %1")
                                                 .arg(QLatin1String(side), booked)));
        st.bind(QStringLiteral(":StartDate"), Navigator->PeriodStart);
        while (st.next()) {
            const int row = MonthTable->rowOfCode(int(st.intValue(0)));
            // Codes with no row, and rows beyond RowAmounts, are ignored.
            if (row < 0 || row >= MonthTable->RowAmounts.size())
                continue;
            const Currency amount = Currency::fromDouble(st.doubleValue(1));
            MonthTable->RowAmounts[row] += kari ? amount : -amount;
        }
    }
}

void TFrameKouza::RefillTableFromMeisai()
{
    const TBook &book = pageContext().book;
    TMeisaiClientDataSet *m = book.data ? book.data->MeisaiClt : nullptr;
    // Works only in table mode with an active detail, and stops silently if a required field is
    // missing; if RESERVED is absent, no line is treated as reserved.
    if (!m || !m->isActive() || InputMode != TInputMode::Table)
        return;
    Field *amount = m->findField(QStringLiteral("KINGAKU"));
    Field *kari = m->findField(QStringLiteral("KARICODE"));
    Field *kasi = m->findField(QStringLiteral("KASICODE"));
    Field *day = m->findField(QStringLiteral("RECDATE"));
    Field *reserved = m->findField(QStringLiteral("RESERVED"));
    if (!amount || !kari || !kasi || !day)
        return;
    // What the loaded lines put into the table now. The table was built from
    // the saved book, so only the difference to what these lines put there
    // before goes in: the other days' cells (whose lines the detail does not
    // hold, in move mode too) keep their amounts.
    QHash<CellKey, QPair<Currency, Currency>> now;
    QVector<QVariant> values;
    // Sums the loaded lines per day and account with the same reserved, period and countsLine
    // filters as FillTableAmounts, so both agree on saved lines.
    for (int rec = 1; rec <= m->recordCount(); ++rec) {
        if (!m->fetchRecord(rec, values))
            continue;
        DataSet::RecordScope scope(*m, &values);
        if (!book.values->IncludeReservedFlag && reserved && !reserved->isNull() && reserved->asBoolean())
            continue;
        const QDate d = day->isNull() ? QDate() : day->asDate();
        if (!d.isValid() || d < Navigator->PeriodStart || d > Navigator->PeriodEnd)
            continue;
        const int k = kari->isNull() ? 0 : int(kari->asInteger());
        const int s = kasi->isNull() ? 0 : int(kasi->asInteger());
        if (!countsLine(k, s))
            continue;
        const Currency a = amount->asCurrency();
        if (MonthTable->rowOfCode(k) >= 0)
            now[CellKey(dayKey(d), k)].first += a;
        if (MonthTable->rowOfCode(s) >= 0)
            now[CellKey(dayKey(d), s)].second += a;
    }
    // The detail's command text identifies what is loaded. Differences are applied only against a
    // baseline from the same load; otherwise the current sums just become the new baseline and the
    // table is left alone.
    const QString loadedFor = m->commandText();
    if (m_countedValid && loadedFor == m_countedFor) {
        QSet<CellKey> keys;
        for (auto it = now.cbegin(); it != now.cend(); ++it)
            keys.insert(it.key());
        for (auto it = m_counted.cbegin(); it != m_counted.cend(); ++it)
            keys.insert(it.key());
        bool changed = false;
        // Every key in either map is compared. A line saved as 1000 in and edited to 1500 gives
        // was 1000 and is 1500, so the cell rises by 500; a deleted line's key exists only in
        // m_counted, so its amount comes back out.
        for (const CellKey &key : std::as_const(keys)) {
            const QPair<Currency, Currency> was = m_counted.value(key);
            const QPair<Currency, Currency> is = now.value(key);
            if (was == is)
                continue;
            const int col = MonthTable->columnOfDate(QDate::fromJulianDay(key.first));
            const int row = MonthTable->rowOfCode(key.second);
            // A day or account that is no longer in the table is skipped.
            if (col < 0 || row < 0)
                continue;
            Hyou->setValue(col, row, Hyou->getValue(col, row) + is.first - was.first);
            Hyou->setStackValue(col, row, Hyou->getStackValue(col, row) + is.second - was.second);
            changed = true;
        }
        // Totals are recalculated at idle only when some cell actually moved.
        if (changed) {
            TableTotalsPending = true;
            scheduleIdleWork();
        }
    }
    m_counted = now;
    m_countedFor = loadedFor;
    m_countedValid = true;
    // The footer shows the current cell's in and out as the table holds them, or zero when that
    // cell is not in the table.
    const int col = MonthTable->columnOfDate(CurDate);
    const int row = MonthTable->rowOfCode(CurCode);
    Totals->BbLbKarigou->setText(KingakuToStr(col >= 0 && row >= 0 ? Hyou->getValue(col, row) : Currency()));
    Totals->BbLbKasigou->setText(KingakuToStr(col >= 0 && row >= 0 ? Hyou->getStackValue(col, row) : Currency()));
}

void TFrameKouza::CalcTableTotals(bool fullRedraw)
{
    TableTotalsPending = false;
    const int fr = Hyou->fixedRows();
    const int first = MonthTable->firstDataCol();
    const int cols = Hyou->colCount();
    const int n = int(CategoryList.size());
    // Row 0 (headers) and row 1 (daily net) show one figure per cell; row 2 (daily totals) shows
    // both in and out.
    Hyou->setRowStack(0, false);
    if (!ShowKouzaOnly) {
        Hyou->setCells(0, 0, QStringLiteral("月度末残"));
        Hyou->setCells(0, 1, QString());
        Hyou->setCells(0, 2, QStringLiteral("全財産合計"));
        Hyou->setCellAlignment(0, 2, CellAlignment::taCenter);
        Hyou->setStackValue(0, 2, Currency());
        Hyou->setRowStack(1, false);
        Hyou->setRowStack(2, true);
    } else {
        Hyou->setCells(0, 0, QString());
    }
    Hyou->setCells(1, 0, QStringLiteral("月増減"));
    Hyou->setCells(2, 0, QStringLiteral("月収支"));
    Hyou->setCellAlignment(1, 0, CellAlignment::taCenter);
    Hyou->setCellAlignment(2, 0, CellAlignment::taCenter);

    Currency assets;
    for (int i = 0; i < n; ++i) {
        const int row = fr + i;
        Currency in, out;
        // The month's in and out, summed across the day columns, go into column 2.
        for (int c = first; c < cols; ++c) {
            in += Hyou->getValue(c, row);
            out += Hyou->getStackValue(c, row);
        }
        Hyou->setValue(2, row, in);
        Hyou->setStackValue(2, row, out);
        const THimokuData &h = CategoryList[i];
        const Currency before = row < MonthTable->RowAmounts.size() ? MonthTable->RowAmounts[row] : Currency();
        // Asset rows show in minus out as the month's change, and their month-end balance on the
        // stack side of column 0. For example, in 5000, out 2000, 10000 net before and Syokizan 0
        // give 13000, which is added to assets.
        if (h.Karigata) {
            Hyou->setValue(1, row, in - out);
            Hyou->setStackValue(1, row, Currency());
            if (!ShowKouzaOnly) {
                const Currency balance = in - out + before + h.Syokizan;
                Hyou->setStackValue(0, row, balance);
                assets += balance;
            }
        } else {
            // Debt rows show out minus in on the stack side. Because before is in minus out, it is
            // subtracted: out 3000, in 1000, before -5000 and Syokizan 0 give 7000, which is taken
            // from assets.
            Hyou->setValue(1, row, Currency());
            Hyou->setStackValue(1, row, out - in);
            if (!ShowKouzaOnly) {
                // A debt grows with what is paid out of it and falls with repayments.
                const Currency balance = out - in - before + h.Syokizan;
                Hyou->setStackValue(0, row, balance);
                assets -= balance;
            }
        }
    }
    if (!ShowKouzaOnly) {
        Hyou->setStackValue(0, 2, assets);
        // Column sums run over all account rows from column 2 onward, so row 2 of column 2 holds
        // the whole month's in and out, and row 1 gets each column's net.
        for (int c = 2; c < cols; ++c) {
            Currency in, out;
            for (int i = 0; i < n; ++i) {
                in += Hyou->getValue(c, fr + i);
                out += Hyou->getStackValue(c, fr + i);
            }
            Hyou->setValue(c, 2, in);
            Hyou->setStackValue(c, 2, out);
            Hyou->setValue(c, 1, in - out);
        }
        // Row 2 of column 1 shows the month's net, copied from row 1 of the month-sum column.
        Hyou->setValue(1, 2, Hyou->getValue(2, 1));
    }
    if (fullRedraw)
        Hyou->invalidateChangedCells();
    else
        Hyou->viewport()->update();
}

void TFrameKouza::CalcPeriod(int code)
{
    TFrameDeru::CalcPeriod(code);
    // Free mode keeps its fixed captions.
    if (InputMode != TInputMode::Free)
        ShowCategoryCaptions(code);
}

void TFrameKouza::ShowCategoryCaptions(int code)
{
    if (InputMode == TInputMode::Free)
        return;
    THimokuData h;
    // Captions follow the account's kind: vouchers read as purchase and use, credit and borrowing
    // as repayment and use, and any other kind or an unknown code as in and out.
    const TAccountKind kind = FindHimokuData(code, &pageContext().book.caches->KouzaHimokuArray, h) ? h.Bu2 : TAccountKind::None;
    QString in = QStringLiteral("入金額"), out = QStringLiteral("出金額");
    if (kind == TAccountKind::Voucher) {
        in = QStringLiteral("購入額");
        out = QStringLiteral("使用額");
    } else if (kind == TAccountKind::Credit || kind == TAccountKind::Borrowing) {
        in = QStringLiteral("返済額");
        out = QStringLiteral("利用額");
    }
    BbLbKari->setText(in);
    BbLbKasi->setText(out);
    QList<TMyDBGridColumn> columns = MyDbGridMeisai->columns();
    bool renamed = false;
    // Only the KariGaku and KasiGaku columns are renamed, and setColumns runs only when a caption
    // actually changed.
    for (TMyDBGridColumn &c : columns) {
        const QString caption = c.fieldName == u"KariGaku" ? in : c.fieldName == u"KasiGaku" ? out : c.caption;
        if (caption != c.caption) {
            c.caption = caption;
            renamed = true;
        }
    }
    if (renamed)
        MyDbGridMeisai->setColumns(columns);
    if (InputMode == TInputMode::Table) {
        LbMeisaiCaption->setText(Navigator->CmbHimoku->currentText() + QStringLiteral(" の明細"));
        // The cell's money in and out, as the table shows them.
        const int col = MonthTable->columnOfDate(CurDate);
        const int row = MonthTable->rowOfCode(CurCode);
        Totals->BbLbKarigou->setText(KingakuToStr(col >= 0 && row >= 0 ? Hyou->getValue(col, row) : Currency()));
        Totals->BbLbKasigou->setText(KingakuToStr(col >= 0 && row >= 0 ? Hyou->getStackValue(col, row) : Currency()));
    }
}

void TFrameKouza::CalcSlipTotals()
{
    const TBook &book = pageContext().book;
    TMeisaiClientDataSet *r = book.data ? book.data->ReceiptClt : nullptr;
    // Nothing is done without an active, non-empty slip list, and a missing field ends the work
    // too.
    if (!r || !r->isActive() || r->isEmpty())
        return;
    Field *no = r->findField(QStringLiteral("RECEIPTNO"));
    Field *credit = r->findField(QStringLiteral("CreditCode"));
    Field *kariGaku = r->findField(QStringLiteral("KariGaku"));
    Field *kasiGaku = r->findField(QStringLiteral("KasiGaku"));
    if (!no || !credit || !kariGaku || !kasiGaku)
        return;
    // One statement serves every slip; it is reset and rebound for each one.
    Statement st(book.db(),
                 LocalSql::translate(QStringLiteral("SELECT KARICODE, KASICODE, KINGAKU, RESERVED FROM \"Master.DB\" "
                                                    "WHERE RECEIPTNO = :ReceiptNo")));
    // The sums are the list's display, not a change of the book.
    const bool changed = book.data->DataChanged;
    // DataChanged is put back at the end because the edit and post calls below may set it; the
    // bookmark and the disabled controls keep the list's position and display steady during the
    // walk.
    const Bookmark mark = r->bookmark();
    r->disableControls();
    for (r->first(); !r->eof(); r->next()) {
        const int receiptNo = no->isNull() ? 0 : int(no->asInteger());
        const int account = credit->isNull() ? 0 : int(credit->asInteger());
        Currency in, out;
        // A slip with no number gets zero in and out. A line whose debit is the slip's account
        // counts as money in, and one whose credit is that account counts as money out.
        if (receiptNo > 0) {
            st.reset();
            st.bind(QStringLiteral(":ReceiptNo"), receiptNo);
            while (st.next()) {
                // Lines with a nonzero RESERVED are skipped unless the book counts reserved lines.
                if (!book.values->IncludeReservedFlag && st.intValue(3) != 0)
                    continue;
                const Currency a = Currency::fromDouble(st.doubleValue(2));
                if (int(st.intValue(0)) == account)
                    in += a;
                if (int(st.intValue(1)) == account)
                    out += a;
            }
        }
        r->edit();
        kariGaku->setAsCurrency(in);
        kasiGaku->setAsCurrency(out);
        r->post();
    }
    r->gotoBookmark(mark);
    r->enableControls();
    book.data->DataChanged = changed;
}

void TFrameKouza::BuildColumnList(TInputMode mode)
{
    // The cell's money in and out belong to the table: a slip shows its own
    // totals, and the cell's figures left beside them would read as the slip's.
    for (QWidget *w : {BbLbKari, BbLbKasi, Totals->BbLbKasigou})
        if (w)
            w->setVisible(mode == TInputMode::Table);
    AmountStyle = mode == TInputMode::Free ? 1 : 2;
    ColumnList.clear();
    auto add = [this](TSelectorKind kind, const QString &caption, const QString &view, const QString &edit,
                      bool slip = false) {
        ColumnList << TToolBtnRec{kind, caption, view, edit, slip};
    };
    auto common = [&] {
        add(TSelectorKind::Shop, QStringLiteral("店名"), QStringLiteral("ShopName"), QStringLiteral("SHOPCODE"));
        add(TSelectorKind::Person, QStringLiteral("使用者"), QStringLiteral("PersonName"),
            QStringLiteral("PERSONCODE"));
        if (pageContext().book.values->IncludeReservedFlag)
            add(TSelectorKind::Reserved, QStringLiteral("予約"), QStringLiteral("RESERVED"),
                QStringLiteral("RESERVED"));
    };
    // In the slip modes, the other side may be any category when UseSyusiHimoku is on, and
    // otherwise only another account.
    const TSelectorKind other = Options.UseSyusiHimoku ? TSelectorKind::AllCategories : TSelectorKind::OtherAccount;
    switch (mode) {
    case TInputMode::Table:
        add(TSelectorKind::MonthTable, QStringLiteral("月間集計表"), QString(), QString());
        // Move mode adds date and own-account columns ahead of the counterpart.
        if (MoveMode) {
            add(TSelectorKind::LineDate, QStringLiteral("日付"), QStringLiteral("RECDATE"), QStringLiteral("RECDATE"));
            add(TSelectorKind::Category, QStringLiteral("口座"), QStringLiteral("SelfCode"),
                QStringLiteral("SelfCode"));
        }
        // In table mode, the counterpart widens to all categories only with the full layout;
        // accounts-only keeps it to accounts, as countsLine does.
        add(Options.UseSyusiHimoku && !ShowKouzaOnly ? TSelectorKind::AllCategories : TSelectorKind::OtherAccount,
            QStringLiteral("相手口座"), QStringLiteral("AiteCode"), QStringLiteral("AiteCode"));
        add(TSelectorKind::Item, QStringLiteral("品名"), QStringLiteral("HinmeiName"), QStringLiteral("HINMEICODE"));
        add(TSelectorKind::None, QStringLiteral("入金額"), QStringLiteral("KariGaku"), QStringLiteral("KariGaku"));
        add(TSelectorKind::None, QStringLiteral("出金額"), QStringLiteral("KasiGaku"), QStringLiteral("KasiGaku"));
        common();
        break;
    case TInputMode::Bill:
        add(TSelectorKind::SlipList, QStringLiteral("伝票"), QString(), QString());
        // The card column passes true for the slip flag and has no edit field, while each line
        // carries its own date.
        add(TSelectorKind::CreditCard, QStringLiteral("クレジット名"), QStringLiteral("CreditCode"), QString(), true);
        add(TSelectorKind::SlipLineDate, QStringLiteral("日付"), QStringLiteral("RECDATE"), QStringLiteral("RECDATE"));
        add(other, QStringLiteral("費目･口座"), QStringLiteral("AiteCode"), QStringLiteral("AiteCode"));
        add(TSelectorKind::Item, QStringLiteral("品名"), QStringLiteral("HinmeiName"), QStringLiteral("HINMEICODE"));
        add(TSelectorKind::None, QStringLiteral("入金額"), QStringLiteral("KariGaku"), QStringLiteral("KariGaku"));
        add(TSelectorKind::None, QStringLiteral("出金額"), QStringLiteral("KasiGaku"), QStringLiteral("KasiGaku"));
        common();
        break;
    case TInputMode::Free:
        add(TSelectorKind::SlipList, QStringLiteral("伝票"), QString(), QString());
        // Free mode has no header account: each line names both of its sides and one amount.
        add(TSelectorKind::SlipLineDate, QStringLiteral("日付"), QStringLiteral("RECDATE"), QStringLiteral("RECDATE"));
        add(Options.UseSyusiHimoku ? TSelectorKind::NonIncome : TSelectorKind::OtherAccount, QStringLiteral("入金先"),
            QStringLiteral("KARICODE"), QStringLiteral("KARICODE"));
        add(Options.UseSyusiHimoku ? TSelectorKind::NonExpense : TSelectorKind::OtherAccount, QStringLiteral("出金元"),
            QStringLiteral("KASICODE"), QStringLiteral("KASICODE"));
        add(TSelectorKind::Item, QStringLiteral("品名"), QStringLiteral("HinmeiName"), QStringLiteral("HINMEICODE"));
        add(TSelectorKind::None, QStringLiteral("移動額"), QStringLiteral("KINGAKU"), QStringLiteral("KINGAKU"));
        common();
        break;
    case TInputMode::Voucher:
        add(TSelectorKind::SlipList, QStringLiteral("金券"), QString(), QString());
        add(TSelectorKind::Voucher, QStringLiteral("金券名"), QStringLiteral("CreditCode"), QString(), true);
        // Voucher lines use LineDate, where Bill uses SlipLineDate.
        add(TSelectorKind::LineDate, QStringLiteral("日付"), QStringLiteral("RECDATE"), QStringLiteral("RECDATE"));
        add(other, QStringLiteral("費目･口座"), QStringLiteral("AiteCode"), QStringLiteral("AiteCode"));
        add(TSelectorKind::Item, QStringLiteral("品名"), QStringLiteral("HinmeiName"), QStringLiteral("HINMEICODE"));
        add(TSelectorKind::None, QStringLiteral("購入額"), QStringLiteral("KariGaku"), QStringLiteral("KariGaku"));
        add(TSelectorKind::None, QStringLiteral("使用額"), QStringLiteral("KasiGaku"), QStringLiteral("KasiGaku"));
        common();
        break;
    default:
        break;
    }
}

bool TFrameKouza::OpenVoucherPurchase()
{
    const TBook &book = pageContext().book;
    TMeisaiClientDataSet *r = book.data ? book.data->ReceiptClt : nullptr;
    // With no slip row to buy into, returns false without opening the dialog.
    if (!r || !r->isActive() || r->isEmpty())
        return false;
    TFormPrePayed dialog(book, this);
    // m_voucher points at the stack dialog only while exec runs, and is cleared before the dialog
    // goes out of scope.
    m_voucher = &dialog;
    // A slip with no voucher is passed as -1.
    const int current = r->fieldByName(QStringLiteral("CreditCode"))->isNull()
                            ? -1
                            : int(r->fieldByName(QStringLiteral("CreditCode"))->asInteger());
    dialog.SetVoucher(current);
    dialog.SetAccountingMonth(Navigator->ShownYear, Navigator->ShownMonth);
    // The purchase date is the slip's date, or else the detail's CltDate; if the result is
    // invalid, the dialog's period start is used.
    const QDate date = r->fieldByName(QStringLiteral("RecDate"))->isNull()
                           ? book.data->MeisaiClt->CltDate
                           : r->fieldByName(QStringLiteral("RecDate"))->asDate();
    dialog.SetPurchaseDate(date.isValid() ? date : dialog.periodStart());
    const bool ok = dialog.exec() == QDialog::Accepted;
    m_voucher = nullptr;
    if (ok) {
        // The purchase lines wait in the change log for the page's save.
        Slips->SlipPanel->CalcDetailTotals();
        Actions->Update();
    } else {
        // The empty slip the list appended for the purchase goes again.
        LoadSlipMonth(Navigator->ShownYear, Navigator->ShownMonth, -1, -1, true);
    }
    return ok;
}
