/*
 * Checks how the journal's line dataset turns typed text into stored values and stored values into
 * shown text: category codes per page kind, amounts with simple arithmetic, dates against the lock
 * date, names of items, shops and persons, tax and reserved flags, the closing-day query's
 * choices, and a slip header whose values reach its lines. Each slot works on a book opened in
 * init and closed in cleanup, so no row sees another row's edits. Most cases call setText on a
 * field and then compare the stored value, the shown text and any Exception message against the
 * data row.
 */
#include <QtTest>

#include "DialogQueue.h"
#include "JournalBook.h"
#include "engine/MasterCodes.h"
#include "platform/db/Query.h"
#include "platform/system/Exception.h"

using namespace Qt::StringLiterals;

// What the user types into the journal columns and what the columns show.
class TestFieldRules : public QObject
{
    Q_OBJECT

private:
    // Opened by init and closed by cleanup around every test function and every data row, so each
    // case starts from the same book.
    JournalBook book;

    // A line being edited on the page kind, with the field holding initial.
    TMeisaiClientDataSet &newLine(int syuSiIdo, bool codeInput)
    {
        // The page kind, origin, input mode and code-input flag are set on the dataset before
        // append, so the new row is created with them.
        TMeisaiClientDataSet &m = book.lines();
        m.CltSyuSiIdo = frameKindOf(syuSiIdo);
        m.CltOrigin = frameKindOf(syuSiIdo);
        m.CltDataStyle = TInputMode::Table;
        m.CltCodeInput = codeInput;
        m.append();
        return m;
    }
    // "#name" is the code of that category as digits, other texts stand as they are.
    QString expand(const QString &text) const
    {
        // Example: "#食費" becomes the decimal code that FindHimokuCodeByName finds for 食費 in
        // AllHimokuArray. The code is not known when the data rows are written, so the rows carry
        // "#name" and the test expands it here.
        if (text.startsWith(QLatin1Char('#')))
            return QString::number(FindHimokuCodeByName(text.mid(1), &book.book().caches->AllHimokuArray));
        return text;
    }

private slots:
    void init() { book.open(); }
    void cleanup() { book.close(); }

