/*
 * Tests the journal line data set on a fresh JournalBook that each test opens in init and closes
 * in cleanup. Most tests set the data set's Clt* entry settings (page, input style, origin, codes,
 * dates) before they append, insert, edit or post, because those settings decide a new line's
 * defaults and whether a line may be changed. Other tests cover the RecPos numbering, the lock and
 * foreign-line guard, SetMeisaiFieldValue writing picked values into one or all lines, call-back
 * attachments and pauses, the transfer amount columns, the order PrepareMeisaiLines gives to
 * loaded lines, and the generic data-set actions. Lock refusals are checked through a DialogQueue
 * that scripts the expected message and answer.
 */
#include <QtTest>

#include "DialogQueue.h"
#include "JournalBook.h"
#include "engine/DataSetActions.h"
#include "engine/MasterCodes.h"
#include "engine/MeisaiDefaults.h"
#include "platform/db/Abort.h"
#include "platform/db/DataSource.h"

// The journal data set: defaults of new lines, their order, the edit guard and
// the shared routines that write picked values.
class TestMeisaiClt : public QObject
{
    Q_OBJECT

private:
    // Reopened for every test by init, so no line or setting carries over from one test to the
    // next.
    JournalBook book;

    // An empty name gives -1 without a search; any other name is looked up in the book's cached
    // category array.
    int code(const QString &name) const
    {
        return name.isEmpty() ? -1 : FindHimokuCodeByName(name, &book.book().caches->AllHimokuArray);
    }
    // A null code field gives an empty string, which is what the data rows write as "" when a side
    // must stay empty.
    QString codeName(const Field *f) const
    {
        return f->isNull() ? QString() : FindHimokuName(f->asInteger(), &book.book().caches->AllHimokuArray);
    }
    // Posts a line with the given values (entry state table entry, expense page).
    void addLine(TMeisaiClientDataSet &m, const QDate &date, int style, int origin, int gyoNo = 1)
    {
        // append fills the defaults from the current Clt* settings first; the values set below
        // then overwrite them, so the caller's style and origin win over the data set's own.
        m.append();
        m.fieldByName("RECDATE")->setAsDate(date);
        m.fieldByName("STYLE")->setAsInteger(style);
        m.fieldByName("ORIGIN")->setAsInteger(origin);
        m.fieldByName("GYONO")->setAsInteger(gyoNo);
        m.fieldByName("KINGAKU")->setAsCurrency(Currency::fromDouble(100));
        m.post();
    }
    // Walks from first to eof, so it moves the cursor, and the order is that of the current index
    // (RecPos in insertedLinesKeepTheirPlace).
    QList<int> recPositions(TMeisaiClientDataSet &m)
    {
        QList<int> out;
        for (m.first(); !m.eof(); m.next())
            out << m.fieldByName("RecPos")->asInteger();
        return out;
    }

private slots:
    void init() { book.open(); }
    void cleanup() { book.close(); }

