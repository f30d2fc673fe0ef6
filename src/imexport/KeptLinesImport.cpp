// The import of a file of the lines kept from a damaged book
// (KeptLinesFile.h): its new lines are added as any file's, its changes and
// deletions made to the lines of the book they were made to while those
// still hold what they held, and the file is taken in once.

#include <algorithm>
#include <optional>
#include <utility>

#include <QDate>
#include <QSet>

#include "engine/AutoWithdrawal.h"
#include "engine/KeptLines.h"
#include "imexport/ExportEntries.h"
#include "imexport/ImportRun.h"
#include "imexport/KeptLinesFile.h"
#include "platform/db/Currency.h"
#include "platform/db/Database.h"
#include "platform/ui/Dialogs.h"

namespace {

using Kind = KeptLinesFile::Kind;

// The own format's fields of a journal line, as they are compared: all but
// its number (the file's and the book's line numbers are one by
// construction, and a new line's is only the order it was typed in).
constexpr int FirstCompared = 1;
// A list of any other length never matches another and shows as empty in the questions.
constexpr int OwnFieldCount = 18;

// The own format's columns and the journal's.
constexpr int ColDate = 4, ColDebit = 5, ColCredit = 6, ColAmount = 7, ColItem = 10;

// Compares fields 1 to 17 as text, so two lines match only when they export identically; an empty
// list, a line no longer in the book, never matches.
bool sameLine(const QStringList &a, const QStringList &b)
{
    if (a.size() != OwnFieldCount || b.size() != OwnFieldCount)
        return false;
    for (int c = FirstCompared; c < OwnFieldCount; ++c)
        if (a.at(c) != b.at(c))
            return false;
    return true;
}

// A line as the questions show it: its date, its two sides, its amount and
// its item.
QString shownLine(const QStringList &fields)
{
    // The size check keeps every at() below in range.
    if (fields.size() != OwnFieldCount)
        return QString();
    QString text = fields.at(ColDate) + QStringLiteral("　借方 ") + fields.at(ColDebit) + QStringLiteral("　貸方 ")
        + fields.at(ColCredit) + QStringLiteral("　金額 ") + fields.at(ColAmount);
    // The item is added only when the line has one, so a line with an empty item field shows date,
    // sides and amount alone.
    if (!fields.at(ColItem).isEmpty())
        text += QStringLiteral("　品名 ") + fields.at(ColItem);
    return text;
}

QString lineName(const TImportRun::TKeptChange &change)
{
    return QStringLiteral("データNo %1 の明細").arg(change.bookNo);
}

// はい, いいえ or キャンセル to a question about a line.
enum class Answer { Yes, No, Cancel };
// Any result other than mrYes or mrNo counts as Cancel.
Answer ask(const QString &question)
{
    const int answer = MessageDlg(question, MsgDlgType::Confirmation, mbYesNoCancel);
    return answer == mrYes ? Answer::Yes : answer == mrNo ? Answer::No : Answer::Cancel;
}

} // namespace

// Clears the flags first so nothing of a previous file is carried over; returns false only when
// the file's mark is already recorded as taken in, after telling the user, so that file is
// refused.
bool TImportRun::takeKeptLinesMark()
{
    KeptLines = false;
    KeptMark.clear();
    // Only the own format can be a file of kept lines, and it needs the version line and the
    // heading line.
    if (!OwnFormat || File.lineCount() < 2)
        return true;
    // The second line is split as the own format's fields are, on commas with double quotes.
    KeptMark = KeptLinesFile::markOf(SplitLine(File.line(1), u',', u'"'));
    KeptLines = !KeptMark.isEmpty();
    if (!KeptLines || !KeptLinesTakenIn(m_db, KeptMark))
        return true;
    MessageDlg(QStringLiteral("このファイルの明細は、すでにこの家計簿に取り込んであります。"
                              "もう一度取り込むことはしません。\r")
                   + FileName,
               MsgDlgType::Information, mbOK);
    return false;
}

