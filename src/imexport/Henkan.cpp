/*
 * Converts a first version's data into the book's tables inside one transaction. Run opens the
 * category table, clears the converted rows above the template's own, caches the template's
 * remaining category memos, and then calls the convert steps in a fixed order: tax rates,
 * categories, account mapping, items, persons, shops, diary, journal and budgets. The order
 * matters because the later steps look up codes that the earlier ones made. The findOrAdd helpers
 * share name-to-code caches and next-code counters, so a name met in any table gets one code. Run
 * then writes the counters back as record numbers and stamps every category's start date.
 * beginTable and progress report each table's percentage through the optional callbacks.
 */
#include "imexport/Henkan.h"

#include <algorithm>
#include <memory>

#include "engine/BookCodes.h"
#include "engine/DatModEvents.h"
#include "engine/RecordNumbers.h"
#include "imexport/CodeConvert.h"
#include "imexport/Ver1Data.h"
#include "platform/db/Database.h"
#include "platform/db/Field.h"
#include "platform/db/Table.h"
#include "platform/system/ShiftJis.h"

namespace {

// The first version keeps its expense tables beside its income tables; they
// are read in this order, so the codes it is given stay the same.
constexpr THimokuKind kOldKinds[] = {THimokuKind::Expense, THimokuKind::Income};

// Column names of the old tables, read through Ver1Table by name; the same names serve the list
// tables and the data tables.
const QString Bunrui = QStringLiteral("分類名");
const QString Hinmei = QStringLiteral("品名");
const QString ShousaiHinmei = QStringLiteral("詳細品名");
const QString Tenmei = QStringLiteral("店名");
const QString Hiduke = QStringLiteral("日付");
const QString Kingaku = QStringLiteral("金額");
const QString Kounyusya = QStringLiteral("購入者");
const QString Genkin = QStringLiteral("現金");

// The day a category's start date takes when the old data held no journal
// row: day 0 of the date count.
const QDate DayZero(1899, 12, 30);

// The result of fieldByName is used without a check, so name must be a field the data set has.
void setField(DataSet &ds, const char *name, const QVariant &value)
{
    ds.fieldByName(QLatin1String(name))->setValue(value);
}

// Keeps an invalid date out of the table by writing SQL null in its place.
QVariant dateOrNull(const QDate &date)
{
    return date.isValid() ? QVariant(date) : QVariant();
}

} // namespace

// Only references are kept, so db and old must outlive the conversion.
THenkan::THenkan(Database &db, const Ver1Data &old) : m_db(db), m_old(old) {}

// The comparison is exact, so an empty text or any other spelling gives 2.
int THenkan::TaxCalcOf(const QString &text)
{
    if (text == QStringLiteral("四捨五入"))
        return 0;
    if (text == QStringLiteral("切り捨て"))
        return 1;
    return 2;
}

// Works in two passes: the list rows first, as they stand, then the data rows whose name is
// non-empty and not yet present. Example: list {A, B} and data rows A, C, C give {A, B, C}, with
// hasPastOnly set. The flag is only ever set to true, never cleared, so the caller must start it
// at false.
QStringList THenkan::HimokuNames(const Ver1Data &old, THimokuKind kind, bool *hasPastOnly)
{
    QStringList names;
    const Ver1Table &list = old.bunrui(kind);
    for (int r = 0; r < list.rowCount(); ++r)
        names << list.text(r, Bunrui);
    const Ver1Table &data = old.data(kind);
    for (int r = 0; r < data.rowCount(); ++r) {
        const QString name = data.text(r, Bunrui);
        if (name.isEmpty() || names.contains(name))
            continue;
        names << name;
        if (hasPastOnly)
            *hasPastOnly = true;
    }
    return names;
}

// Names the table being read and starts its progress afresh.
void THenkan::beginTable(const Ver1Table &t)
{
    if (OnTableStart)
        OnTableStart(t.fileName());
    // With -1, the first percentage of the new table is reported even when it equals the last one
    // of the previous table, for example 100 after 100.
    m_lastPercent = -1;
}