    // Pages are 1 for income, 2 for expense and 3 for transfer, as the row groups below show; each
    // row gives the field, what it holds first, the typed text, the name it should hold after, and
    // any refusal message.
    void typedCategoryCodes_data()
    {
        QTest::addColumn<int>("page");
        QTest::addColumn<bool>("codeInput");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("initial");   // a category name, or empty
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("expected");  // a category name, or empty for an empty field
        QTest::addColumn<QString>("refusal");   // what the user is told when the text is refused (%1: as typed)
        // The two refusal texts differ: a name not in the list is told as a name, while digits
        // typed with code input on are told as a code.
        const auto noSuchCategory = [](const QString &name) {
            return u"「%1」という名前の費目はありません。\r費目は一覧にある名前をそのとおりに入力するか、"
                   "一覧から選んでください。"_s.arg(name);
        };
        const auto noSuchCode = [](const QString &code) {
            return u"「%1」というコードの費目はありません。\r費目は一覧にあるコードか名前を入力するか、"
                   "一覧から選んでください。"_s.arg(code);
        };
        // expense page: KARICODE among expense categories, the others among accounts
        QTest::newRow("expense name") << 2 << false << "KARICODE" << "" << "食費" << "食費" << QString();
        // A refused name leaves the cell's old category in place; the expected column repeats the
        // initial name.
        QTest::newRow("expense unknown name keeps") << 2 << false << "KARICODE" << "食費" << "無い費目" << "食費" << noSuchCategory(u"無い費目"_s);
        QTest::newRow("expense account not in list") << 2 << false << "KARICODE" << "食費" << "銀行A" << "食費" << noSuchCategory(u"銀行A"_s);
        QTest::newRow("expense counterpart account") << 2 << false << "KASICODE" << "" << "銀行A" << "銀行A" << QString();
        QTest::newRow("empty text empties") << 2 << false << "KARICODE" << "食費" << "" << "" << QString();
        // With code input on, "#食費" is typed as 食費's digits and is taken as that category.
        QTest::newRow("code") << 2 << true << "KARICODE" << "" << "#食費" << "食費" << QString();
        // A code no row of the list has keeps what the cell held and names the code.
        QTest::newRow("code below 100 keeps") << 2 << true << "KARICODE" << "食費" << "99" << "食費" << noSuchCode(u"99"_s);
        // 銀行A's code exists but is not among the expense categories, so it is refused; "%1" is
        // replaced by the expanded digits in typedCategoryCodes, as the code is only known at run
        // time.
        QTest::newRow("unlisted code keeps") << 2 << true << "KARICODE" << "食費" << "#銀行A" << "食費" << noSuchCode(u"%1"_s);
        QTest::newRow("unlisted code on an empty cell") << 2 << true << "KARICODE" << "" << "4321" << "" << noSuchCode(u"4321"_s);
        // Without code input the digits of 食費's code are read as a name, and no category has that
        // name, so the cell keeps 食費.
        QTest::newRow("digits are a name without code input") << 2 << false << "KARICODE" << "食費" << "#食費"
                                                               << "食費" << noSuchCategory(u"%1"_s);
        // income page: KARICODE among accounts, the others among income categories
        QTest::newRow("income account") << 1 << false << "KARICODE" << "" << "銀行A" << "銀行A" << QString();
        // On the income page KASICODE takes income categories only, so 現金 is refused in the next
        // row.
        QTest::newRow("income own") << 1 << false << "KASICODE" << "" << "給与" << "給与" << QString();
        QTest::newRow("income own refuses account") << 1 << false << "KASICODE" << "給与" << "現金" << "給与" << noSuchCategory(u"現金"_s);
        // transfer page: every visible row
        QTest::newRow("transfer self") << 3 << false << "SelfCode" << "" << "銀行A" << "銀行A" << QString();
        QTest::newRow("transfer other") << 3 << false << "AiteCode" << "" << "食費" << "食費" << QString();
    }
    void typedCategoryCodes()
    {
        QFETCH(int, page);
        QFETCH(bool, codeInput);
        QFETCH(QString, field);
        QFETCH(QString, initial);
        QFETCH(QString, typed);
        QFETCH(QString, expected);
        QFETCH(QString, refusal);
        // The initial value is stored by code through setAsInteger; an empty initial leaves the
        // field null.
        TMeisaiClientDataSet &m = newLine(page, codeInput);
        Field *f = m.fieldByName(field);
        if (initial.isEmpty())
            f->clear();
        else
            f->setAsInteger(FindHimokuCodeByName(initial, &book.book().caches->AllHimokuArray));
        QString told;
        // A refused text throws an Exception; its message is kept so that an accepted text leaves
        // told empty.
        try {
            f->setText(expand(typed));
        } catch (const Exception &e) {
            told = e.message();
        }
        // The refusal's "%1" is replaced by the expanded text. Example: for "#銀行A", with 銀行A's
        // code as 1234, noSuchCode("%1") becomes 「1234」というコードの費目はありません…
        QCOMPARE(told, QString(refusal).replace(u"%1"_s, expand(typed)));
        // An empty expected name means the field must be null, not zero.
        if (expected.isEmpty()) {
            QVERIFY(f->isNull());
        } else {
            QCOMPARE(f->asInteger(), FindHimokuCodeByName(expected, &book.book().caches->AllHimokuArray));
            // The column shows the name of the code it holds.
            QCOMPARE(f->displayText(), expected);
        }
    }

