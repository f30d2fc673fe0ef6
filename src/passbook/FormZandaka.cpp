/*
 * A modal dialog that sets an account's balance to a typed figure by booking the difference
 * against a chosen income or expense category. The opener fills NowBalance, KouzaCode, KouzaName
 * and BaseDate, then calls ShowModal, which runs Prepare before showing. Each change of the
 * amount, the category or the date reruns CalcTyousei, which turns the wanted balance into a
 * signed amount for the category. Execute reruns it, checks the result and hands it to
 * BookAdjustment, which merges it into a matching line of that date or inserts a new one inside
 * one transaction.
 */
#include "passbook/FormZandaka.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "controls/BevelLabel.h"
#include "controls/DayEdit.h"
#include "controls/FloatEdit.h"
#include "dialogs/ModalForm.h"
#include "engine/Book.h"
#include "engine/DatModEvents.h"
#include "engine/HimokuCache.h"
#include "engine/MyMemIniFile.h"
#include "engine/RecordNumbers.h"
#include "engine/Utils.h"
#include "engine/Vocabulary.h"
#include "platform/db/Database.h"
#include "platform/ui/Dialogs.h"

using namespace Qt::StringLiterals;

namespace {

constexpr int HinmeiZandakaTyousei = 5; // the system item name "残高調整"

} // namespace

TFormZandaka::TFormZandaka(const TBook &book, QWidget *parent) : QDialog(parent), m_book(book)
{
    // Default date for the balance label and the booking date; an opener that sets BaseDate before
    // Prepare replaces it.
    BaseDate = QDate::currentDate();
    buildUi();

    // The visible income and expense categories, income first, in list order.
    // The group rows 収入 and 支出 (codes 1 and 2) carry the same classes but
    // are headings, not categories a line can be booked to.
    if (m_book.isOpen()) {
        Statement st(m_book.db(), u"SELECT CODE, NAME FROM Himoku WHERE ((BUNRUI = %1) OR (BUNRUI = %2)) "
                                              "AND (VISIBLE = 1) AND (CODE > %3) ORDER BY BUNRUI, POS, CODE"_s
                                                  .arg(IncomeClassCode)
                                                  .arg(ExpenseClassCode)
                                                  .arg(AccountGroupCode));
        // Each entry keeps its category code as item data, which Prepare's findData calls and
        // CalcTyousei read back.
        while (st.next())
            CmbTyouSei->addItem(st.textValue(1), int(st.intValue(0)));
    }
}