void THenkan::progress(int done, int total)
{
    // Rounded to the nearest whole percent: 1 of 3 gives 33.3 + 0.5, so 33; 2 of 3 gives 67. A
    // total of 0 counts as 100. Because only changes are passed on, a table of any size raises at
    // most 101 calls.
    const int percent = total > 0 ? int((done * 100.0) / total + 0.5) : 100;
    if (percent == m_lastPercent)
        return;
    m_lastPercent = percent;
    if (OnProgress)
        OnProgress(percent);
}

void THenkan::resetTable(const QString &sqlTable, const QString &fileName, int limit)
{
    // The master tables are keyed by CODE and the others by DATANO. Rows above limit are deleted,
    // so the template's rows up to limit survive. The table name is put into the SQL text, while
    // limit is bound.
    const QString key = sqlTable == QStringLiteral("Himoku") || sqlTable == QStringLiteral("HinmeiMast")
                                || sqlTable == QStringLiteral("ShopMast") || sqlTable == QStringLiteral("Person")
                            ? QStringLiteral("CODE")
                            : QStringLiteral("DATANO");
    Statement st(m_db, QStringLiteral("DELETE FROM \"%1\" WHERE %2 > ?").arg(sqlTable, key));
    st.bind(1, limit);
    st.exec();
    // With limit 0 the table is emptied and its counter is left for the caller to set after
    // writing, as convertMaster does.
    if (limit != 0)
        RecordNumbers::SetDataNo(m_db, fileName, limit);
}

void THenkan::emptyTable(const QString &sqlTable)
{
    // Removes every row; each caller sets the table's counter after refilling it.
    m_db.exec(QStringLiteral("DELETE FROM \"%1\"").arg(sqlTable));
}

int THenkan::findHimoku(const QString &name, THimokuKind kind) const
{
    // The key is the name together with the kind's number, so one name under two kinds has two
    // codes; -1 means not found.
    return m_himokuCodes.value({name, numberOf(kind)}, -1);
}

// Goes through the Table that Run opened, so SetHimokuDefaults can fill the other columns;
// m_himoku is set only while Run is running. NAME gets the cut name and MEMO the whole one.
// Lookups use the whole name, which is why Run caches the template's rows by MEMO. With pos -1,
// POS keeps its default.
int THenkan::findOrAddHimoku(const QString &name, THimokuKind kind, bool visible, int pos)
{
    const int found = findHimoku(name, kind);
    if (found >= 0)
        return found;
    // Codes are handed out from 101 upward, each only once; Run writes m_nextHimoku - 1 as the
    // category counter.
    const int code = m_nextHimoku++;
    m_himoku->append();
    SetHimokuDefaults(*m_himoku, NewHimokuClass(kind));
    setField(*m_himoku, "CODE", code);
    if (pos >= 0)
        setField(*m_himoku, "POS", pos);
    setField(*m_himoku, "NAME", CutHimokuName(name));
    setField(*m_himoku, "MEMO", name);
    setField(*m_himoku, "VISIBLE", visible);
    m_himoku->post();
    m_himokuCodes.insert({name, numberOf(kind)}, code);
    return code;
}

int THenkan::findOrAddKouza(const QString &name)
{
    // The cash name maps straight to 100, with no lookup and no new row.
    if (name == Genkin)
        return 100;
    const int found = findHimoku(name, THimokuKind::Account);
    if (found >= 0)
        return found;
    // Accounts the book does not yet have get positions 1, 2, 3… in the order they are first met.
    // An account that is found does not advance m_kouzaPos.
    return findOrAddHimoku(name, THimokuKind::Account, true, ++m_kouzaPos);
}

int THenkan::findOrAddHinmei(const QString &whole)
{
    // 0 stands for "no item", and the journal writes it as the item code.
    if (whole.isEmpty())
        return 0;
    // The cache is keyed by the stored, cut name, so two long names that cut to the same text
    // share one code.
    const QString name = storedName(TNameKind::Item, whole);
    if (const auto it = m_hinmeiCodes.constFind(name); it != m_hinmeiCodes.constEnd())
        return it.value();
    const int code = m_nextHinmei++;
    Statement st(m_db, QStringLiteral("INSERT INTO \"HinmeiMast\" (CODE, NAME, QUANTITY, GAKU, ZEIATUKAI) "
                                      "VALUES (?, ?, 1, 0, 3)"));
    st.bind(1, code);
    st.bind(2, name);
    st.exec();
    m_hinmeiCodes.insert(name, code);
    return code;
}

