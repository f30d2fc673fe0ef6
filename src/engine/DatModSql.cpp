/*
 * Builds the local-SQL texts of the query module and runs its list query. The constructor makes
 * four Query objects, owned here and reached through the public pointers. Each Build*Sql closes
 * ListSql and rewrites its text, and ReadListItems then translates and runs that text as a
 * separate statement, so a build comes before each read. The holiday check counts rows per year in
 * DateList and leaves the answer to the windows of the book, or to the windows it was given.
 */
#include "engine/DatModSql.h"

#include "engine/BookData.h"
#include "engine/BookParts.h"
#include "engine/EngineWindows.h"
#include "engine/HimokuCache.h"
#include "platform/db/Database.h"
#include "platform/db/LocalSql.h"
#include "platform/db/Query.h"
#include "platform/prompt/MessageKinds.h"
#include "platform/prompt/WaitCursor.h"

using namespace Qt::StringLiterals;


namespace {

// A year counts as set up from this many national holidays on; a year that the
// rules generated has at least 15, a year only partly typed in has fewer.
constexpr int kMinHolidaysPerYear = 10;

// The lines of the item and shop queries: names of the masters' rows that are a
// first or second level of a list row of the chosen categories.
void buildMasterListSql(Query &q, const QString &master, const QString &list, int bunrui, int himokuCode)
{
    // sub is the tail of both IN subqueries, for OYACODE and for KOCODE. Its last line closes the
    // subquery and the outer condition. A himokuCode that is not 0 wins over bunrui: himokuCode 5
    // gives "(L.HIMOKUCODE = 5)))".
    QStringList sub;
    if (himokuCode != 0) {
        sub << u"            FROM \"%1\" L"_s.arg(list)
            << u"     WHERE (L.VISIBLE = TRUE) AND (L.HIMOKUCODE = %1)))"_s.arg(himokuCode);
    } else if (bunrui != 0) {
        sub << u"            FROM \"%1\" L, \"Himoku.db\" H"_s.arg(list)
            << u"            WHERE (L.VISIBLE = TRUE) AND (L.HIMOKUCODE = H.CODE)"_s
            << u"            AND (H.VISIBLE = TRUE) AND (H.BUNRUI = %1)))"_s.arg(bunrui);
    } else {
        sub << u"            FROM \"%1\" L, \"Himoku.db\" H"_s.arg(list)
            << u"            WHERE (L.VISIBLE = TRUE) AND (L.HIMOKUCODE = H.CODE) AND (H.VISIBLE = TRUE)))"_s;
    }
    q.close();
    q.SQL.clear();
    // The two IN conditions are joined by OR, so a master row is listed when it is the first or
    // the second level of any matching list row. DISTINCT drops the rows that match both ways.
    q.SQL << u"SELECT DISTINCT M.NAME ,M.CODE"_s << u"FROM \"%1\" M"_s.arg(master) << u"WHERE"_s
          << u"(M.CODE IN (SELECT L.OYACODE"_s << sub << u"OR"_s << u"(M.CODE IN (SELECT L.KOCODE"_s << sub
          << u"ORDER BY M.NAME"_s;
}

} // namespace

// Delegates, then records the book. From then on windows() and the holiday reload use the book
// rather than the arguments.
TDatModSql::TDatModSql(TBookData &book) : TDatModSql(book.MainDatabase, book.Windows())
{
    m_book = &book;
    book.SetQueryModule(this);
}