// Decides what one record becomes: a row to show, nothing yet (the 変更前 half of a change), or a
// refused row; fKept marks rows 0 added, 1 changed, 2 deleted.
TImportRun::KeptRecord TImportRun::readKeptRecord(TImportRow &row, const QStringList &fields)
{
    if (!KeptLines)
        return KeptRecord::Row;
    const Kind kind = KeptLinesFile::kindOf(fields.first().trimmed());
    bool numbered = false;
    // The field after the kind is the line's number; numbered stays false for text that is no
    // number, such as an empty field.
    const qint64 bookNo = fields.value(1).trimmed().toLongLong(&numbered);
    const QStringList own = fields.mid(1);
    const int importNo = row[fImportNo].toInt();
    // A change is its two records, one after the other.
    const std::optional<TKeptChange> before = std::exchange(m_keptBefore, std::nullopt);
    // The exchange clears the held 変更前 on every record, so a 変更前 followed by anything but its 変更後
    // is dropped and that 変更後 is refused.
    switch (kind) {
    case Kind::Before:
        // A 変更前 without a positive number falls through to the refusal at the end.
        if (numbered && bookNo > 0) {
            m_keptBefore = TKeptChange{bookNo, own, {}};
            return KeptRecord::NotARow;
        }
        break;
    case Kind::After:
        row[fKept] = 1;
        if (before && before->bookNo == bookNo) {
            KeptChanges.insert(importNo, TKeptChange{bookNo, before->before, own});
            return KeptRecord::Row;
        }
        failRow(ReadingList, row, QStringLiteral("エラー！！ 変更した明細の、変更前の行がありません。"));
        return KeptRecord::Refused;
    case Kind::Deleted:
        row[fKept] = 2;
        // A deletion's fields are what the line held, so they are kept as its before, with no
        // after.
        if (numbered && bookNo > 0) {
            KeptChanges.insert(importNo, TKeptChange{bookNo, own, {}});
            return KeptRecord::Row;
        }
        break;
    case Kind::Added:
        // A new line's number is only its typing order, so nothing is looked up for it.
        row[fKept] = 0;
        return KeptRecord::Row;
    case Kind::None:
        break;
    }
    failRow(ReadingList, row,
            QStringLiteral("エラー！！ 「%1」は、残した明細の種類（追加、変更前、変更後、削除）として読めません。")
                .arg(fields.first() + QLatin1Char(',') + fields.value(1)));
    return KeptRecord::Refused;
}

// A change or deletion is refused when the date the line held or the date the row now carries is
// on or before the lock date; added rows, and any row when no lock date is set, pass.
QString TImportRun::keptLockProblem(const TImportRow &row) const
{
    const int kind = row.entry(fKept);
    if (kind <= 0 || !LockDate.isValid())
        return QString();
    const TKeptChange change = KeptChanges.value(row[fImportNo].toInt());
    // The held date is the file's text; one that does not parse does not lock the row by itself.
    const QDate held = ParseExchangeDate(change.before.value(ColDate), QStringLiteral("yyyy/mm/dd"));
    const QDate now = row[fRECDATE].toDate();
    if ((held.isValid() && held <= LockDate) || (now.isValid() && now <= LockDate))
        return kind == 1 ? QStringLiteral("エラー！！ ロックされた日付の明細は変更できません。")
                         : QStringLiteral("エラー！！ ロックされた日付の明細は削除できません。");
    return QString();
}