int THenkan::findOrAddShop(const QString &whole)
{
    if (whole.isEmpty())
        return 0;
    const QString name = storedName(TNameKind::Shop, whole);
    if (const auto it = m_shopCodes.constFind(name); it != m_shopCodes.constEnd())
        return it.value();
    const int code = m_nextShop++;
    Statement st(m_db, QStringLiteral("INSERT INTO \"ShopMast\" (CODE, NAME) VALUES (?, ?)"));
    st.bind(1, code);
    st.bind(2, name);
    st.exec();
    m_shopCodes.insert(name, code);
    return code;
}

int THenkan::findOrAddPerson(const QString &whole)
{
    // Persons first met here are stored hidden (VISIBLE 0), unlike the listed ones that
    // convertPerson writes.
    if (whole.isEmpty())
        return 0;
    const QString name = storedName(TNameKind::Person, whole);
    if (const auto it = m_personCodes.constFind(name); it != m_personCodes.constEnd())
        return it.value();
    const int code = m_nextPerson++;
    Statement st(m_db, QStringLiteral("INSERT INTO \"Person\" (CODE, NAME, VISIBLE) VALUES (?, ?, 0)"));
    st.bind(1, code);
    st.bind(2, name);
    st.exec();
    m_personCodes.insert(name, code);
    return code;
}

// Records a whole name only when cutting changed it, and only once for each kind and name. Names
// that fit are returned as they are and not recorded.
QString THenkan::storedName(TNameKind kind, const QString &name)
{
    const QString stored = CutName(kind, name);
    if (stored != name && !m_cutNames.contains({kind, name}))
        m_cutNames.append({kind, name});
    return stored;
}

// Each cut name becomes one line through CutNamesList, and the lines are joined with carriage
// returns; nothing recorded gives an empty text.
QString THenkan::CutNamesText() const
{
    QStringList lines;
    for (const auto &[kind, whole] : m_cutNames)
        lines << CutNamesList(kind, {whole});
    return lines.join(u'\r');
}

void THenkan::Run(TKouzaHenkanList &mapping)
{
    Transaction transaction(m_db, Database::TransactionMode::Immediate);
    Table himoku(m_db, QStringLiteral("Himoku.db"));
    himoku.open();
    m_himoku = &himoku;

    // After this reset the query below can only find rows with code 100 at or above 100.
    resetTable(QStringLiteral("Himoku"), QStringLiteral("Himoku.db"), 100);
    // The template's own categories from 100 up (cash) are found by their
    // memo like converted ones.
    {
        Statement st(m_db, QStringLiteral("SELECT CODE, MEMO, BUNRUI FROM \"Himoku\" WHERE CODE >= 100"));
        while (st.next()) {
            // Rows with a null memo are not cached. The BUNRUI value takes the place of the kind
            // number, matching the key that findHimoku builds with numberOf.
            if (!st.isNull(1))
                m_himokuCodes.insert({st.textValue(1), int(st.intValue(2))}, int(st.intValue(0)));
        }
    }
    // Each step relies on the ones before it: items and shops look up the categories, and the
    // journal reads the account mapping.
    convertZei();
    convertHimoku();
    convertMapping(mapping);
    convertHinmei();
    convertPerson();
    convertShop();
    convertMemo();
    convertMaster();
    convertYosan();

    // Every category, the template's included, gets the earliest journal date, or DayZero when
    // there was none. This must follow convertMaster, which sets FirstDate.
    Statement start(m_db, QStringLiteral("UPDATE \"Himoku\" SET STARTDATE = ?"));
    start.bind(1, (FirstDate.isValid() ? FirstDate : DayZero).toString(Qt::ISODate));
    start.exec();

    // The next-code counters start at 101, so an untouched counter writes 100; std::max keeps the
    // other three counters at 100 or above as well.
    RecordNumbers::SetDataNo(m_db, QStringLiteral("Himoku.db"), m_nextHimoku - 1);
    RecordNumbers::SetDataNo(m_db, QStringLiteral("HinmeiMast.db"), std::max(100, m_nextHinmei - 1));
    RecordNumbers::SetDataNo(m_db, QStringLiteral("ShopMast.db"), std::max(100, m_nextShop - 1));
    RecordNumbers::SetDataNo(m_db, QStringLiteral("Person.DB"), std::max(100, m_nextPerson - 1));
    // The Table is closed and the pointer cleared before the commit, so no later findOrAddHimoku
    // can reach the local table.
    himoku.close();
    m_himoku = nullptr;
    transaction.commit();
}