// m_db is held by reference, so the database must outlive the module. The public query pointers
// stay valid until the destructor.
TDatModSql::TDatModSql(Database &db, const TEngineWindows &windows, THimokuCaches *caches)
    : m_db(db), m_caches(caches), m_windows(&windows), m_list(std::make_unique<Query>(db)), m_tax(std::make_unique<Query>(db)),
      m_himoku(std::make_unique<Query>(db)), m_simebi(std::make_unique<Query>(db))
{
    ListSql = m_list.get();
    TaxSql = m_tax.get();
    HimokuSql = m_himoku.get();
    SimebiSql = m_simebi.get();
    ListSql->setName(u"ListSql"_s);
    TaxSql->setName(u"TaxSql"_s);
    HimokuSql->setName(u"HimokuSql"_s);
    SimebiSql->setName(u"SimebiSql"_s);

    ListSql->SQL << u"SELECT DISTINCT d1.NAME"_s << u"FROM \"HinmeiList.db\" d, \"HinmeiMast.db\" d1"_s
                 << u"WHERE"_s << u"(d1.CODE = d.HINMEICODE)"_s << u"ORDER BY d1.NAME"_s;
    TaxSql->SQL << u"SELECT * "_s << u"FROM ZeiList.db"_s << u"ORDER BY STARTDATE"_s;
    // HimokuSql and SimebiSql start from the same text. TOKUBETU NULL counts as not special.
    const QStringList himoku = {u"SELECT *"_s, u"FROM Himoku.db"_s, u"WHERE (VISIBLE = TRUE)"_s,
                                u"     AND ((TOKUBETU = FALSE) OR (TOKUBETU IS NULL))"_s, u"ORDER BY POS"_s};
    HimokuSql->SQL = himoku;
    SimebiSql->SQL = himoku;
}

TDatModSql::~TDatModSql()
{
    ListSql->close();
    TaxSql->close();
    // Clears the book's link only while it still names this module, so a module registered later
    // stays known to the book.
    if (m_book && m_book->QueryModule() == this)
        m_book->SetQueryModule(nullptr);
}

void TDatModSql::BuildHimokuSql(THimokuList list)
{
    Query &q = *ListSql;
    q.close();
    q.SQL.clear();
    q.SQL << u"SELECT DISTINCT POS,NAME,CODE,BUNRUI"_s << u"FROM \"Himoku.db\""_s << u"WHERE"_s;
    // The two cases that build OR groups end without a trailing AND, so they turn off the VISIBLE
    // line. Expense gives "WHERE (BUNRUI = 2) AND (VISIBLE = TRUE) ORDER BY BUNRUI,POS,CODE".
    // ExpenseAccountsAndInputs gives "WHERE ( (BUNRUI > 1) OR (CODE = 11) OR (CODE = 12) OR (CODE
    // = 13) ) ORDER BY ...".
    bool visibleOnly = true;
    switch (list) {
    case THimokuList::Income: q.SQL << u"(BUNRUI = %1) AND"_s.arg(1); break;
    case THimokuList::Expense: q.SQL << u"(BUNRUI = %1) AND"_s.arg(2); break;
    case THimokuList::Accounts: q.SQL << u"(BUNRUI > %1) AND"_s.arg(2); break;
    case THimokuList::ExpenseAccountsAndInputs:
        q.SQL << u"("_s << u"(BUNRUI > %1) OR"_s.arg(1);
        for (int code : {11, 12})
            q.SQL << u"(CODE = %1) OR"_s.arg(code);
        q.SQL << u"(CODE = %1)"_s.arg(13) << u")"_s;
        visibleOnly = false;
        break;
    case THimokuList::ExpenseAccountsAndSystem:
        q.SQL << u"("_s << u"(BUNRUI > %1) OR"_s.arg(1);
        for (int code : {1, 2, 3, 11, 12, 13, 99})
            q.SQL << u"(CODE = %1) OR"_s.arg(code);
        q.SQL << u"(CODE = %1)"_s.arg(100) << u")"_s;
        visibleOnly = false;
        break;
    case THimokuList::IncomeAndExpense: q.SQL << u"( (BUNRUI = %1) OR (BUNRUI = %2) ) AND"_s.arg(1).arg(2); break;
    case THimokuList::All: q.SQL << u"(BUNRUI >= %1) AND"_s.arg(1); break;
    case THimokuList::ExpenseAndAccounts: q.SQL << u"((BUNRUI = %1) OR (BUNRUI > %2)) AND"_s.arg(2).arg(2); break;
    case THimokuList::IncomeAndAccounts: q.SQL << u"((BUNRUI = %1) OR (BUNRUI > %2)) AND"_s.arg(1).arg(2); break;
    }
    if (visibleOnly)
        q.SQL << u" (VISIBLE = TRUE)"_s;
    q.SQL << u" ORDER BY BUNRUI,POS,CODE"_s;
}

void TDatModSql::GetHimokuList(TListItems &strings, THimokuList list, const QString &leadingItem)
{
    WaitCursor wait;
    BuildHimokuSql(list);
    // Names only, with no code prefix. ReadListItems drops the leading item when it is empty.
    ReadListItems(strings, {leadingItem}, false);
}