// Settles, before anything is written, what each changed or deleted row that will be written does,
// by comparing the line the book holds now with the file's before and after. Matching lines get a
// step without a question, others get the answer's step, and Cancel at any question returns
// nothing so the save writes nothing.
std::optional<QHash<int, TImportRun::KeptStep>> TImportRun::planKeptEdits(const TImportRows &rows,
                                                                          const std::function<bool(int)> &written)
{
    QHash<int, KeptStep> steps;
    for (int i = 0; i < rows.size(); ++i) {
        const int kind = rows.entry(i, fKept);
        // Added rows and rows the save leaves out get no step.
        if (kind <= 0 || !written(i))
            continue;
        const TKeptChange change = KeptChanges.value(rows.value(i, fImportNo).toInt());
        const QStringList now = ExportedLineFields(m_db, change.bookNo);
        const bool deletion = kind == 2;
        // The line still holds what it held, so the edit is made as typed.
        if (sameLine(now, change.before)) {
            steps.insert(i, KeptStep::Apply);
            continue;
        }
        // The book holds what the user did already: a line deleted, or
        // changed as the file changes it.
        if ((deletion && now.isEmpty()) || (!deletion && sameLine(now, change.after))) {
            steps.insert(i, KeptStep::Leave);
            continue;
        }
        // Three cases are asked about: a deletion of a line that changed, a change whose line is
        // gone, and a change of a line that differs from both before and after.
        QString question;
        if (deletion) {
            question = lineName(change)
                + QStringLiteral("は、削除したときと内容が違います。\r\r今の明細：") + shownLine(now)
                + QStringLiteral("\r削除したとき：") + shownLine(change.before)
                + QStringLiteral("\r\r今の明細を削除しますか？（いいえ：削除しません）");
        } else if (now.isEmpty()) {
            // A changed line no longer in the book can only come back as a new line, added with a
            // new number.
            question = lineName(change) + QStringLiteral("は、家計簿にありません。\r\r変更したあと：")
                + shownLine(change.after)
                + QStringLiteral("\r\r変更したあとの明細を、新しい明細として追加しますか？（いいえ：追加しません）");
        } else {
            question = lineName(change) + QStringLiteral("は、変更する前と内容が違います。\r\r今の明細：")
                + shownLine(now) + QStringLiteral("\r変更する前：") + shownLine(change.before)
                + QStringLiteral("\r変更したあと：") + shownLine(change.after)
                + QStringLiteral("\r\r変更した項目を、今の明細に書き込みますか？（いいえ：今のままにします）");
        }
        const Answer answer = ask(question);
        if (answer == Answer::Cancel)
            return std::nullopt;
        if (answer == Answer::No)
            steps.insert(i, KeptStep::Leave);
        else
            steps.insert(i, now.isEmpty() ? KeptStep::AddAsNew : KeptStep::Apply);
    }
    // Deletions settled here may empty a credit bill, which asks its own question; Cancel there
    // ends the plan as well.
    if (!planWithdrawals(rows, steps))
        return std::nullopt;
    return steps;
}

// Returns the line's slip number only when its style marks it a bill line; 0 for a line not in the
// book or any other line.
int TImportRun::billOf(qint64 bookNo)
{
    Statement st(m_db, QStringLiteral("SELECT RECEIPTNO, STYLE FROM Master WHERE DATANO = ?"));
    st.bind(1, bookNo);
    if (!st.next() || !TAutoWithdrawal::IsBillLine(int(st.intValue(1))))
        return 0;
    return int(st.intValue(0));
}

// Counts, per bill, the deletions to be applied, and asks only about bills whose every line goes
// and that have a withdrawal row. Example: a bill of 3 lines with 3 deletions is asked about; with
// 2 deletions it is passed over.
bool TImportRun::planWithdrawals(const TImportRows &rows, const QHash<int, KeptStep> &steps)
{
    // A bill whose every line goes has its withdrawal asked about, as the
    // page's save of an emptied bill asks.
    m_billsEmptied.clear();
    m_withdrawalsDropped.clear();
    QHash<int, int> deletions;
    for (auto step = steps.cbegin(); step != steps.cend(); ++step) {
        if (step.value() != KeptStep::Apply || rows.entry(step.key(), fKept) != 2)
            continue;
        const int bill = billOf(KeptChanges.value(rows.value(step.key(), fImportNo).toInt()).bookNo);
        if (bill > 0)
            ++deletions[bill];
    }
    for (auto bill = deletions.cbegin(); bill != deletions.cend(); ++bill) {
        // A bill with more lines than deletions keeps some of them, and one with no withdrawal row
        // has nothing to ask about.
        if (TAutoWithdrawal::BillLineCount(m_db, bill.key()) > bill.value()
            || TAutoWithdrawal::FindRow(m_db, bill.key()) <= 0)
            continue;
        // Recorded whatever the answer, so the apply step neither deletes nor follows the
        // withdrawal of an emptied bill that keeps it.
        m_billsEmptied.insert(bill.key());
        const Answer answer = ask(QStringLiteral("伝票番号 %1 のクレジットの明細は、すべて削除されます。\r"
                                                 "すでに登録してある自動引落データも削除しますか？")
                                      .arg(bill.key()));
        if (answer == Answer::Cancel)
            return false;
        if (answer == Answer::Yes)
            m_withdrawalsDropped.insert(bill.key());
    }
    return true;
}