void THenkan::convertZei()
{
    // ZeiList is emptied and rebuilt with numbers 1 to n in old row order. An invalid start date
    // is stored as null, and the rate is stored as read.
    const Ver1Table &t = m_old.zei;
    beginTable(t);
    emptyTable(QStringLiteral("ZeiList"));
    // Each rate gets its own number and the counter follows, so a rate added
    // later in the tax dialog never takes a number already given.
    Statement st(m_db, QStringLiteral("INSERT INTO \"ZeiList\" (DATANO, STARTDATE, PERCENT) VALUES (?, ?, ?)"));
    int n = 0;
    for (int r = 0; r < t.rowCount(); ++r) {
        st.reset();
        st.bind(1, ++n);
        const QDate d = t.date(r, QStringLiteral("適用開始日"));
        st.bind(2, d.isValid() ? QVariant(d.toString(Qt::ISODate)) : QVariant());
        st.bind(3, t.value(r, QStringLiteral("税率")));
        st.exec();
        progress(r + 1, t.rowCount());
    }
    RecordNumbers::SetDataNo(m_db, QStringLiteral("ZeiList.DB"), n);
}

void THenkan::convertHimoku()
{
    // Only the old lists are read here. Each category is visible, and its POS is its row index, so
    // the first listed one has POS 0. Names met only in the data or budget tables are added later,
    // hidden.
    for (const THimokuKind kind : kOldKinds) {
        const Ver1Table &t = m_old.bunrui(kind);
        beginTable(t);
        for (int r = 0; r < t.rowCount(); ++r) {
            const QString name = t.text(r, Bunrui);
            // A name listed twice stays one category.
            if (findHimoku(name, kind) < 0)
                findOrAddHimoku(name, kind, true, r);
            progress(r + 1, t.rowCount());
        }
    }
}

void THenkan::convertMapping(TKouzaHenkanList &mapping)
{
    // The codes are written back into the caller's mapping. When two entries name the same
    // category, the later entry's account wins in m_kouzaOf. A category not found in the lists is
    // created hidden.
    for (TKouzaHenkan &entry : mapping) {
        entry.himokuCode = findOrAddHimoku(entry.himokuName, entry.kind, false);
        // An entry with no account name uses cash.
        entry.kouzaCode = findOrAddKouza(entry.kouzaName.isEmpty() ? Genkin : entry.kouzaName);
        m_kouzaOf.insert(entry.himokuCode, entry.kouzaCode);
    }
}

