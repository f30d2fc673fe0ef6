/*
 * Keeps a credit-card bill's automatic withdrawal journal row in step with the bill. Prepare runs
 * before the save's transaction: it records the slip's payment day, paying account and card code
 * and finds the existing row. It warns and stops when the payment day or the row's booked day
 * falls on or before the lock date; otherwise it picks Write or Delete, asking the user before a
 * delete. Write, inside the transaction, uses that choice once and deletes, updates or inserts the
 * row, taking the total from the bill's saved lines. Follow and BillLineCount read the saved lines
 * directly, with no page involved.
 */
#include "engine/AutoWithdrawal.h"

#include <QVariant>

#include "engine/BookCodes.h"
#include "engine/EngineWindows.h"
#include "engine/MeisaiClientDataSet.h"
#include "engine/MeisaiSave.h"
#include "engine/RecordNumbers.h"
#include "platform/db/Database.h"
#include "platform/system/Exception.h"

namespace {

// System item 自動引落, and the style and origin of the rows it stands for;
// the bill's own lines are those of the bill style.
constexpr int kWithdrawalItem = 3;
constexpr int kWithdrawalStyle = numberOf(TInputMode::BillPayment);
constexpr int kWithdrawalOrigin = numberOf(TFrameKind::Transfer);
constexpr int kBillStyle = numberOf(TInputMode::Bill);

// Binds the values to the placeholders in order, starting at 1, then executes the statement.
void run(Database &db, const QString &sql, const QVariantList &values)
{
    Statement st(db, sql);
    for (int i = 0; i < values.size(); ++i)
        st.bind(i + 1, values.at(i));
    st.exec();
}

// The bill's total as saved (its own lines, whatever else shares the
// number) and its month code.
struct BillFigures
{
    double total = 0;
    int lookupNo = 0;
    int lines = 0;
};
// Only rows of the bill style are counted, so the withdrawal row under the same receipt number
// never adds to its own total; if no row comes back, the zero defaults stand.
BillFigures billFigures(Database &db, int receiptNo)
{
    Statement st(db, QStringLiteral("SELECT COALESCE(SUM(KINGAKU), 0), MAX(LOOKUPNO), COUNT(*) FROM \"Master\" "
                                    "WHERE RECEIPTNO = ? AND STYLE = ?"));
    st.bind(1, receiptNo);
    st.bind(2, kBillStyle);
    BillFigures figures;
    if (st.next()) {
        figures.total = st.doubleValue(0);
        figures.lookupNo = int(st.intValue(1));
        figures.lines = int(st.intValue(2));
    }
    return figures;
}

const QString LockedText = QStringLiteral("引落日はロックされた日付なので自動引落データは保存できませんでした。");

} // namespace

int TAutoWithdrawal::FindRow(Database &db, int receiptNo)
{
    if (receiptNo <= 0)
        return 0;
    // When several withdrawal rows share the receipt number, the lowest DATANO is used; when there
    // is none, the empty result converts to 0.
    return db.scalar(QStringLiteral("SELECT DATANO FROM \"Master\" WHERE RECEIPTNO = ? AND STYLE = ? ORDER BY DATANO"),
                     {receiptNo, kWithdrawalStyle})
        .toInt();
}

void TAutoWithdrawal::Prepare(const TEngineWindows &windows, Database &db, const TMeisaiClientDataSet &lines, const TMeisaiSaveState &slip,
                              const QDate &lockDate)
{
    m_action = Action::None;
    m_payDate = slip.ReceiptCltPayDate;
    m_payKouza = slip.ReceiptCltPayKouza;
    m_credit = slip.ReceiptCltCreditCode;
    m_dataNo = FindRow(db, lines.CltReceiptNo);
    // An invalid lock date means no day is locked.
    const bool locked = lockDate.isValid();
    // Returning here leaves the action at None, so the Write that follows changes nothing.
    if (locked && m_payDate.isValid() && m_payDate <= lockDate) {
        windows.message(LockedText, MsgDlgType::Warning, mbOK);
        return;
    }
    if (m_dataNo > 0) {
        const QDate booked = QDate::fromString(
            db.scalar(QStringLiteral("SELECT RECDATE FROM \"Master\" WHERE DATANO = ?"), {m_dataNo}).toString(),
            Qt::ISODate);
        if (locked && booked.isValid() && booked <= lockDate) {
            windows.message(LockedText, MsgDlgType::Warning, mbOK);
            return;
        }
        // An existing row is rewritten while the bill still needs a withdrawal; otherwise it is
        // deleted only on Yes, and No keeps it as it is.
        if (lines.CltNeedBillPay) {
            m_action = Action::Write;
        } else if (windows.message(QStringLiteral("すでに登録してある自動引落データも削除しますか？"), MsgDlgType::Information,
                              mbYesNo) == mrYes) {
            m_action = Action::Delete;
        }
        return;
    }
    if (m_payDate.isValid() && m_payKouza >= 100 && lines.CltNeedBillPay)
        m_action = Action::Write;
}