    // page and origin go through frameKindOf and style through inputModeOf; kari, kasi and self
    // are expected names, where "" means a null code; a null kariSide means a null KARISIDE; dated
    // tells whether RECDATE takes CltDate or stays null.
    void newLineDefaults_data()
    {
        QTest::addColumn<int>("page");
        QTest::addColumn<int>("style");
        QTest::addColumn<int>("origin");
        QTest::addColumn<QString>("kari");
        QTest::addColumn<QString>("kasi");
        QTest::addColumn<QString>("self");
        QTest::addColumn<QVariant>("kariSide");
        QTest::addColumn<int>("zei");
        QTest::addColumn<bool>("dated");
        // expense page, own category 食費 (tax 無指定), counterpart 現金, credit カードA
        QTest::newRow("expense table") << 2 << 1 << 2 << "食費" << "現金" << "" << QVariant() << 1 << true;
        QTest::newRow("expense receipt") << 2 << 2 << 2 << "" << "現金" << "" << QVariant() << 1 << true;
        // A bill takes the credit card as the credit side and sets KARISIDE to false, while a
        // table or receipt line leaves it null.
        QTest::newRow("expense bill") << 2 << 3 << 2 << "" << "カードA" << "" << QVariant(false) << 1 << false;
        QTest::newRow("expense free") << 2 << 7 << 2 << "" << "現金" << "" << QVariant() << 1 << false;
        QTest::newRow("expense voucher") << 2 << 8 << 2 << "" << "" << "" << QVariant() << 0 << false;
        // income page, own category 給与
        QTest::newRow("income table") << 1 << 1 << 1 << "現金" << "給与" << "" << QVariant() << 0 << true;
        QTest::newRow("income receipt") << 1 << 2 << 1 << "現金" << "" << "" << QVariant() << 0 << true;
        QTest::newRow("income bill") << 1 << 3 << 1 << "カードA" << "" << "" << QVariant(true) << 0 << false;
        // transfer page, own account 銀行A
        QTest::newRow("transfer table") << 3 << 1 << 3 << "銀行A" << "" << "銀行A" << QVariant() << 0 << true;
        // On the transfer page the own account follows the debit side: the table line shows 銀行A,
        // the voucher shows the card.
        QTest::newRow("transfer voucher") << 3 << 8 << 3 << "カードA" << "" << "カードA" << QVariant(true) << 0 << false;
        QTest::newRow("transfer free") << 3 << 7 << 3 << "" << "" << "" << QVariant() << 0 << false;
        // scheduled lines take the card's category and account by the card's kind
        QTest::newRow("scheduled expense") << 2 << 4 << 4 << "食費" << "現金" << "" << QVariant() << 1 << false;
        QTest::newRow("scheduled income") << 1 << 4 << 4 << "現金" << "給与" << "" << QVariant() << 1 << false;
        QTest::newRow("scheduled transfer") << 3 << 4 << 4 << "銀行A" << "現金" << "" << QVariant() << 1 << false;
    }
    void newLineDefaults()
    {
        QFETCH(int, page);
        QFETCH(int, style);
        QFETCH(int, origin);
        QFETCH(QString, kari);
        QFETCH(QString, kasi);
        QFETCH(QString, self);
        QFETCH(QVariant, kariSide);
        QFETCH(int, zei);
        QFETCH(bool, dated);
        TMeisaiClientDataSet &m = book.lines();
        // The entry state is reset first so that only the settings below feed the new line's
        // defaults.
        m.ResetEntryState();
        m.CltSyuSiIdo = frameKindOf(page);
        m.CltDataStyle = inputModeOf(style);
        m.CltOrigin = frameKindOf(origin);
        // Page 1 uses the salary category, page 2 food, and any other page the bank account.
        m.CltHimokuCODE = page == 1 ? book.salary : page == 2 ? book.food : book.bank;
        m.CltZeiAtukai = TTaxTreatment::Unspecified;
        m.CltRecAiteCODE = 100;
        m.CltCreditCODE = book.card;
        m.CltDate = QDate(2024, 5, 10);
        m.CltShopCODE = 7;
        // Every setting has to be in place before this append, because append reads them to fill
        // the line.
        m.append();
        QCOMPARE(codeName(m.fieldByName("KARICODE")), kari);
        QCOMPARE(codeName(m.fieldByName("KASICODE")), kasi);
        QCOMPARE(codeName(m.fieldByName("SelfCode")), self);
        QCOMPARE(m.fieldByName("KARISIDE")->value(), kariSide);
        QCOMPARE(m.fieldByName("ZEIATUKAI")->asInteger(), zei);
        // Only the table and receipt styles take CltDate; every other row expects a null date.
        QCOMPARE(m.fieldByName("RECDATE")->asDate(), dated ? QDate(2024, 5, 10) : QDate());
        QCOMPARE(m.fieldByName("STYLE")->asInteger(), style);
        QCOMPARE(m.fieldByName("ORIGIN")->asInteger(), origin);
        QCOMPARE(m.fieldByName("RESERVED")->asBoolean(), origin == 4);
        QCOMPARE(m.fieldByName("GYONO")->asInteger(), 1);
        QCOMPARE(m.fieldByName("RecPos")->asInteger(), 1);
        QCOMPARE(m.fieldByName("QUANTITY")->asFloat(), 1.0);
        QCOMPARE(m.fieldByName("SHOPCODE")->asInteger(), 7);
        // -1 means none: the row defaults stay.
        QCOMPARE(m.fieldByName("RECEIPTNO")->asInteger(), 0);
        QCOMPARE(m.fieldByName("LOOKUPNO")->asInteger(), 0);
        QCOMPARE(m.CltBusyState, TBusyState::Idle);
        // cancel drops the appended line, so nothing from one data row is stored.
        m.cancel();
    }