    // After post the row is no longer being edited, so setText leaves the stored 食費 code as it was
    // and throws nothing.
    void typedCodeIgnoredWhileBrowsing()
    {
        TMeisaiClientDataSet &m = newLine(2, false);
        m.fieldByName("KARICODE")->setAsInteger(book.food);
        m.post();
        m.fieldByName("KARICODE")->setText(QStringLiteral("給与"));
        QCOMPARE(m.fieldByName("KARICODE")->asInteger(), book.food);
    }

    void amounts_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<qint64>("current");
        // The expected column uses -1 to mean that the typed text is refused, since no valid
        // amount in these rows is negative.
        QTest::addColumn<qint64>("expected");   // -1: refused
        QTest::newRow("plain") << "1200" << qint64(0) << qint64(1200);
        QTest::newRow("separators") << "1,200" << qint64(0) << qint64(1200);
        QTest::newRow("product") << "300*4" << qint64(0) << qint64(1200);
        // 1000/3 is 333.33…, stored as 333.
        QTest::newRow("quotient rounded") << "1000/3" << qint64(0) << qint64(333);
        // An operator with nothing before it works on the current amount: 600 * 2 gives 1200.
        QTest::newRow("on the current amount") << "*2" << qint64(600) << qint64(1200);
        QTest::newRow("letters") << "12a" << qint64(500) << qint64(-1);
        // Only one operator is accepted, so 1+2+3 is refused and the amount stays 500.
        QTest::newRow("two operators") << "1+2+3" << qint64(500) << qint64(-1);
        QTest::newRow("division by zero") << "10/0" << qint64(500) << qint64(-1);
    }
    void amounts()
    {
        QFETCH(QString, typed);
        QFETCH(qint64, current);
        QFETCH(qint64, expected);
        TMeisaiClientDataSet &m = newLine(2, false);
        // The same typed text goes through each of the three amount fields, each first set to the
        // current amount.
        for (const char *name : {"KINGAKU", "KariGaku", "KasiGaku"}) {
            Field *f = m.fieldByName(name);
            f->setAsCurrency(Currency::fromDouble(double(current)));
            if (expected < 0) {
                // A refusal throws Exception and leaves the amount the field held before.
                QVERIFY_THROWS_EXCEPTION(Exception, f->setText(typed));
                QCOMPARE(f->asCurrency(), Currency::fromDouble(double(current)));
            } else {
                f->setText(typed);
                QCOMPARE(f->asCurrency(), Currency::fromDouble(double(expected)));
            }
        }
        // The editor lets the operators through, but no exponent.
        Field *amount = m.fieldByName("KINGAKU");
        // Operators and the separator pass the editor's character check, but E and e do not, so no
        // exponent can be typed.
        QVERIFY(amount->isValidChar('*') && amount->isValidChar('/') && amount->isValidChar(','));
        QVERIFY(!amount->isValidChar('E') && !amount->isValidChar('e'));
        // A category field lets kanji through, so names can be typed in it.
        QVERIFY(m.fieldByName("KARICODE")->isValidChar(QChar(u'食')));
    }

    void datesAndLock_data()
    {
        QTest::addColumn<QDate>("lockDate");
        QTest::addColumn<QString>("typed");
        // Refused rows expect 2024/06/10, the value the test stores before typing.
        QTest::addColumn<QDate>("expected");   // the old value when refused
        QTest::addColumn<QString>("message");
        const QDate old(2024, 6, 10);
        QTest::newRow("date") << QDate() << "24/05/01" << QDate(2024, 5, 1) << "";
        QTest::newRow("four-digit year") << QDate() << "2024/05/02" << QDate(2024, 5, 2) << "";
        // Dates outside 1980/01/01 to 2079/12/31, or not a calendar date at all, give this longer
        // message naming the text.
        QTest::newRow("no date") << QDate() << "24/13/45" << old
                                 << "無効な日付です。「24/13/45」は日付として読めません（1980/01/01 から 2079/12/31 までの日付を入れてください）。";
        QTest::newRow("letters") << QDate() << "abc" << old << "無効な日付です。";
        // A date on the lock date is refused as well as one before it; the next day is taken.
        QTest::newRow("on the lock date") << QDate(2024, 4, 30) << "24/04/30" << old
                                          << "ロックされた日付のデータは入力できません。";
        QTest::newRow("before the lock date") << QDate(2024, 4, 30) << "23/12/31" << old
                                              << "ロックされた日付のデータは入力できません。";
        QTest::newRow("a day after") << QDate(2024, 4, 30) << "24/05/01" << QDate(2024, 5, 1) << "";
    }
    void datesAndLock()
    {
        QFETCH(QDate, lockDate);
        QFETCH(QString, typed);
        QFETCH(QDate, expected);
        QFETCH(QString, message);
        TMeisaiClientDataSet &m = newLine(2, false);
        Field *date = m.fieldByName("RECDATE");
        // The field holds 2024/06/10 before typing, so a refused text can be seen to keep it.
        date->setAsDate(QDate(2024, 6, 10));
        book.book().values->CurLockDate = lockDate;
        DialogQueue dialogs;
        // When a refusal is expected, its message is queued with mrOk as the answer before setText
        // runs.
        if (!message.isEmpty())
            dialogs.answer(mrOk, message);
        try {
            date->setText(typed);
            QVERIFY(message.isEmpty());
        } catch (const EAbort &) {
            QVERIFY(!message.isEmpty());
        }
        QCOMPARE(date->asDate(), expected);
        QVERIFY(dialogs.done());
        // The shown format and edit mask are checked for every row, refused or not.
        QCOMPARE(date->displayFormat(), QStringLiteral("yy.MM.dd ddd"));
        QCOMPARE(date->editMask(), QStringLiteral("!99/99/99;1;_"));
    }

    void typedNames_data()
    {
        QTest::addColumn<bool>("codeInput");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("typed");
        // 1000 is not a code but a marker for the existing row's code; -1 marks a new name with no
        // code yet, and 0 an empty cell.
        QTest::addColumn<int>("expectedCode");   // 1000: the existing row's code
        QTest::addColumn<QString>("expectedName");
        QTest::addColumn<QString>("refusal");
        QTest::newRow("existing item") << false << "HinmeiName" << "牛乳" << 1000 << "牛乳" << QString();
        QTest::newRow("new item") << false << "HinmeiName" << "パン" << -1 << "パン" << QString();
        QTest::newRow("empty") << false << "HinmeiName" << "" << 0 << "" << QString();
        // 消費税 is typed as a new item, so it gets -1 rather than an existing item's code.
        QTest::newRow("system item is no user item") << false << "HinmeiName" << "消費税" << -1 << "消費税" << QString();
        QTest::newRow("digits without code input") << false << "HinmeiName" << "123" << -1 << "123" << QString();
        // With code input on, a leading apostrophe makes the digits a name; the apostrophe is not
        // stored.
        QTest::newRow("apostrophe forces a name") << true << "HinmeiName" << "'123" << -1 << "123" << QString();
        QTest::newRow("code of the item") << true << "HinmeiName" << "#" << 1000 << "牛乳" << QString();
        // A code no item has keeps the cell as it was and says how a name of digits is typed.
        QTest::newRow("unknown code keeps") << true << "HinmeiName" << "123" << 0 << ""
                                            << u"「123」というコードの品名はありません。\r名前として入力するときは、先頭に ' を付けてください。"_s;
        QTest::newRow("existing shop") << false << "ShopName" << "角の店" << 1000 << "角の店" << QString();
        QTest::newRow("new person") << false << "PersonName" << "太郎" << -1 << "太郎" << QString();
    }
    void typedNames()
    {
        QFETCH(bool, codeInput);
        QFETCH(QString, field);
        QFETCH(QString, typed);
        QFETCH(int, expectedCode);
        QFETCH(QString, expectedName);
        const int milk = GetOrAddMasterCode(*book.data->HinmeiMstTbl, QStringLiteral("牛乳"));
        const int shop = GetOrAddMasterCode(*book.data->ShopMstTbl, QStringLiteral("角の店"));
        // The test relies on both codes being above 100.
        QVERIFY(milk > 100 && shop > 100);
        // Each name field has its own code field; rows for PersonName have no existing row, so
        // existing falls back to milk.
        const QString codeField = field == "HinmeiName" ? "HINMEICODE" : field == "ShopName" ? "SHOPCODE" : "PERSONCODE";
        const int existing = field == "ShopName" ? shop : milk;
        QFETCH(QString, refusal);
        TMeisaiClientDataSet &m = newLine(2, codeInput);
        QString told;
        try {
            // The "#" row types milk's code as digits, taken only with code input on.
            m.fieldByName(field)->setText(typed == "#" ? QString::number(milk) : typed);
        } catch (const Exception &e) {
            told = e.message();
        }
        QCOMPARE(told, refusal);
        // The 1000 marker is replaced by the code of the existing item or shop.
        QCOMPARE(m.fieldByName(codeField)->asInteger(), expectedCode == 1000 ? existing : expectedCode);
        QCOMPARE(m.fieldByName(field)->asString(), expectedName);
    }

    void shownTexts_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QString>("shown");
        QTest::newRow("tax none") << "ZEIATUKAI" << QVariant(0) << "";
        QTest::newRow("tax inside") << "ZEIATUKAI" << QVariant(1) << "内税";
        QTest::newRow("tax outside") << "ZEIATUKAI" << QVariant(2) << "外税";
        QTest::newRow("tax unset") << "ZEIATUKAI" << QVariant(3) << "";
        // A value outside the column's table shows as its number.
        QTest::newRow("tax out of table") << "ZEIATUKAI" << QVariant(7) << "7";
        QTest::newRow("origin") << "ORIGIN" << QVariant(4) << "予約";
        QTest::newRow("origin out of table") << "ORIGIN" << QVariant(9) << "9";
        QTest::newRow("style") << "STYLE" << QVariant(8) << "金券購入";
        QTest::newRow("style out of table") << "STYLE" << QVariant(0) << "0";
        QTest::newRow("reserved") << "RESERVED" << QVariant(true) << "未";
        QTest::newRow("booked") << "RESERVED" << QVariant(false) << "済";
        // An empty RESERVED shows the same text as false.
        QTest::newRow("empty counts as booked") << "RESERVED" << QVariant() << "済";
        // A code that no category has shows nothing.
        QTest::newRow("unknown category") << "KARICODE" << QVariant(4321) << "";
    }
    void shownTexts()
    {
        QFETCH(QString, field);
        QFETCH(QVariant, value);
        QFETCH(QString, shown);
        TMeisaiClientDataSet &m = newLine(2, false);
        m.fieldByName(field)->setValue(value);
        QCOMPARE(m.fieldByName(field)->displayText(), shown);
    }

    void typedTaxAndReserved_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QVariant>("initial");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QVariant>("expected");
        QTest::addColumn<bool>("refused");
        QTest::newRow("対象外") << "ZEIATUKAI" << QVariant(2) << "対象外" << QVariant(0) << false;
        QTest::newRow("empty tax") << "ZEIATUKAI" << QVariant(2) << "" << QVariant(0) << false;
        QTest::newRow("内") << "ZEIATUKAI" << QVariant(2) << "内" << QVariant(1) << false;
        QTest::newRow("外税") << "ZEIATUKAI" << QVariant(1) << "外税" << QVariant(2) << false;
        QTest::newRow("2") << "ZEIATUKAI" << QVariant(0) << "2" << QVariant(2) << false;
        // A text the column does not take is refused, naming it; the field keeps its value.
        QTest::newRow("無指定 cannot be typed") << "ZEIATUKAI" << QVariant(1) << "無指定" << QVariant(1) << true;
        QTest::newRow("3 cannot be typed") << "ZEIATUKAI" << QVariant(1) << "3" << QVariant(1) << true;
        QTest::newRow("記入済み") << "RESERVED" << QVariant(true) << "記入済み" << QVariant(false) << false;
        QTest::newRow("empty reserved") << "RESERVED" << QVariant(true) << "" << QVariant(false) << false;
        QTest::newRow("未記入") << "RESERVED" << QVariant(false) << "未記入" << QVariant(true) << false;
        // Only the texts listed above are taken for RESERVED; any other text is refused and the
        // flag stays false.
        QTest::newRow("other refused") << "RESERVED" << QVariant(false) << "たぶん" << QVariant(false) << true;
    }
    void typedTaxAndReserved()
    {
        QFETCH(QString, field);
        QFETCH(QVariant, initial);
        QFETCH(QString, typed);
        QFETCH(QVariant, expected);
        QFETCH(bool, refused);
        TMeisaiClientDataSet &m = newLine(2, false);
        Field *f = m.fieldByName(field);
        f->setValue(initial);
        QString told;
        try {
            f->setText(typed);
        } catch (const Exception &e) {
            told = e.message();
        }
        QCOMPARE(f->value(), expected);
        QCOMPARE(!told.isEmpty(), refused);
        if (refused)
            QVERIFY2(told.startsWith(u"「%1」は"_s.arg(typed)), qPrintable(told));
    }

    void closingDayTexts_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("stored");
        QTest::addColumn<QString>("shown");
        QTest::newRow("month end") << "SIMEBI" << "月末" << 31 << "月末";
        QTest::newRow("none") << "SIMEBI" << "なし" << -1 << "なし";
        QTest::newRow("day") << "SIMEBI" << "25" << 25 << "25";
        QTest::newRow("shift before") << "SIMESHIFT" << "一ヶ月前" << -1 << "一ヶ月前";
        QTest::newRow("shift after") << "SIMESHIFT" << "一ヶ月後" << 1 << "一ヶ月後";
        // An unknown text gives 1 for the shift, shown as 一ヶ月後.
        QTest::newRow("shift unknown") << "SIMESHIFT" << "何か" << 1 << "一ヶ月後";
        // An unknown text gives 0 for the added day, shown as そのまま.
        QTest::newRow("add day unknown") << "SIMEADDDAY" << "何か" << 0 << "そのまま";
        QTest::newRow("add day before") << "SIMEADDDAY" << "さらにその前日" << -1 << "さらにその前日";
    }
    void closingDayTexts()
    {
        QFETCH(QString, field);
        QFETCH(QString, typed);
        QFETCH(int, stored);
        QFETCH(QString, shown);
        // The query is reopened with Code set to 100 for each row, edited, and cancelled at the
        // end, so no row's change is saved.
        Query &q = *book.data->PageSimebiSql;
        q.close();
        q.paramByName("Code").setValue(100);
        q.open();
        q.edit();
        q.fieldByName(field)->setText(typed);
        QCOMPARE(q.fieldByName(field)->asInteger(), stored);
        QCOMPARE(q.fieldByName(field)->displayText(), shown);
        q.cancel();
    }

    void closingDayRefusesNonNumber()
    {
        Query &q = *book.data->PageSimebiSql;
        q.close();
        q.paramByName("Code").setValue(100);
        q.open();
        q.edit();
        q.fieldByName("SIMEBI")->setAsInteger(20);
        // A day in kanji throws EConvertError and the 20 set before stays.
        QVERIFY_THROWS_EXCEPTION(EConvertError, q.fieldByName("SIMEBI")->setText("二十日"));
        QCOMPARE(q.fieldByName("SIMEBI")->asInteger(), 20);
        // A value out of the names' range shows as its number.
        q.fieldByName("SIMEHOLIDAYSHIFT")->setAsInteger(42);
        QCOMPARE(q.fieldByName("SIMEHOLIDAYSHIFT")->displayText(), QStringLiteral("42"));
        q.cancel();
    }

    // Two lines are posted, the second in Receipt mode on 2024/05/10, and the change log is merged
    // before the slip dataset is opened on the same book.
    void slipHeaderSpreadsOverItsLines()
    {
        TMeisaiClientDataSet &lines = newLine(2, false);
        lines.post();
        lines.CltDataStyle = TInputMode::Receipt;
        lines.CltDate = QDate(2024, 5, 10);
        lines.append();
        lines.post();
        lines.mergeChangeLog();
        TMeisaiClientDataSet &slips = *ReceiptClt(book.dm->bookData());
        QVERIFY(slips.CltCheckPayDate);
        slips.setCommandText(QStringLiteral("SELECT RECEIPTNO, KINGAKU, ORIGIN FROM MASTER.DB WHERE DATANO < 0"));
        slips.open();
        slips.append();
        // A new slip has no number yet and starts on the shown day.
        QCOMPARE(slips.fieldByName("RECEIPTNO")->asInteger(), -1);
        QCOMPARE(slips.fieldByName("RECEIPTNO")->displayText(), QString());
        QCOMPARE(slips.fieldByName("LookupNo")->asInteger(), -1);
        QCOMPARE(slips.fieldByName("RecDate")->asDate(), QDate(2024, 5, 10));

        slips.fieldByName("RecDate")->setText("24/05/12");
        slips.fieldByName("ShopName")->setText("駅前店");   // not in the master yet
        // A shop name not yet in the master gives -1 as its code; the loop below checks that the
        // date, code and name reach every line.
        QCOMPARE(slips.fieldByName("ShopCode")->asInteger(), -1);
        for (lines.first(); !lines.eof(); lines.next()) {
            QCOMPARE(lines.fieldByName("RECDATE")->asDate(), QDate(2024, 5, 12));
            QCOMPARE(lines.fieldByName("SHOPCODE")->asInteger(), -1);
            QCOMPARE(lines.fieldByName("ShopName")->asString(), QStringLiteral("駅前店"));
        }
        // An empty pay date clears it and marks the line for a new month code.
        slips.fieldByName("PayDate")->setText("  /  /  ");
        QVERIFY(slips.fieldByName("PayDate")->isNull());
        QCOMPARE(lines.fieldByName("LOOKUPNO")->asInteger(), -2);
        {
            DialogQueue dialogs;
            dialogs.answer(mrOk, QStringLiteral("無効な日付です。"));
            // An impossible pay date throws EAbort after its message is answered with OK.
            QVERIFY_THROWS_EXCEPTION(EAbort, slips.fieldByName("PayDate")->setText("99/99/99"));
            QVERIFY(dialogs.done());
        }
        // Only an account of the right kind is taken as the slip's card.
        slips.fieldByName("CreditCode")->setText(QStringLiteral("銀行A"));
        QVERIFY(slips.fieldByName("CreditCode")->isNull());
        slips.fieldByName("CreditCode")->setText(QStringLiteral("カードA"));
        QCOMPARE(slips.fieldByName("CreditCode")->asInteger(), book.card);
        QCOMPARE(slips.fieldByName("CreditCode")->displayText(), QStringLiteral("カードA"));
        // The account that pays the slip refuses the card and takes the bank, typed as its code
        // digits.
        slips.fieldByName("PayKouza")->setText(QStringLiteral("カードA"));   // not the card itself
        QVERIFY(slips.fieldByName("PayKouza")->isNull());
        slips.fieldByName("PayKouza")->setText(QString::number(book.bank));
        QCOMPARE(slips.fieldByName("PayKouza")->asInteger(), book.bank);
        // Cancel drops the unsaved slip.
        slips.cancel();
    }
};

// The tests run without a GUI application object.
QTEST_GUILESS_MAIN(TestFieldRules)
#include "tst_fieldrules.moc"
