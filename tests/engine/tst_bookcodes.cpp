/*
 * Pins the number that each named code of the book's enumerations stores, and checks how the group
 * predicates sort every raw number from 0 to 24. Both checks are data-driven: QtTest runs each
 * test slot once for every row that its _data slot adds. storedNumbers pairs numberOf of each
 * named value with the literal number it must keep. groupsOfCodes turns each raw number into a
 * style, a selector kind, a class group and a class through the engine's conversions, and compares
 * every predicate with flags computed from the number itself.
 */
#include <QtTest>

#include "engine/BookCodes.h"
#include "engine/Vocabulary.h"

// The numbers of the book's codes are its file format: a book written before
// must read the same after any change, so each named value keeps its number.
class TestBookCodes : public QObject
{
    Q_OBJECT
private slots:
    // Each row's name is the failure message, so a value that moved to another number is named in
    // the test output.
    void storedNumbers_data()
    {
        QTest::addColumn<int>("number");
        QTest::addColumn<int>("stored");
        // QTest::newRow streams its values in column order: first what the enum gives now, then
        // the number already in stored books.
        auto row = [](const char *name, int number, int stored) { QTest::newRow(name) << number << stored; };
        row("origin none", numberOf(TFrameKind::None), 0);
        row("origin income", numberOf(TFrameKind::Income), 1);
        row("origin expense", numberOf(TFrameKind::Expense), 2);
        row("origin transfer", numberOf(TFrameKind::Transfer), 3);
        row("origin reserve", numberOf(TFrameKind::Reserve), 4);
        row("origin automatic posting", numberOf(TFrameKind::AutoPosting), 5);
        row("style none", numberOf(TInputMode::None), 0);
        row("style table", numberOf(TInputMode::Table), 1);
        row("style receipt", numberOf(TInputMode::Receipt), 2);
        row("style bill", numberOf(TInputMode::Bill), 3);
        row("style scheduled", numberOf(TInputMode::Scheduled), 4);
        row("style automatic posting", numberOf(TInputMode::AutoPosting), 5);
        row("style bill payment", numberOf(TInputMode::BillPayment), 6);
        row("style free", numberOf(TInputMode::Free), 7);
        row("style voucher", numberOf(TInputMode::Voucher), 8);
        row("selector none", numberOf(TSelectorKind::None), 0);
        row("selector month table", numberOf(TSelectorKind::MonthTable), 1);
        row("selector slip list", numberOf(TSelectorKind::SlipList), 2);
        row("selector slip date", numberOf(TSelectorKind::SlipDate), 3);
        row("selector line date", numberOf(TSelectorKind::LineDate), 4);
        row("selector slip line date", numberOf(TSelectorKind::SlipLineDate), 5);
        row("selector slip line date twin", numberOf(TSelectorKind::SlipLineDateTwin), 6);
        row("selector category", numberOf(TSelectorKind::Category), 7);
        // No row here pins 8, and Item stays at 9, so a renumbering that closed that gap would
        // fail this row and every selector row after it.
        row("selector item", numberOf(TSelectorKind::Item), 9);
        row("selector shop", numberOf(TSelectorKind::Shop), 10);
        row("selector receipt shop", numberOf(TSelectorKind::ReceiptShop), 11);
        row("selector person", numberOf(TSelectorKind::Person), 12);
        row("selector other account", numberOf(TSelectorKind::OtherAccount), 13);
        row("selector account", numberOf(TSelectorKind::Account), 14);
        row("selector all categories", numberOf(TSelectorKind::AllCategories), 15);
        row("selector non-income", numberOf(TSelectorKind::NonIncome), 16);
        row("selector non-expense", numberOf(TSelectorKind::NonExpense), 17);
        row("selector tax treatment", numberOf(TSelectorKind::TaxTreatment), 18);
        row("selector credit card", numberOf(TSelectorKind::CreditCard), 19);
        row("selector pay date", numberOf(TSelectorKind::PayDate), 20);
        row("selector pay account", numberOf(TSelectorKind::PayAccount), 21);
        row("selector reserved", numberOf(TSelectorKind::Reserved), 22);
        row("selector voucher", numberOf(TSelectorKind::Voucher), 23);
        // Busy states are pinned like the stored codes, so each one keeps its number just as the
        // others do.
        row("busy idle", numberOf(TBusyState::Idle), 0);
        row("busy new-line defaults", numberOf(TBusyState::NewLineDefaults), 1);
        row("busy journal save", numberOf(TBusyState::JournalSave), 2);
        row("register none", numberOf(TRegisterDirection::None), 0);
        row("register in", numberOf(TRegisterDirection::In), 1);
        row("register out", numberOf(TRegisterDirection::Out), 2);
        row("register neither", numberOf(TRegisterDirection::Neither), 3);
        row("category kind none", numberOf(THimokuKind::None), 0);
        row("category kind income", numberOf(THimokuKind::Income), 1);
        row("category kind expense", numberOf(THimokuKind::Expense), 2);
        row("category kind account", numberOf(THimokuKind::Account), 3);
        row("class group none", numberOf(TClassGroup::None), 0);
        row("class group income", numberOf(TClassGroup::Income), 1);
        row("class group expense", numberOf(TClassGroup::Expense), 2);
        row("class group asset", numberOf(TClassGroup::Asset), 3);
        row("class group liability", numberOf(TClassGroup::Liability), 4);
        row("account kind none", numberOf(TAccountKind::None), 0);
        row("account kind income", numberOf(TAccountKind::Income), 1);
        row("account kind expense", numberOf(TAccountKind::Expense), 2);
        row("account kind cash", numberOf(TAccountKind::Cash), 3);
        row("account kind deposit", numberOf(TAccountKind::Deposit), 4);
        row("account kind voucher", numberOf(TAccountKind::Voucher), 5);
        row("account kind credit", numberOf(TAccountKind::Credit), 6);
        row("account kind cheque", numberOf(TAccountKind::Cheque), 7);
        row("account kind investment", numberOf(TAccountKind::Investment), 8);
        row("account kind borrowing", numberOf(TAccountKind::Borrowing), 9);
        row("account kind lending", numberOf(TAccountKind::Lending), 10);
        row("account kind suspense payment", numberOf(TAccountKind::SuspensePayment), 11);
        row("account kind suspense receipt", numberOf(TAccountKind::SuspenseReceipt), 12);
        row("account kind income reserve", numberOf(TAccountKind::IncomeReserve), 13);
        row("account kind expense reserve", numberOf(TAccountKind::ExpenseReserve), 14);
        row("account kind other asset", numberOf(TAccountKind::OtherAsset), 15);
        row("account kind other liability", numberOf(TAccountKind::OtherLiability), 16);
        row("tax not taxed", numberOf(TTaxTreatment::NotTaxed), 0);
        row("tax included", numberOf(TTaxTreatment::Included), 1);
        row("tax excluded", numberOf(TTaxTreatment::Excluded), 2);
        row("tax unspecified", numberOf(TTaxTreatment::Unspecified), 3);
        row("holiday shift none", numberOf(THolidayShift::None), 0);
        row("holiday shift before holiday", numberOf(THolidayShift::BeforeHoliday), 1);
        row("holiday shift after holiday", numberOf(THolidayShift::AfterHoliday), 2);
        row("holiday shift before weekend or holiday", numberOf(THolidayShift::BeforeWeekendHoliday), 3);
        row("holiday shift after weekend or holiday", numberOf(THolidayShift::AfterWeekendHoliday), 4);
        // The class codes are plain integers rather than enum values, and they are pinned
        // alongside the enums: 1 and 2 match the income and expense numbers of THimokuKind and
        // TClassGroup, and 3 is cash.
        row("income class", IncomeClassCode, 1);
        row("expense class", ExpenseClassCode, 2);
        row("cash class", CashClassCode, 3);
    }
    // Compares the two columns of a single row, so each named value passes or fails on its own.
    void storedNumbers()
    {
        QFETCH(int, number);
        QFETCH(int, stored);
        QCOMPARE(number, stored);
    }