    void insertedLinesKeepTheirPlace()
    {
        TMeisaiClientDataSet &m = book.lines();
        // With the index on RecPos, record numbers follow RecPos, so setRecNo(3) lands on the line
        // at position 3.
        m.setIndexFieldNames("RecPos");
        m.CltDataStyle = TInputMode::Receipt;
        for (int i = 0; i < 5; ++i) {
            // Moving to the last line before each append puts the new line at the end: positions 1
            // to 5.
            m.last();
            m.append();
            m.post();
        }
        QCOMPARE(recPositions(m), (QList<int>{1, 2, 3, 4, 5}));
        m.setRecNo(3);
        // The inserted line takes position 3, and posting it moves the old 3, 4 and 5 to 4, 5 and
        // 6, so positions stay gapless and unique.
        m.insert();
        QCOMPARE(m.fieldByName("RecPos")->asInteger(), 3);
        m.post();
        QCOMPARE(recPositions(m), (QList<int>{1, 2, 3, 4, 5, 6}));
        QCOMPARE(m.recordCount(), 6);
        // The automatic-posting style adds no line, silently.
        m.CltDataStyle = TInputMode::AutoPosting;
        QVERIFY_THROWS_EXCEPTION(EAbort, m.append());
        // The refused append leaves the count at 6.
        QCOMPARE(m.recordCount(), 6);
    }

    // The table style (1) judges the lock by the shown day, CltDate: a null day or the lock date
    // itself locks even a later line. A slip style (2) judges by the line's own date. foreign
    // marks a line whose style or origin does not belong to the page.
    void guard_data()
    {
        QTest::addColumn<int>("style");
        QTest::addColumn<int>("page");
        QTest::addColumn<QDate>("lockDate");
        QTest::addColumn<QDate>("shownDay");
        QTest::addColumn<QDate>("lineDate");
        QTest::addColumn<int>("lineStyle");
        QTest::addColumn<int>("lineOrigin");
        QTest::addColumn<bool>("locked");
        QTest::addColumn<bool>("foreign");
        const QDate lock(2024, 4, 30);
        QTest::newRow("no lock date") << 2 << 2 << QDate() << QDate() << QDate(2000, 1, 1) << 2 << 2 << false << false;
        QTest::newRow("table day locked") << 1 << 2 << lock << lock << QDate(2024, 6, 1) << 1 << 2 << true << false;
        QTest::newRow("table day after") << 1 << 2 << lock << QDate(2024, 5, 1) << QDate(2024, 5, 1) << 1 << 2 << false
                                         << false;
        QTest::newRow("table no day") << 1 << 2 << lock << QDate() << QDate(2024, 6, 1) << 1 << 2 << true << false;
        QTest::newRow("slip line on lock") << 2 << 2 << lock << QDate(2024, 6, 1) << lock << 2 << 2 << true << false;
        QTest::newRow("slip line after") << 2 << 2 << lock << QDate() << QDate(2024, 5, 1) << 2 << 2 << false << false;
        QTest::newRow("receipt in table") << 1 << 2 << QDate() << QDate() << QDate() << 2 << 2 << false << true;
        QTest::newRow("free in table") << 1 << 2 << QDate() << QDate() << QDate() << 7 << 2 << false << true;
        // Income origin 1 in the expense table is foreign, but origin 1 on the receipt page
        // ("receipt in receipt") is not.
        QTest::newRow("income in expense table") << 1 << 2 << QDate() << QDate() << QDate() << 1 << 1 << false << true;
        QTest::newRow("income on transfer") << 3 << 3 << QDate() << QDate() << QDate() << 3 << 1 << false << true;
        QTest::newRow("transfer bill") << 3 << 3 << QDate() << QDate() << QDate() << 3 << 3 << false << false;
        QTest::newRow("receipt in receipt") << 2 << 2 << QDate() << QDate() << QDate() << 2 << 1 << false << false;
    }
    void guard()
    {
        QFETCH(int, style);
        QFETCH(int, page);
        QFETCH(QDate, lockDate);
        QFETCH(QDate, shownDay);
        QFETCH(QDate, lineDate);
        QFETCH(int, lineStyle);
        QFETCH(int, lineOrigin);
        QFETCH(bool, locked);
        QFETCH(bool, foreign);
        TMeisaiClientDataSet &m = book.lines();
        // Checked before any line exists: an empty data set is never foreign.
        QVERIFY(!m.IsForeignRecord());   // an empty data set
        m.CltDataStyle = TInputMode::Receipt;
        // The line is added under the Receipt style, and the settings under test are set only
        // afterwards, so they judge a line that is already stored.
        addLine(m, lineDate, lineStyle, lineOrigin);
        m.CltDataStyle = inputModeOf(style);
        m.CltSyuSiIdo = frameKindOf(page);
        m.CltLockDate = lockDate;
        m.CltDate = shownDay;
        QCOMPARE(m.IsLockedRecord(), locked);
        QCOMPARE(m.IsForeignRecord(), foreign);
        // Read-only is exactly locked or foreign.
        QCOMPARE(m.IsReadOnlyRecord(), locked || foreign);
    }