void TFormZandaka::buildUi()
{
    setWindowTitle(u"口座残高調整"_s);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    setStyleSheet(u"QDialog { background: rgb(245, 242, 231); }"_s);
    auto *grid = new QGridLayout;
    BvlLbName = new TBevelLabel(this);
    BvlLbName->setMinimumHeight(26);
    grid->addWidget(BvlLbName, 0, 0, 1, 2);
    LbMotoDate = new QLabel(u"現在の金額"_s, this);
    FltEditNow = new TFloatEdit(this);
    FltEditNow->setReadOnly(true);
    grid->addWidget(LbMotoDate, 1, 0);
    grid->addWidget(FltEditNow, 1, 1);
    grid->addWidget(new QLabel(u"調整後の金額"_s, this), 2, 0);
    FltEditAfter = new TFloatEdit(this);
    FltEditAfter->setObjectName(u"FltEditAfter"_s);
    FltEditAfter->setBookAmount(true);
    grid->addWidget(FltEditAfter, 2, 1);
    grid->addWidget(new QLabel(u"残高調整に使う費目・口座"_s, this), 3, 0);
    CmbTyouSei = new QComboBox(this);
    CmbTyouSei->setMaxVisibleItems(20);
    grid->addWidget(CmbTyouSei, 3, 1);
    grid->addWidget(new QLabel(u"調整額記帳日"_s, this), 4, 0);
    // The program's date box (a year typed over the shown one is taken); the
    // adjustment follows each whole date as it is typed.
    DTPDate = new TDayEdit(QDate::currentDate(), this);
    DTPDate->setKeyboardTracking(true);
    DTPDate->setCalendarPopup(true);
    DTPDate->setDisplayFormat(u"yyyy/MM/dd"_s);
    grid->addWidget(DTPDate, 4, 1);
    grid->addWidget(new QLabel(u"対象費目の調整額"_s, this), 5, 0);
    FltEditTyousei = new TFloatEdit(this);
    FltEditTyousei->setReadOnly(true);
    grid->addWidget(FltEditTyousei, 5, 1);

    auto *buttons = new QHBoxLayout;
    FrBtnExecute = new QPushButton(u"実行"_s, this);
    FrBtnCancel = new QPushButton(u"キャンセル"_s, this);
    FrBtnHelp = new QPushButton(u"?"_s, this);
    FrBtnHelp->setToolTip(u"調べたい所をクリックします。"_s);
    FrBtnExecute->setAutoDefault(false);
    FrBtnCancel->setAutoDefault(false);
    buttons->addStretch();
    buttons->addWidget(FrBtnExecute);
    buttons->addWidget(FrBtnCancel);
    buttons->addWidget(FrBtnHelp);
    auto *outer = new QVBoxLayout(this);
    outer->addLayout(grid);
    outer->addLayout(buttons);
    // Fixed at the layout's own size, widened to at least 360 pixels.
    setFixedSize(sizeHint().expandedTo(QSize(360, 0)));

    // Any of these three changes recomputes the adjustment at once, so the read-only adjustment
    // box follows each edit.
    connect(FltEditAfter, &TFloatEdit::valueSet, this, &TFormZandaka::CalcTyousei);
    connect(CmbTyouSei, &QComboBox::currentIndexChanged, this, &TFormZandaka::CalcTyousei);
    connect(DTPDate, &QDateEdit::dateChanged, this, &TFormZandaka::CalcTyousei);
    connect(FrBtnExecute, &QPushButton::clicked, this, [this] {
        // Enter in the amount box has not been pressed yet when the user goes
        // straight to the button: the typed text counts.
        FltEditAfter->acceptText();
        Execute();
    });
    connect(FrBtnCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(FrBtnHelp, &QPushButton::clicked, this, [] { ShowHelp(10088); });
}

bool TFormZandaka::Prepare()
{
    LbMotoDate->setText(BaseDate.toString(u"yy/M/d"_s) + u" 時点の残高"_s);
    // The account itself never absorbs its own difference.
    const int self = CmbTyouSei->findData(KouzaCode);
    if (self >= 0)
        CmbTyouSei->removeItem(self);
    // Empty when the book has no visible income or expense category other than the account itself;
    // the dialog then never opens.
    if (CmbTyouSei->count() == 0) {
        MessageDlg(u"費目の設定が変です。"_s, MsgDlgType::Information, mbOK);
        return false;
    }
    // Default category: the first code above AccountGroupCode in DeruHimokuArray, or 0 when there
    // is none.
    int def = 0;
    for (const THimokuData &h : m_book.caches->DeruHimokuArray)
        if (h.Code > AccountGroupCode) {
            def = h.Code;
            break;
        }
    // When the book has a store, its value under Kouza/ZandakaTyouseiCODE replaces that default,
    // with the default passed to ReadOrWriteInteger.
    if (TMyMemIniFile *bookIni = BookIniOf(m_book))
        def = bookIni->ReadOrWriteInteger(u"Kouza"_s, u"ZandakaTyouseiCODE"_s, def);
    const int at = CmbTyouSei->findData(def);
    // A saved code that is no longer listed (hidden, or the account itself) falls back to the
    // first entry.
    CmbTyouSei->setCurrentIndex(at >= 0 ? at : 0);
    BvlLbName->setText(KouzaName);
    FltEditNow->SetValue(NowBalance);
    // The target starts equal to the current balance, so the first computed adjustment is zero.
    FltEditAfter->SetValue(NowBalance);
    DTPDate->setDate(BaseDate);
    KouzaKarigata = FindHimokuKarigata(KouzaCode, &m_book.caches->VisibleHimokuArray);
    // Run again after KouzaKarigata is set: any run the setters above triggered used its earlier
    // value.
    CalcTyousei();
    return true;
}

void TFormZandaka::CalcTyousei()
{
    // currentIndex is -1 only for an empty list; code 0 then marks nothing to book, which Execute
    // returns on without a message.
    TyouseiCode = CmbTyouSei->currentIndex() >= 0 ? CmbTyouSei->currentData().toInt() : 0;
    TyouseiKind = TyouseiCode ? GetHimokuKind(*m_book.caches, TyouseiCode) : THimokuKind::None;
    BookDate = DTPDate->date();
    // The wanted change of balance, in the book's currency decimals: the box
    // refuses a typed fraction finer than the book keeps, but a balance that
    // holds one would make a line whose shown amount differs from what it
    // adds to the sums.
    Currency d = RoundAmount(FltEditAfter->storedValue() - NowBalance, m_book.values->TaxCalcMode);
    // With KouzaKarigata true, a balance of 10000 typed as 9000 gives d = -1000; an expense
    // category flips it to 1000, booked with the account as kasiCode, while an income category
    // keeps -1000 with the account as kariCode.
    if ((TyouseiKind == THimokuKind::Income && !KouzaKarigata) || (TyouseiKind == THimokuKind::Expense && KouzaKarigata))
        d = -d;
    TyouseiGaku = d;
    FltEditTyousei->SetValue(TyouseiGaku);
}

bool TFormZandaka::Execute()
{
    // Recomputed so a click reads the boxes as they stand, after acceptText has taken the typed
    // amount.
    CalcTyousei();
    if (TyouseiCode == 0)
        return false;
    if (TyouseiGaku == Currency()) {
        MessageDlg(u"調整されていません。"_s, MsgDlgType::Information, mbOK);
        return false;
    }
    // A date on or before the lock date is refused; an invalid CurLockDate means no lock.
    if (m_book.values->CurLockDate.isValid() && BookDate <= m_book.values->CurLockDate) {
        MessageDlg(QString::fromUtf16(kLockedDateMessage), MsgDlgType::Information, mbOK);
        return false;
    }
    if (TyouseiKind != THimokuKind::Income && TyouseiKind != THimokuKind::Expense) {
        // Only an income or an expense category can take the difference.
        MessageDlg(u"残高調整に使う費目を選んでください。"_s, MsgDlgType::Information, mbOK);
        return false;
    }
    {
        const bool income = TyouseiKind == THimokuKind::Income;
        try {
            // For income the account is kariCode and the category kasiCode; for an expense the two
            // swap. The origin follows the same choice.
            BookAdjustment(m_book.db(), BookDate, income ? KouzaCode : TyouseiCode,
                           income ? TyouseiCode : KouzaCode, TyouseiGaku,
                           income ? TFrameKind::Income : TFrameKind::Expense);
        } catch (const EDatabaseError &e) {
            // Database failures and record-number failures both keep the dialog open with the
            // engine's message.
            MessageDlg(u"残高調整を記帳できませんでした。\r"_s + e.message(), MsgDlgType::Error, mbOK);
            return false;
        } catch (const ERecordNumberError &e) {
            MessageDlg(e.message(), MsgDlgType::Error, mbOK);
            return false;
        }
        // Reached only after BookAdjustment has returned, past its commit.
        m_book.noteChange();
    }
    accept();
    return true;
}

int TFormZandaka::ShowModal()
{
    // When Prepare fails the dialog is never shown and the caller sees Rejected.
    if (!Prepare())
        return QDialog::Rejected;
    return ModalForms::exec(*this);
}

void TFormZandaka::BookAdjustment(Database &db, const QDate &date, int kariCode, int kasiCode, Currency amount,
                                  TFrameKind origin)
{
    Transaction tr(db, Database::TransactionMode::Immediate);
    // Only the first line of the date with the same two codes and item HinmeiZandakaTyousei is
    // merged into; its amount comes back scaled by 10000 and rounded to an integer, the raw form
    // Currency::fromRaw takes.
    Statement find(db, u"SELECT DATANO, CAST(ROUND(KINGAKU * 10000) AS INTEGER) FROM Master "
                       "WHERE RECDATE = ? AND KARICODE = ? AND KASICODE = ? AND HINMEICODE = ? ORDER BY DATANO LIMIT 1"_s);
    find.bind(1, date.toString(Qt::ISODate));
    find.bind(2, kariCode);
    find.bind(3, kasiCode);
    find.bind(4, HinmeiZandakaTyousei);
    if (find.next()) {
        const qlonglong dataNo = find.intValue(0);
        // E.g. a line of 3000 and an adjustment of -500 leave 2500 on that line; a sum of zero is
        // written as a line of zero.
        const Currency sum = Currency::fromRaw(find.intValue(1)) + amount;
        // Only an expense merge also rewrites ORIGIN; an income merge keeps the line's origin.
        Statement upd(db, origin == TFrameKind::Expense
                              ? u"UPDATE Master SET KINGAKU = ?, ORIGIN = %1 WHERE DATANO = ?"_s.arg(numberOf(origin))
                              : u"UPDATE Master SET KINGAKU = ? WHERE DATANO = ?"_s);
        upd.bind(1, sum.toDouble());
        upd.bind(2, dataNo);
        upd.exec();
    } else {
        // A new line takes the next number from RecordNumbers inside the same transaction.
        const int dataNo = RecordNumbers::GetNewDataNo(db, u"Master.DB"_s);
        // Everything but the number, date, amount, item, the two codes and the origin is written
        // as a fixed value.
        Statement ins(db, u"INSERT INTO Master (DATANO, GYONO, RECDATE, KINGAKU, QUANTITY, SHOPCODE, HINMEICODE, "
                          "PERSONCODE, KARISIDE, KARICODE, KASICODE, RESERVED, LOOKUPNO, RECEIPTNO, RECKIND, STYLE, "
                          "ORIGIN, ZEIATUKAI) VALUES (?, 0, ?, ?, 1.0, 0, ?, 0, NULL, ?, ?, 0, 0, 0, 1, 1, ?, 0)"_s);
        ins.bind(1, dataNo);
        ins.bind(2, date.toString(Qt::ISODate));
        ins.bind(3, amount.toDouble());
        ins.bind(4, HinmeiZandakaTyousei);
        ins.bind(5, kariCode);
        ins.bind(6, kasiCode);
        ins.bind(7, numberOf(origin));
        ins.exec();
    }
    // An exception from any statement above leaves before this commit.
    tr.commit();
}