void THenkan::convertHinmei()
{
    const Ver1Table &t = m_old.hinmei;
    beginTable(t);
    emptyTable(QStringLiteral("HinmeiList"));
    resetTable(QStringLiteral("HinmeiMast"), QStringLiteral("HinmeiMast.db"), 100);
    {
        // The template's items (the system items among them) are found by
        // name, so an old "消費税" line keeps the system item's meaning.
        Statement st(m_db, QStringLiteral("SELECT CODE, NAME FROM \"HinmeiMast\" ORDER BY CODE"));
        while (st.next()) {
            if (!st.isNull(1) && !st.textValue(1).isEmpty() && !m_hinmeiCodes.contains(st.textValue(1)))
                m_hinmeiCodes.insert(st.textValue(1), int(st.intValue(0)));
        }
    }
    // The child level exists only when the old table has the detail column.
    const bool twoLevel = t.hasField(ShousaiHinmei);
    QSet<QString> entries;
    Statement add(m_db, QStringLiteral("INSERT INTO \"HinmeiList\" (DATANO, HIMOKUCODE, OYACODE, KOCODE, VISIBLE) "
                                       "VALUES (?, ?, ?, ?, 1)"));
    int n = 0;
    for (int r = 0; r < t.rowCount(); ++r) {
        const QString name = t.text(r, Hinmei);
        const QString detail = twoLevel ? t.text(r, ShousaiHinmei) : QString();
        // Each item row is tried under both kinds. A category name present as both an expense and
        // an income therefore gives one list row for each.
        for (const THimokuKind kind : kOldKinds) {
            const int himoku = findHimoku(t.text(r, Bunrui), kind);
            if (himoku < 0)
                continue;
            int oya = 0, ko = 0;
            // With both names present the row is a parent–child pair. If the name is empty, the
            // else branch finds code 0 and skips the row, dropping any detail; an empty detail
            // gives a parent with child 0.
            if (!detail.isEmpty() && !name.isEmpty()) {
                oya = findOrAddHinmei(name);
                ko = findOrAddHinmei(detail);
            } else {
                oya = findOrAddHinmei(name);
                if (oya <= 0)
                    continue;
            }
            // Removes duplicate (category, parent, child) triples, for example "105;102;0". The
            // items themselves were already created above, even when the row is a duplicate.
            const QString key = QStringLiteral("%1;%2;%3").arg(himoku).arg(oya).arg(ko);
            if (entries.contains(key))
                continue;
            entries.insert(key);
            add.reset();
            add.bind(1, ++n);
            add.bind(2, himoku);
            add.bind(3, oya);
            add.bind(4, ko);
            add.exec();
        }
        progress(r + 1, t.rowCount());
    }
    RecordNumbers::SetDataNo(m_db, QStringLiteral("HinmeiList.db"), n);
}

void THenkan::convertPerson()
{
    const Ver1Table &t = m_old.person;
    beginTable(t);
    // The person table is reset but not re-cached, so the listed persons get new codes from 101 in
    // list order.
    resetTable(QStringLiteral("Person"), QStringLiteral("Person.DB"), 100);
    Statement add(m_db, QStringLiteral("INSERT INTO \"Person\" (CODE, NAME, VISIBLE) VALUES (?, ?, 1)"));
    for (int r = 0; r < t.rowCount(); ++r) {
        const QString name = t.text(r, Kounyusya);
        const int code = m_nextPerson++;
        add.reset();
        add.bind(1, code);
        add.bind(2, name);
        add.exec();
        // A name listed twice stays listed twice; lines find the first.
        if (!m_personCodes.contains(name))
            m_personCodes.insert(name, code);
        progress(r + 1, t.rowCount());
    }
}

void THenkan::convertShop()
{
    const Ver1Table &t = m_old.shop;
    beginTable(t);
    emptyTable(QStringLiteral("ShopList"));
    resetTable(QStringLiteral("ShopMast"), QStringLiteral("ShopMast.db"), 100);
    {
        Statement st(m_db, QStringLiteral("SELECT CODE, NAME FROM \"ShopMast\" WHERE CODE > 100 ORDER BY CODE"));
        while (st.next())
            m_shopCodes.insert(st.textValue(1), int(st.intValue(0)));
    }
    QSet<QString> entries;
    Statement add(m_db, QStringLiteral("INSERT INTO \"ShopList\" (DATANO, HIMOKUCODE, VISIBLE, OYACODE, KOCODE) "
                                       "VALUES (?, ?, 1, ?, 0)"));
    int n = 0;
    // Each shop row is tried under both kinds. An empty shop name gives code 0 and no list row,
    // and the key removes duplicate category–shop pairs.
    for (int r = 0; r < t.rowCount(); ++r) {
        for (const THimokuKind kind : kOldKinds) {
            const int himoku = findHimoku(t.text(r, Bunrui), kind);
            if (himoku < 0)
                continue;
            const int shop = findOrAddShop(t.text(r, Tenmei));
            if (shop <= 0)
                continue;
            const QString key = QStringLiteral("%1;%2").arg(himoku).arg(shop);
            if (entries.contains(key))
                continue;
            entries.insert(key);
            add.reset();
            add.bind(1, ++n);
            add.bind(2, himoku);
            add.bind(3, shop);
            add.exec();
        }
        progress(r + 1, t.rowCount());
    }
    RecordNumbers::SetDataNo(m_db, QStringLiteral("ShopList.db"), n);
}