    void lockedLinesCannotBeChangedOrDeleted()
    {
        TMeisaiClientDataSet &m = book.lines();
        m.CltDataStyle = TInputMode::Receipt;
        addLine(m, QDate(2024, 4, 30), 2, 2);
        addLine(m, QDate(2024, 5, 1), 2, 2);
        book.book().values->CurLockDate = QDate(2024, 4, 30);
        // The book's lock date is copied into the data as well, so that the lines' data set sees
        // it.
        CopyLockDate(*book.data, book.book().values->CurLockDate);
        const QString message = QStringLiteral("ロックされた日付のデータは入力できません。");

        QVERIFY(m.locate("RECDATE", QDate(2024, 4, 30)));
        {
            DialogQueue dialogs;
            // Two answers are queued because edit and remove each show the message once.
            dialogs.answer(mrOk, message).answer(mrOk, message);
            QVERIFY_THROWS_EXCEPTION(EAbort, m.edit());
            QVERIFY_THROWS_EXCEPTION(EAbort, m.remove());
            QVERIFY(dialogs.done());
        }
        QCOMPARE(m.recordCount(), 2);
        // The refused edit does not leave the data set in edit state.
        QVERIFY(!m.isEditing());

        // A free line moved onto the lock date is refused and keeps its date.
        QVERIFY(m.locate("RECDATE", QDate(2024, 5, 1)));
        m.edit();
        {
            DialogQueue dialogs;
            dialogs.answer(mrOk, message);
            // "24/04/29" reads as 2024-04-29, which is before the lock date of 2024-04-30, so the
            // change is refused.
            QVERIFY_THROWS_EXCEPTION(EAbort, m.fieldByName("RECDATE")->setText("24/04/29"));
            QVERIFY(dialogs.done());
        }
        QCOMPARE(m.fieldByName("RECDATE")->asDate(), QDate(2024, 5, 1));
        // Once the edit is cancelled, the unlocked line can be removed, leaving one line.
        m.cancel();
        m.remove();
        QCOMPARE(m.recordCount(), 1);
    }