// Makes the planned changes and deletions inside the save's transaction, after the new lines are
// inserted, using the master codes created for them; then settles each touched bill's withdrawal
// and records the file's mark.
void TImportRun::applyKeptEdits(const TImportRows &rows, const QHash<int, KeptStep> &steps, const TSavedCodes &codes)
{
    QSet<int> bills;
    for (auto step = steps.cbegin(); step != steps.cend(); ++step) {
        const int i = step.key();
        const TKeptChange change = KeptChanges.value(rows.value(i, fImportNo).toInt());
        // Leave steps are not touched, and AddAsNew rows were already inserted with the new lines.
        if (step.value() != KeptStep::Apply)
            continue;
        // A bill's withdrawal follows its lines as the page's save makes it.
        if (const int bill = billOf(change.bookNo); bill > 0)
            bills.insert(bill);
        if (rows.entry(i, fKept) == 2) {
            m_db.scalar(QStringLiteral("DELETE FROM Master WHERE DATANO = ?"), {change.bookNo});
            ++KeptDone.deleted;
            continue;
        }
        // What the user changed, and that alone: the fields that differ
        // between what the line held and what it was changed to. Its slip
        // stays its own.
        QStringList sets;
        QVariantList values;
        // A column goes into the UPDATE only when the file's before and after differ there, so a
        // field the book changed since, and the user did not, is kept.
        const auto set = [&](int column, const char *name, const QVariant &value) {
            if (change.before.value(column) == change.after.value(column))
                return;
            sets << QString::fromLatin1(name) + QStringLiteral(" = ?");
            values << value;
        };
        // Empty numbers are written as 0, as the insert of new lines writes them.
        const auto number = [&](int field) { return rows.isNull(i, field) ? QVariant(0) : rows.value(i, field); };
        const QDate date = rows.value(i, fRECDATE).toDate();
        const QVariant amount = rows.value(i, fKINGAKU);
        const QVariant kariSide = rows.value(i, fKARISIDE);
        set(2, "LOOKUPNO", number(fLOOKUPNO));
        set(3, "GYONO", number(fGYONO));
        set(ColDate, "RECDATE", date.isValid() ? QVariant(date.toString(Qt::ISODate)) : QVariant());
        set(ColDebit, "KARICODE", savedCode(HimokuConvert, codes.himoku, rows.entry(i, fKARICODE)));
        set(ColCredit, "KASICODE", savedCode(HimokuConvert, codes.himoku, rows.entry(i, fKASICODE)));
        set(ColAmount, "KINGAKU", amount.isNull() ? 0.0 : amount.value<Currency>().toDouble());
        set(8, "QUANTITY", rows.value(i, fQUANTITY));
        set(9, "ZEIATUKAI", ZeiConvert.ZeiOf(std::max(0, rows.entry(i, fZEIATUKAI))));
        set(ColItem, "HINMEICODE", savedCode(HinmeiConvert, codes.items, rows.entry(i, fHINMEICODE)));
        set(11, "SHOPCODE", savedCode(ShopConvert, codes.shops, rows.entry(i, fSHOPCODE)));
        set(12, "PERSONCODE", savedCode(PersonConvert, codes.persons, rows.entry(i, fPERSONCODE)));
        set(13, "KARISIDE", kariSide.isNull() ? QVariant() : QVariant(kariSide.toBool() ? 1 : 0));
        set(14, "RECKIND", number(fRECKIND));
        set(15, "STYLE", number(fSTYLE));
        set(16, "ORIGIN", number(fORIGIN));
        set(17, "RESERVED", rows.value(i, fRESERVED).toBool() ? 1 : 0);
        // A change that altered none of these columns writes nothing but still counts as changed.
        if (!sets.isEmpty()) {
            values << change.bookNo;
            m_db.scalar(QStringLiteral("UPDATE Master SET ") + sets.join(QStringLiteral(", "))
                            + QStringLiteral(" WHERE DATANO = ?"),
                        values);
        }
        ++KeptDone.changed;
    }
    // A withdrawal the user chose to drop is deleted by its row; an emptied bill whose withdrawal
    // is kept is left alone; any other bill's withdrawal follows its remaining lines.
    for (const int bill : std::as_const(bills)) {
        if (m_withdrawalsDropped.contains(bill))
            m_db.scalar(QStringLiteral("DELETE FROM Master WHERE DATANO = ?"), {TAutoWithdrawal::FindRow(m_db, bill)});
        else if (!m_billsEmptied.contains(bill))
            TAutoWithdrawal::Follow(m_db, bill);
    }
    // Marked last, after every edit, within the save's transaction.
    MarkKeptLinesTakenIn(m_db, KeptMark);
}
