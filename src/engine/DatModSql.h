#pragma once

#include <cstdint>
#include <memory>

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

class Database;
class Query;
class TBookData;
class TEngineWindows;
struct THimokuCaches;

// One entry of a name list: the text shown and the master code behind it (0 for
// a leading entry such as "すべて").
struct TListItem
{
    QString Text;
    int Code = 0;
};
using TListItems = QList<TListItem>;

// Which categories a category list shows (BuildHimokuSql), ordered by
// BUNRUI, POS, CODE. The lists of visible rows leave the hidden categories
// out; the two lists that also carry input or system categories show hidden
// rows too.
enum class THimokuList : uint8_t {
    All,                      // every category and account (visible)
    Income,                   // visible
    Expense,                  // visible
    Accounts,                 // visible
    IncomeAndExpense,         // visible
    ExpenseAndAccounts,       // visible
    IncomeAndAccounts,        // visible
    ExpenseAccountsAndInputs, // with the input categories 11, 12, 13; hidden rows too
    ExpenseAccountsAndSystem, // with every system category; hidden rows too
};

// The query module: four local-SQL queries on the open book and the category,
// item, shop and person lists that the pages' filters and pickers show (their
// combo boxes are filled by controls/ListCombos.h), and the check that the
// holiday calendar of some years is set up.
//
// The start-up makes it right after the session, for the session's book
// object (on its database, which opens and closes with the book; the queries
// are closed between uses), and reaches it through the book.
class TDatModSql : public QObject
{
    Q_OBJECT
public:
    // The query module of a book object: on its database, known to it
    // (TBookData::QueryModule()) until either goes, asking through the
    // book's windows and reloading its holidays after the calendar set some
    // up.
    explicit TDatModSql(TBookData &book);
    // A query module on a database alone, asking through windows; the
    // holidays the calendar sets up are reloaded into caches when given.
    TDatModSql(Database &db, const TEngineWindows &windows, THimokuCaches *caches = nullptr);
    ~TDatModSql() override;
    // The book object it was made for goes before it.
    void BookGone() { m_book = nullptr; }

    Database &database() const { return m_db; }

    // The shared list query, rewritten by every Build*Sql; closed between uses.
    Query *ListSql = nullptr;
    // The consumption-tax rates by start date: DATANO, STARTDATE, PERCENT.
    Query *TaxSql = nullptr;
    // Category rows; its text is replaced by the users (category dialogs).
    Query *HimokuSql = nullptr;
    Query *SimebiSql = nullptr;

    // Writes the query of a category list into ListSql.
    void BuildHimokuSql(THimokuList list);
    // The categories of a list after one leading entry (skipped when empty).
    void GetHimokuList(TListItems &strings, THimokuList list, const QString &leadingItem);

    // The visible first- and second-level items (shops) registered for a category
    // (himokuCode not 0), else for the visible categories of a BUNRUI (not 0),
    // else for every visible category; by name.
    void BuildHinmeiSql(int bunrui, int himokuCode);
    void BuildShopSql(int bunrui, int himokuCode);
    // The visible persons.
    void BuildPersonSql();

    // Runs ListSql: the non-empty leading items (code 0), then every row with a
    // name, as NAME or "CODE: NAME", with CODE as the code.
    void ReadListItems(TListItems &strings, const QStringList &leadingItems, bool withCode);

    // The years from firstYear to lastYear with fewer than 10 national holidays
    // in DateList. None: mrOk, nothing shown. Otherwise the missing-holiday dialog
    // lists them and its answer is returned: mrYes (set up the calendar; the year
    // to set up in chosenYear), mrIgnore (go on with weekends only), mrCancel.
    // oneYear: the dialog speaks of this year and offers no weekends-only choice.
    int CheckHolidayYears(int firstYear, int lastYear, bool oneYear, int &chosenYear);

    // The check of a book just opened: this year (year) with the one-year text,
    // and on Yes the holiday calendar dialog for the chosen year, after which
    // the book's holidays are read again. Returns the check's answer. The data
    // module runs it after opening a book.
    int CheckBookHolidays(int year);

private:
    const TEngineWindows &windows() const;

    Database &m_db;
    // The book object it serves; it forgets the module when it goes first
    // (BookGone).
    TBookData *m_book = nullptr;
    THimokuCaches *m_caches = nullptr;
    const TEngineWindows *m_windows;
    std::unique_ptr<Query> m_list, m_tax, m_himoku, m_simebi;
};