    void pickedValues()
    {
        TMeisaiClientDataSet &m = book.lines();
        m.CltSyuSiIdo = TFrameKind::Expense;
        m.CltOrigin = TFrameKind::Expense;
        m.CltDataStyle = TInputMode::Table;
        m.CltHimokuCODE = book.food;
        m.CltRecAiteCODE = 100;
        m.CltDate = QDate(2024, 5, 10);
        // KINGAKU is named as the amount column that picked values fill.
        m.SetAmountField(m.fieldByName("KINGAKU"));
        bool added = false;
        // Stores the item パン with tax treatment 2, amount 500 and quantity 2; added becomes true
        // because the name is new.
        const int bread = SaveHinmeiMaster(*book.data->HinmeiMstTbl, QStringLiteral("パン"), 2,
                                           Currency::fromDouble(500), 2.0, added);
        QVERIFY(added);
        int sums = 0;
        // Counts the requests to recompute totals; the attachment lasts until the end of the test.
        const TMeisaiHookAttachment hooks = m.AttachHooks({.OnNeedCalcSum = [&sums](DataSet &) { ++sums; }});

        // A new line takes the item's amount, quantity, tax treatment and name.
        SetMeisaiFieldValue(book.book(), m.fieldByName("HINMEICODE"), wmAdd, false, false, bread, true, true,
                            QStringLiteral("パン"), QDate(), -1);
        QCOMPARE(m.recordCount(), 1);
        QCOMPARE(m.fieldByName("KINGAKU")->asCurrency(), Currency::fromDouble(500));
        QCOMPARE(m.fieldByName("QUANTITY")->asFloat(), 2.0);
        QCOMPARE(m.fieldByName("ZEIATUKAI")->asInteger(), 2);
        QCOMPARE(m.fieldByName("HinmeiName")->asString(), QStringLiteral("パン"));
        // Picking the item asked for the totals at least once.
        QVERIFY(sums > 0);
        QVERIFY(m.Hooks().OnNeedCalcSum);   // put back

        // A line whose amount is set keeps it.
        m.edit();
        m.fieldByName("KINGAKU")->setAsCurrency(Currency::fromDouble(120));
        m.fieldByName("QUANTITY")->setAsFloat(1.0);
        m.post();
        // wmChange keeps the typed amount of 120, while the last argument, 2405, is written into
        // LOOKUPNO (-1 would leave it).
        SetMeisaiFieldValue(book.book(), m.fieldByName("HINMEICODE"), wmChange, false, false, bread, false, true,
                            QStringLiteral("パン"), QDate(), 2405);
        QCOMPARE(m.fieldByName("KINGAKU")->asCurrency(), Currency::fromDouble(120));
        QCOMPARE(m.fieldByName("LOOKUPNO")->asInteger(), 2405);

        // A picked date on or before the lock date is refused.
        m.CltLockDate = QDate(2024, 4, 30);
        {
            DialogQueue dialogs;
            dialogs.answer(mrOk, QStringLiteral("ロックされた日付のデータは入力できません。"));
            SetMeisaiFieldValue(book.book(), m.fieldByName("RECDATE"), wmChange, false, false, 0, false, false,
                                QString(), QDate(2024, 4, 30), -1);
            QVERIFY(dialogs.done());
        }
        // The refused date leaves RECDATE at 2024-05-10.
        QCOMPARE(m.fieldByName("RECDATE")->asDate(), QDate(2024, 5, 10));
        m.CltLockDate = QDate();

        // All lines: lines of other styles are passed over unless all-lines editing is on.
        m.CltDataStyle = TInputMode::Receipt;
        m.append();
        m.post();
        m.CltDataStyle = TInputMode::Table;
        // The table line gets 1, and the receipt line already had 1 from its defaults, so this
        // call alone cannot show which lines it reached.
        SetMeisaiFieldValue(book.book(), m.fieldByName("ZEIATUKAI"), wmChange, false, true, 1, false, false, QString(),
                            QDate(), -1);
        QList<int> taxes;
        for (m.first(); !m.eof(); m.next())
            taxes << m.fieldByName("ZEIATUKAI")->asInteger();
        QCOMPARE(taxes, (QList<int>{1, 1}));   // the receipt line kept 1 from its defaults
        SetMeisaiFieldValue(book.book(), m.fieldByName("ZEIATUKAI"), wmChange, false, true, 2, false, false, QString(),
                            QDate(), -1);
        taxes.clear();
        for (m.first(); !m.eof(); m.next())
            taxes << m.fieldByName("STYLE")->asInteger() * 10 + m.fieldByName("ZEIATUKAI")->asInteger();
        QCOMPARE(taxes, (QList<int>{12, 21}));
        // With all-lines editing on, the value 0 reaches both lines.
        m.CltEditAllLines = true;
        SetMeisaiFieldValue(book.book(), m.fieldByName("ZEIATUKAI"), wmChange, false, true, 0, false, false, QString(),
                            QDate(), -1);
        taxes.clear();
        for (m.first(); !m.eof(); m.next())
            taxes << m.fieldByName("ZEIATUKAI")->asInteger();
        QCOMPARE(taxes, (QList<int>{0, 0}));
    }