    // The groups of styles and kinds that replaced lists of numbers in the
    // rules: every stored number, named or not, falls where the rules had it.
    void groupsOfCodes_data()
    {
        QTest::addColumn<int>("number");
        QTest::addColumn<bool>("slipOnly");
        QTest::addColumn<bool>("creditSlip");
        QTest::addColumn<bool>("calendar");
        QTest::addColumn<bool>("itemOrShop");
        // Numbers 0 to 24 reach one past the highest named selector (Voucher is 23), so unnamed
        // numbers such as 8 and 24 are classified too. For example, n = 3 expects slipOnly true,
        // creditSlip true, calendar true and itemOrShop false, and n = 20 (PayDate) expects only
        // calendar true.
        for (int n = 0; n <= 24; ++n)
            QTest::newRow(qPrintable(QString::number(n)))
                << n << (n == 2 || n == 3 || n == 7 || n == 8) << (n == 3 || n == 8) << ((n >= 3 && n <= 6) || n == 20)
                << (n >= 9 && n <= 11);
    }
    // Every predicate is checked against every number, so a number added to or dropped from a
    // group fails on the row of that number.
    void groupsOfCodes()
    {
        QFETCH(int, number);
        QFETCH(bool, slipOnly);
        QFETCH(bool, creditSlip);
        QFETCH(bool, calendar);
        QFETCH(bool, itemOrShop);
        // Numbers 9 to 24 have no named style, and slipOnly and creditSlip expect false for them.
        QCOMPARE(isSlipOnlyStyle(inputModeOf(number)), slipOnly);
        QCOMPARE(isCreditSlip(inputModeOf(number)), creditSlip);
        // The calendar group is the four date selectors 3 to 6 plus PayDate 20; item or shop is 9
        // to 11 (Item, Shop, ReceiptShop).
        QCOMPARE(isCalendarKind(selectorKindOf(number)), calendar);
        QCOMPARE(isItemOrShopKind(selectorKindOf(number)), itemOrShop);
        // Only 1 (Table) is expected to be outside slip mode; 0 and every unnamed number are
        // expected inside it.
        QCOMPARE(isSlipMode(inputModeOf(number)), number != 1);
        // A class group's category kind: assets and liabilities are accounts,
        // other groups keep their number.
        QCOMPARE(numberOf(himokuKindOf(classGroupOf(number))), number >= 3 ? 3 : number);
        // A class's category kind: only the income and the expense class make
        // categories; the unused class 0 and a number past the classes count
        // as accounts, where the category settings and the import put them.
        QCOMPARE(numberOf(himokuKindOfClass(number)), number == 1 || number == 2 ? number : 3);
    }
};

// Builds main() with a non-GUI application object; the .moc include that follows is needed because
// the Q_OBJECT class is declared in this .cpp file.
QTEST_GUILESS_MAIN(TestBookCodes)
#include "tst_bookcodes.moc"