void TAutoWithdrawal::Write(Database &db, const TMeisaiClientDataSet &lines)
{
    // std::exchange clears the choice, so a second Write without a fresh Prepare does nothing.
    const Action action = std::exchange(m_action, Action::None);
    if (action == Action::Delete) {
        run(db, QStringLiteral("DELETE FROM \"Master\" WHERE DATANO = ?"), {m_dataNo});
        return;
    }
    // The receipt number is checked again because a new bill is numbered only after Prepare.
    if (action != Action::Write || !m_payDate.isValid() || m_payKouza < 100 || lines.CltReceiptNo <= 0)
        return;
    const BillFigures bill = billFigures(db, lines.CltReceiptNo);
    const double total = bill.total;
    const int lookupNo = bill.lookupNo;
    // RESERVED becomes 1 for a payment day after today and 0 for today or earlier.
    const bool future = m_payDate > QDate::currentDate();
    // These seven values fill the first seven placeholders of both the UPDATE and the INSERT; the
    // month code falls back to the page's when the saved lines have none.
    const QVariantList values{m_payDate.toString(Qt::ISODate), total,      m_credit, m_payKouza, future ? 1 : 0,
                              lookupNo > 0 ? lookupNo : lines.CltLookupNo, lines.CltReceiptNo};
    if (m_dataNo > 0) {
        run(db, QStringLiteral("UPDATE \"Master\" SET RECDATE = ?, KINGAKU = ?, KARICODE = ?, KASICODE = ?, "
                               "RESERVED = ?, LOOKUPNO = ?, RECEIPTNO = ?, GYONO = 1, QUANTITY = 1.0, SHOPCODE = 0, "
                               "HINMEICODE = ?, PERSONCODE = 0, KARISIDE = 1, RECKIND = 1, STYLE = ?, ORIGIN = ?, "
                               "ZEIATUKAI = 0 WHERE DATANO = ?"),
                values + QVariantList{kWithdrawalItem, kWithdrawalStyle, kWithdrawalOrigin, m_dataNo});
        return;
    }
    // A new row needs a fresh DATANO; failing to get one raises, so the save fails as a whole.
    const int dataNo = RecordNumbers::GetNewDataNo(db, QStringLiteral("Master.DB"));
    if (dataNo <= 0)
        throw Exception(QStringLiteral("データ番号を取得できません。"));
    run(db, QStringLiteral("INSERT INTO \"Master\" (RECDATE, KINGAKU, KARICODE, KASICODE, RESERVED, LOOKUPNO, "
                           "RECEIPTNO, DATANO, GYONO, QUANTITY, SHOPCODE, HINMEICODE, PERSONCODE, KARISIDE, RECKIND, "
                           "STYLE, ORIGIN, ZEIATUKAI) VALUES (?, ?, ?, ?, ?, ?, ?, ?, 1, 1.0, 0, ?, 0, 1, 1, ?, ?, 0)"),
            values + QVariantList{dataNo, kWithdrawalItem, kWithdrawalStyle, kWithdrawalOrigin});
}

bool TAutoWithdrawal::Follow(Database &db, int receiptNo)
{
    const int row = FindRow(db, receiptNo);
    if (row <= 0)
        return false;
    const BillFigures bill = billFigures(db, receiptNo);
    // With no bill lines left, the row is left untouched and the caller is told.
    if (bill.lines == 0)
        return false;
    // Booked or scheduled by its payment day, as each save decides it.
    const QDate payDate =
        QDate::fromString(db.scalar(QStringLiteral("SELECT RECDATE FROM \"Master\" WHERE DATANO = ?"), {row}).toString(),
                          Qt::ISODate);
    // When the stored day cannot be read, the row keeps its present RESERVED value.
    const QVariant future = payDate.isValid() ? QVariant(payDate > QDate::currentDate() ? 1 : 0)
                                              : db.scalar(QStringLiteral("SELECT RESERVED FROM \"Master\" WHERE DATANO = ?"), {row});
    // A NULL month code makes COALESCE keep the row's current LOOKUPNO.
    run(db, QStringLiteral("UPDATE \"Master\" SET KINGAKU = ?, RESERVED = ?, LOOKUPNO = COALESCE(?, LOOKUPNO) "
                           "WHERE DATANO = ?"),
        {bill.total, future, bill.lookupNo > 0 ? QVariant(bill.lookupNo) : QVariant(), row});
    return true;
}

int TAutoWithdrawal::BillLineCount(Database &db, int receiptNo)
{
    return receiptNo > 0 ? billFigures(db, receiptNo).lines : 0;
}

bool TAutoWithdrawal::IsBillLine(int style)
{
    return style == kBillStyle;
}