    // A set of call-backs lives as long as its attachment and no longer: a
    // second attach takes its place, the first holder's end then leaves the
    // second set alone, a paused totals call-back does not come back over the
    // newer set, and a holder that outlives its data set ends quietly.
    void hooksLiveWithTheirAttachment()
    {
        auto ds = std::make_unique<TMeisaiClientDataSet>();
        int first = 0, second = 0;
        auto a = std::make_unique<TMeisaiHookAttachment>(
            ds->AttachHooks({.OnNeedCalcSum = [&first](DataSet &) { ++first; }}));
        QVERIFY(a->IsAttached());
        {
            // While the pause is in effect, the data set has no totals call-back.
            TCalcSumPause pause(*ds);
            QVERIFY(!ds->Hooks().OnNeedCalcSum);
            // Attaching b during the pause displaces a, so a no longer counts as attached.
            TMeisaiHookAttachment b = ds->AttachHooks({.OnNeedCalcSum = [&second](DataSet &) { ++second; }});
            QVERIFY(!a->IsAttached());
            // Destroying a now leaves b's set in place.
            a.reset();
            // Resume does not bring a's call-back back: only the second counter moves when the
            // call-back is invoked.
            pause.Resume();
            QVERIFY(ds->Hooks().OnNeedCalcSum);
            ds->Hooks().OnNeedCalcSum(*ds);
            QCOMPARE(second, 1);
            QCOMPARE(first, 0);
            // A moved holder hands its hold on; the emptied one lets go of nothing.
            TMeisaiHookAttachment moved = std::move(b);
            // Detaching the moved-from holder changes nothing; the call-back stays with moved.
            b.Detach();
            QVERIFY(ds->Hooks().OnNeedCalcSum);
            QVERIFY(moved.IsAttached());
        }
        // Leaving the scope ends moved's hold, so no totals call-back remains.
        QVERIFY(!ds->Hooks().OnNeedCalcSum);

        TMeisaiHookAttachment c = ds->AttachHooks({.OnAfterScrolled = [](DataSet &) {}});
        // The data set is destroyed while c still exists; c then reports not attached, and its
        // Detach does nothing.
        ds.reset();
        QVERIFY(!c.IsAttached());
        c.Detach();
    }

    void transferAmountColumns()
    {
        TMeisaiClientDataSet &m = book.lines();
        m.CltSyuSiIdo = TFrameKind::Transfer;
        m.CltOrigin = TFrameKind::Transfer;
        m.CltDataStyle = TInputMode::Table;
        m.CltHimokuCODE = book.bank;
        int changes = 0;
        const TMeisaiHookAttachment hooks = m.AttachHooks({.OnFieldChange = [&changes](Field &) { ++changes; }});
        m.append();
        // 100 is the counterpart; the own account comes from CltHimokuCODE, which is book.bank.
        m.fieldByName("AiteCode")->setAsInteger(100);
        m.fieldByName("KasiGaku")->setAsCurrency(Currency::fromDouble(50));
        // Typing in the debit column sets KINGAKU to 3000, puts the own account on the debit side
        // and the counterpart on the credit side, and clears the earlier credit amount of 50 and
        // KARISIDE.
        m.fieldByName("KariGaku")->setText("3000");
        QCOMPARE(m.fieldByName("KINGAKU")->asCurrency(), Currency::fromDouble(3000));
        QCOMPARE(m.fieldByName("KARICODE")->asInteger(), book.bank);
        QCOMPARE(m.fieldByName("KASICODE")->asInteger(), 100);
        QVERIFY(m.fieldByName("KasiGaku")->isNull());
        QVERIFY(m.fieldByName("KARISIDE")->isNull());
        // The credit column swaps the sides.
        m.fieldByName("KasiGaku")->setText("200");
        QCOMPARE(m.fieldByName("KARICODE")->asInteger(), 100);
        QCOMPARE(m.fieldByName("KASICODE")->asInteger(), book.bank);
        QVERIFY(m.fieldByName("KariGaku")->isNull());
        // The field-change call-back fired at least once for each of the two side changes.
        QVERIFY(changes >= 2);
        m.post();
    }