void TDatModSql::BuildHinmeiSql(int bunrui, int himokuCode)
{
    buildMasterListSql(*ListSql, u"HinmeiMast.db"_s, u"HinmeiList.db"_s, bunrui, himokuCode);
}


void TDatModSql::BuildShopSql(int bunrui, int himokuCode)
{
    buildMasterListSql(*ListSql, u"ShopMast.db"_s, u"ShopList.db"_s, bunrui, himokuCode);
}


void TDatModSql::BuildPersonSql()
{
    Query &q = *ListSql;
    q.close();
    q.SQL.clear();
    q.SQL << u"SELECT DISTINCT d.CODE, d.NAME"_s << u"FROM \"Person.db\" d"_s << u"WHERE d.VISIBLE = TRUE"_s;
}


void TDatModSql::ReadListItems(TListItems &strings, const QStringList &leadingItems, bool withCode)
{
    // The list is built apart and moved in at the end, so strings is replaced only once the whole
    // read is done.
    TListItems items;
    for (const QString &lead : leadingItems)
        if (!lead.isEmpty())
            items.append(TListItem{lead, 0});
    // The list texts are the book's local SQL; they run as one statement each
    // and ListSql keeps the text for anyone who wants to see what was listed.
    Statement q(m_db, LocalSql::translate(ListSql->sqlText()));
    // Columns are found by name, case-insensitively, because the queries place them differently:
    // CODE comes first in the person list, and POS comes first in the category list.
    int nameColumn = -1, codeColumn = -1;
    for (int c = 0; c < q.columnCount(); ++c) {
        if (q.columnName(c).compare(u"NAME"_s, Qt::CaseInsensitive) == 0)
            nameColumn = c;
        else if (q.columnName(c).compare(u"CODE"_s, Qt::CaseInsensitive) == 0)
            codeColumn = c;
    }
    while (q.next()) {
        const QString text = q.textValue(nameColumn);
        if (text.isEmpty())
            continue;
        const int c = int(q.intValue(codeColumn));
        // With withCode, code 12 and name "Food" give the text "12: Food".
        items.append(TListItem{withCode ? u"%1: %2"_s.arg(c).arg(text) : text, c});
    }
    strings = std::move(items);
}


int TDatModSql::CheckHolidayYears(int firstYear, int lastYear, bool oneYear, int &chosenYear)
{
    Query &q = *ListSql;
    q.close();
    q.SQL.clear();
    // Only the WHERE line, SQL[2], changes from year to year. Each year runs as its own scalar
    // count. For example, counts of 16 for 2023 and 4 for 2024 leave missing = [2024].
    q.SQL << u"SELECT COUNT(*) as COUNTS"_s << u"FROM DateList.db"_s
          << u"WHERE (EXTRACT(YEAR FROM RECDATE) = %1)"_s.arg(firstYear) << u"AND (TYPE = %1)"_s.arg(1);
    QList<int> missing;
    for (int year = firstYear; year <= lastYear; ++year) {
        q.SQL[2] = u"WHERE (EXTRACT(YEAR FROM RECDATE) = %1)"_s.arg(year);
        const int count = m_db.scalar(LocalSql::translate(q.sqlText())).toInt();
        if (count < kMinHolidaysPerYear)
            missing.append(year);
    }
    if (missing.isEmpty())
        return mrOk;

    return windows().askMissingHolidays(missing, oneYear, chosenYear);
}

const TEngineWindows &TDatModSql::windows() const
{
    // A module made for a book asks through the book's current windows.
    if (m_book)
        return m_book->Windows();
    return *m_windows;
}

int TDatModSql::CheckBookHolidays(int year)
{
    int chosen = year;
    // A single-year range, so the dialog uses its one-year text. chosen starts as the year
    // checked.
    const int result = CheckHolidayYears(year, year, true, chosen);
    if (result == mrYes) {
        windows().showHolidayCalendar(m_db, chosen, m_book);
        // The holidays are reloaded after the calendar dialog so that the ones just set up are
        // seen. They go into the book's caches, else into the caches given; with neither, nothing
        // is reloaded.
        if (THimokuCaches *caches = m_book ? &m_book->parts().caches : m_caches)
            LoadHolidayList(*caches, m_db);
    }
    return result;
}