void THenkan::convertMemo()
{
    const Ver1Table &t = m_old.kondate;
    beginTable(t);
    emptyTable(QStringLiteral("Memo"));
    Statement add(m_db, QStringLiteral("INSERT INTO \"Memo\" (DATANO, RECDATE, MEMO) VALUES (?, ?, ?)"));
    int n = 0;
    for (int r = 0; r < t.rowCount(); ++r) {
        const QVariant memo = t.value(r, QStringLiteral("献立"));
        // Rows whose value is not valid are skipped without using a number, so the diary numbers
        // stay dense; progress still counts every row.
        if (memo.isValid()) {
            add.reset();
            add.bind(1, ++n);
            const QDate d = t.date(r, Hiduke);
            add.bind(2, d.isValid() ? QVariant(d.toString(Qt::ISODate)) : QVariant());
            add.bind(3, memo);
            add.exec();
        }
        progress(r + 1, t.rowCount());
    }
    // The diary's counter follows the rows, so the next day written in the
    // diary gets a number of its own.
    RecordNumbers::SetDataNo(m_db, QStringLiteral("Memo.db"), n);
}

void THenkan::convertMaster()
{
    // All rows of both data tables are collected first, because the journal numbers depend on the
    // date order across the tables.
    struct Line
    {
        int readNo;
        QDate date;
        THimokuKind kind;
        int gyono;
        int himoku;
        Currency amount;
        int shop, hinmei, person;
    };
    QList<Line> lines;
    int readNo = 0;
    // One line counter serves both tables, while previous and first are reset for each table.
    int gyono = 0;
    for (const THimokuKind kind : kOldKinds) {
        const Ver1Table &t = m_old.data(kind);
        beginTable(t);
        QDate previous;
        bool first = true;
        for (int r = 0; r < t.rowCount(); ++r) {
            Line line;
            line.readNo = ++readNo;
            line.kind = kind;
            line.date = t.date(r, Hiduke);
            // The counter restarts only on a change of date once it has passed 30000, so a day's
            // lines are never split. Example: 30001 and then a row of the same date gives 30002,
            // but a row of a new date gives 1.
            if (!first && line.date != previous && gyono > 30000)
                gyono = 0;
            line.gyono = ++gyono;
            first = false;
            previous = line.date;
            // Categories met only in the data are added hidden.
            line.himoku = findOrAddHimoku(t.text(r, Bunrui), kind, false);
            line.amount = Currency::fromDouble(t.number(r, Kingaku));
            line.shop = findOrAddShop(t.text(r, Tenmei));
            line.hinmei = findOrAddHinmei(t.text(r, Hinmei));
            line.person = findOrAddPerson(t.text(r, Kounyusya));
            (kind == THimokuKind::Expense ? DeruTotal : IriTotal) += line.amount;
            // Only valid dates compete, so FirstDate stays null when no row had one.
            if (line.date.isValid() && (!FirstDate.isValid() || line.date < FirstDate))
                FirstDate = line.date;
            lines << line;
            progress(r + 1, t.rowCount());
        }
    }
    // The journal is numbered in date order (in read order within a day), as
    // every book's journal is: the pages list a day's lines by number.
    std::stable_sort(lines.begin(), lines.end(), [](const Line &a, const Line &b) { return a.date < b.date; });

    // Limit 0 empties the journal; its counter is set to dataNo at the end.
    resetTable(QStringLiteral("Master"), QStringLiteral("Master.DB"), 0);
    Table master(m_db, QStringLiteral("Master.DB"));
    master.open();
    int dataNo = 0;
    for (const Line &line : lines) {
        master.append();
        SetMeisaiDefaults(master);
        // A category with no mapping entry books against code 100.
        const int kouza = m_kouzaOf.value(line.himoku, 100);
        setField(master, "DATANO", ++dataNo);
        setField(master, "GYONO", line.gyono);
        setField(master, "RECDATE", dateOrNull(line.date));
        setField(master, "KINGAKU", QVariant::fromValue(line.amount));
        setField(master, "SHOPCODE", line.shop);
        setField(master, "QUANTITY", 1.0);
        const bool expense = line.kind == THimokuKind::Expense;
        // An expense line debits its category and credits the account. An income line debits the
        // account and credits the category. Example: expense category 105 mapped to account 101
        // gives KARICODE 105 and KASICODE 101.
        setField(master, "KARICODE", expense ? line.himoku : kouza);
        setField(master, "KASICODE", expense ? kouza : line.himoku);
        setField(master, "KARISIDE", QVariant());
        setField(master, "HINMEICODE", line.hinmei);
        setField(master, "PERSONCODE", line.person);
        setField(master, "RECKIND", 1);
        setField(master, "RESERVED", false);
        setField(master, "LOOKUPNO", 0);
        setField(master, "RECEIPTNO", 0);
        // Income lines and lines with item code 1 or 2 are NotTaxed; every other expense line is
        // Excluded.
        const TTaxTreatment tax =
            expense && line.hinmei != 1 && line.hinmei != 2 ? TTaxTreatment::Excluded : TTaxTreatment::NotTaxed;
        setField(master, "ZEIATUKAI", numberOf(tax));
        setField(master, "STYLE", numberOf(TInputMode::Table));
        setField(master, "ORIGIN", numberOf(expense ? TFrameKind::Expense : TFrameKind::Income));
        master.post();
    }
    master.close();
    RecordNumbers::SetDataNo(m_db, QStringLiteral("Master.DB"), dataNo);
}