    void preparedLinesAreOrdered()
    {
        TMeisaiClientDataSet &m = book.lines();
        m.CltDataStyle = TInputMode::Receipt;
        m.CltOrigin = TFrameKind::Expense;
        m.CltSyuSiIdo = TFrameKind::Expense;
        // (origin, style, gyono) in load order
        const QList<QList<int>> rows{{2, 1, 2}, {2, 1, 1}, {1, 1, 1}, {2, 2, 1}, {2, 5, 1}, {3, 7, 1}};
        for (const QList<int> &r : rows)
            addLine(m, QDate(2024, 5, 1), r[1], r[0], r[2]);
        // Merging the change log makes the rows count as stored, so the changeCount of 0 below
        // shows that preparing them records no change.
        m.mergeChangeLog();
        PrepareMeisaiLines(*book.data);
        QList<int> order;
        for (m.first(); !m.eof(); m.next())
            order << m.fieldByName("ORIGIN")->asInteger() * 100 + m.fieldByName("STYLE")->asInteger() * 10
                         + m.fieldByName("GYONO")->asInteger();
        // other origins first, by ORIGIN; then the page's own lines: automatic, receipt, table
        QCOMPARE(order, (QList<int>{111, 371, 251, 221, 211, 212}));
        QCOMPARE(m.changeCount(), 0);
        // Preparing the lines leaves bulk editing and field-event suspension off.
        QVERIFY(!book.data->BulkEditing && !book.data->SuspendFieldEvents);
    }

    void dataSetActions()
    {
        TMeisaiClientDataSet &clip = *CopyClt(book.dm->bookData());
        // Emptied so that the actions start from a data set with no record.
        clip.emptyDataSet();
        DataSource source(&clip);
        TDataSetConfirmDelete remove(TestWindows::scripted());
        TDataSetUndo undo;
        TDataSetAppend append;
        TDataSetCopy copy;
        // Without a data source no action is enabled.
        for (TDataSetAction *a : std::initializer_list<TDataSetAction *>{&remove, &undo, &append, &copy})
            QVERIFY(!a->isEnabled());   // no target yet
        for (TDataSetAction *a : std::initializer_list<TDataSetAction *>{&remove, &undo, &append, &copy})
            a->setDataSource(&source);
        // On an empty data set only append is enabled; remove, copy and undo need a record or a
        // change.
        QVERIFY(!remove.isEnabled() && !copy.isEnabled() && !undo.isEnabled());
        QVERIFY(append.isEnabled());
        append.trigger();
        clip.post();
        QCOMPARE(clip.recordCount(), 1);
        QVERIFY(remove.isEnabled() && copy.isEnabled() && undo.isEnabled());
        {
            DialogQueue dialogs;
            // The confirm dialog is answered Cancel, so the record stays.
            dialogs.answer(mrCancel, QStringLiteral("レコードを削除してもよいですか？"));
            remove.trigger();
            QVERIFY(dialogs.done());
        }
        QCOMPARE(clip.recordCount(), 1);
        {
            DialogQueue dialogs;
            dialogs.answer(mrOk, QStringLiteral("レコードを削除してもよいですか？"));
            remove.trigger();
            QVERIFY(dialogs.done());
        }
        QCOMPARE(clip.recordCount(), 0);
        // With no record left, remove is disabled again, while undo still brings the deleted
        // record back.
        QVERIFY(!remove.isEnabled());
        undo.trigger();   // the delete comes back
        QCOMPARE(clip.recordCount(), 1);
        // With the data set taken away, triggering remove does nothing and it stays disabled.
        source.setDataSet(nullptr);
        remove.trigger();
        QVERIFY(!remove.isEnabled());
    }
};

// Generates the main function that runs every private slot of TestMeisaiClt as a test, with init
// and cleanup around each one.
QTEST_MAIN(TestMeisaiClt)
#include "tst_meisaiclt.moc"