void THenkan::convertYosan()
{
    struct Budget
    {
        int readNo;
        QDate date;
        THimokuKind kind;
        int himoku;
        Currency amount;
    };
    QList<Budget> budgets;
    int readNo = 0;
    // Budgets announce each table but report no progress, so m_lastPercent is not reset here.
    for (const THimokuKind kind : kOldKinds) {
        const Ver1Table &t = kind == THimokuKind::Expense ? m_old.deruYosan : m_old.iriYosan;
        if (OnTableStart)
            OnTableStart(t.fileName());
        for (int r = 0; r < t.rowCount(); ++r) {
            budgets << Budget{++readNo, t.date(r, Hiduke), kind, findOrAddHimoku(t.text(r, Bunrui), kind, false),
                              Currency::fromDouble(t.number(r, Kingaku))};
        }
    }
    // Sorted by date and then by the kinds' order in THimokuKind. Rows equal in both keep their
    // read order.
    std::stable_sort(budgets.begin(), budgets.end(), [](const Budget &a, const Budget &b) {
        return a.date != b.date ? a.date < b.date : a.kind < b.kind;
    });
    emptyTable(QStringLiteral("Yosan"));
    Statement add(m_db, QStringLiteral("INSERT INTO \"Yosan\" (DATANO, RECDATE, HIMOKUCODE, KINGAKU, BUNRUI) "
                                       "VALUES (?, ?, ?, ?, ?)"));
    int n = 0;
    for (const Budget &b : budgets) {
        add.reset();
        add.bind(1, ++n);
        add.bind(2, b.date.isValid() ? QVariant(b.date.toString(Qt::ISODate)) : QVariant());
        add.bind(3, b.himoku);
        // The amount is bound as a double, not as a Currency.
        add.bind(4, b.amount.toDouble());
        add.bind(5, numberOf(b.kind));
        add.exec();
    }
    RecordNumbers::SetDataNo(m_db, QStringLiteral("Yosan.db"), n);
}
