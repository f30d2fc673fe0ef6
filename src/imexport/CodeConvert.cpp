#include "imexport/CodeConvert.h"

#include <algorithm>
#include <cmath>

#include <QDate>
#include <QVariant>

#include "engine/RecordNumbers.h"
#include "engine/Vocabulary.h"
#include "imexport/FormSelectHimoku.h"
#include "imexport/FormZeiSelect.h"
#include "platform/db/Database.h"
#include "platform/system/ShiftJis.h"
#include "platform/ui/Dialogs.h"

namespace {

const QString kIndexOver = QStringLiteral("Index Over");

} // namespace

QString CutHimokuName(const QString &name)
{
    return CutName(TNameKind::Category, name);
}

namespace {

// How an earlier version cut a long category name: to 20 bytes of Shift-JIS,
// never through a double-byte character. Rows it made are still found by
// their whole name, which their memo keeps.
QString earlierCut(const QString &name)
{
    QString cut;
    int bytes = 0;
    for (const QChar c : name) {
        const int size = int(toShiftJis(QString(c)).size());
        if (bytes + size > 20)
            break;
        bytes += size;
        cut += c;
    }
    return cut;
}

} // namespace

int NewHimokuClass(THimokuKind kind)
{
    switch (kind) {
    case THimokuKind::Income:
        return IncomeClassCode;
    case THimokuKind::Expense:
        return ExpenseClassCode;
    default:
        return CashClassCode;
    }
}

QString OneLineHimokuName(const QString &text)
{
    QString name = text;
    name.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
    for (const QChar c : {QChar(u'\r'), QChar(u'\n'), QChar(u'\t')})
        name.replace(c, u' ');
    return name.trimmed();
}

TCodeConvert::TCodeConvert(int kind, Database *db) : m_kind(kind), m_db(db)
{
    Clear();
}

void TCodeConvert::Clear()
{
    Items.clear();
    Items.reserve(100);
    Items.append(TConvertPear{});
    m_byFromName.clear();
}

int TCodeConvert::AddPair(const QString &from, const QString &to, int code)
{
    TConvertPear p;
    p.fromName = from;
    p.toName = to;
    p.code = code;
    Items.append(p);
    m_byFromName.insert(from, Count());
    return Count();
}

int TCodeConvert::AddPairEx(const QString &from, const QString &to, int side, THimokuKind kind, int code)
{
    const int index = AddPair(from, to, code);
    Items[index].side = side;
    Items[index].kind = kind;
    Items[index].zeiAtukai = numberOf(kind == THimokuKind::Expense ? TTaxTreatment::Included : TTaxTreatment::NotTaxed);
    return index;
}

int TCodeConvert::GetCode(int index) const
{
    if (index < 0)
        return -1;
    if (index > Count()) {
        MessageDlg(kIndexOver, MsgDlgType::Error, mbOK);
        return -1;
    }
    return Items.at(index).code;
}

QString TCodeConvert::FromName(int index) const
{
    if (index < 0)
        return QString();
    return index > Count() ? kIndexOver : Items.at(index).fromName;
}

QString TCodeConvert::ToName(int index) const
{
    if (index < 0)
        return QString();
    return index > Count() ? kIndexOver : Items.at(index).toName;
}

THimokuKind TCodeConvert::KindOf(int index) const
{
    if (index < 0 || index > Count()) {
        MessageDlg(kIndexOver, MsgDlgType::Error, mbOK);
        return THimokuKind::None;
    }
    return Items.at(index).kind;
}

int TCodeConvert::SideOf(int index) const
{
    if (index < 0 || index > Count()) {
        MessageDlg(kIndexOver, MsgDlgType::Error, mbOK);
        return 0;
    }
    return Items.at(index).side;
}

int TCodeConvert::ZeiOf(int index) const
{
    if (index < 0 || index > Count()) {
        MessageDlg(kIndexOver, MsgDlgType::Error, mbOK);
        return 0;
    }
    return Items.at(index).zeiAtukai;
}

int TCodeConvert::IndexOfCode(int code) const
{
    for (int i = 0; i <= Count(); ++i)
        if (Items.at(i).code == code)
            return i;
    return 0;
}

int TCodeConvert::IndexOfFromName(const QString &text) const
{
    return m_byFromName.value(text, -1);
}

TNameKind TCodeConvert::NameKind() const
{
    switch (m_kind) {
    case 1:
        return TNameKind::Item;
    case 2:
        return TNameKind::Shop;
    case 3:
        return TNameKind::Person;
    default:
        return TNameKind::Category;
    }
}

QString TCodeConvert::sqlTable() const
{
    switch (m_kind) {
    case 0:
        return QStringLiteral("Himoku");
    case 1:
        return QStringLiteral("HinmeiMast");
    case 2:
        return QStringLiteral("ShopMast");
    case 3:
        return QStringLiteral("Person");
    default:
        return QString();
    }
}

int TCodeConvert::lookupCode(const QString &name) const
{
    if (!m_db || sqlTable().isEmpty())
        return -1;
    // Items, shops and persons are looked up among every row, the program's own
    // ones (消費税, 自動引落, 繰越残高 ...) included: a line carried over from
    // another book keeps its system item instead of getting a user item of the
    // same name that nothing in the program recognises.
    const QString where = m_kind == 0 ? QStringLiteral(" AND CODE >= 99") : QString();
    const QVariant code = m_db->scalar(
        QStringLiteral("SELECT CODE FROM \"%1\" WHERE NAME = ?%2 ORDER BY CODE LIMIT 1").arg(sqlTable(), where), {name});
    return code.isValid() && !code.isNull() ? code.toInt() : -1;
}

int TCodeConvert::NameToIndex(const QString &text)
{
    if (text.isEmpty())
        return 0;
    if (m_kind == 4 && text == u"0")
        return 0;
    const int found = IndexOfFromName(text);
    if (found >= 0)
        return found;
    if (m_kind == 4)
        return AddPair(text, QString(), -1);
    // A name longer than the book keeps stands for the name it is cut to,
    // looked up and made as such; the whole one is kept to tell the user.
    const QString name = CutName(NameKind(), text);
    const int index = AddPair(text, name, lookupCode(name));
    if (name != text)
        Items[index].wholeName = text;
    return index;
}

QMap<int, int> TCodeConvert::CreateMissing(Database &db, const QSet<int> &used) const
{
    CutNames.clear();
    QMap<int, int> codes;
    QList<int> order(used.begin(), used.end());
    std::sort(order.begin(), order.end());
    for (const int index : order) {
        if (index <= 0 || index > Count())
            continue;
        const TConvertPear &p = Items.at(index);
        if (m_kind >= 1 && m_kind <= 3 && !p.wholeName.isEmpty())
            CutNames << p.wholeName;
        if (p.code != -1)
            continue;
        if (m_kind == 4) {
            codes.insert(index, RecordNumbers::GetNewDataNo(db, QStringLiteral("receiptno")));
            continue;
        }
        if (m_kind == 0) {
            // A row made from the same whole name before is found by it (its
            // memo keeps it), whatever the cut left of it.
            const auto wholeOf = [](const TConvertPear &e) { return e.wholeName.isEmpty() ? e.toName : e.wholeName; };
            const QString whole = wholeOf(p);
            if (const int existing = THimokuConvert::FindInBook(db, whole); existing >= 0) {
                codes.insert(index, existing);
                continue;
            }
            // Two entries may carry the same new name (typed twice in the
            // dialog): the first one made serves both.
            bool shared = false;
            for (auto it = codes.cbegin(); it != codes.cend(); ++it)
                if (wholeOf(Items.at(it.key())) == whole) {
                    codes.insert(index, it.value());
                    shared = true;
                    break;
                }
            if (shared)
                continue;
            const int code = RecordNumbers::GetNewDataNo(db, QStringLiteral("Himoku.db"));
            const int bunrui = NewHimokuClass(p.kind);
            const bool account = himokuKindOfClass(bunrui) == THimokuKind::Account;
            // The defaults of a new category row (SetHimokuDefaults): an account
            // keeps the account closing days, a category has none.
            Statement ins(db, QStringLiteral(
                                  "INSERT INTO Himoku (CODE, POS, NAME, MEMO, BUNRUI, SYOKIZAN, SIMEBI, "
                                  "SIMEHOLIDAYSHIFT, CYCLE, FURIKOMIBI, HOLIDAYSHIFT, VISIBLE, SYSTEM, STARTDATE, "
                                  "TOKUBETU, AITECODE, SIMEHISTROY, SIMESHIFT, SIMEADDDAY, OTHERCODE, ZEIATUKAI, "
                                  "YOSANWARN) VALUES (?, 50, ?, ?, ?, 0, 31, 0, ?, ?, 0, 1, 0, ?, 0, 100, 0, 0, 0, 0, "
                                  "?, 1)"));
            // The book's length by the rule every road follows (the entry
            // normally holds the cut name already); the whole name stays in
            // the memo, where it is found again.
            const QString name = CutHimokuName(p.toName);
            if (name != whole)
                CutNames << whole;
            ins.bind(1, code);
            ins.bind(2, name);
            ins.bind(3, name != whole ? whole : p.fromName);
            ins.bind(4, bunrui);
            ins.bind(5, account ? 0 : -1);
            ins.bind(6, account ? 31 : -1);
            ins.bind(7, QDate::currentDate().toString(Qt::ISODate));
            ins.bind(8, p.kind == THimokuKind::Expense ? p.zeiAtukai : numberOf(TTaxTreatment::NotTaxed));
            ins.exec();
            codes.insert(index, code);
            continue;
        }
        const QString table = sqlTable();
        // Two long names cut to the same name stand for one row: the first
        // one made serves both.
        const QVariant made = db.scalar(
            QStringLiteral("SELECT CODE FROM \"%1\" WHERE NAME = ? ORDER BY CODE LIMIT 1").arg(table), {p.toName});
        if (made.isValid() && !made.isNull()) {
            codes.insert(index, made.toInt());
            continue;
        }
        const QString file = m_kind == 1 ? QStringLiteral("HinmeiMast.db")
                             : m_kind == 2 ? QStringLiteral("ShopMast.db")
                                           : QStringLiteral("Person.DB");
        const int code = RecordNumbers::GetNewDataNo(db, file);
        if (m_kind == 1) {
            Statement ins(db, QStringLiteral("INSERT INTO HinmeiMast (CODE, NAME, QUANTITY, GAKU, ZEIATUKAI) "
                                             "VALUES (?, ?, 1, 0, 3)"));
            ins.bind(1, code);
            ins.bind(2, p.toName);
            ins.exec();
        } else if (m_kind == 3) {
            Statement ins(db, QStringLiteral("INSERT INTO Person (CODE, NAME, VISIBLE) VALUES (?, ?, 0)"));
            ins.bind(1, code);
            ins.bind(2, p.toName);
            ins.exec();
        } else {
            Statement ins(db, QStringLiteral("INSERT INTO \"%1\" (CODE, NAME) VALUES (?, ?)").arg(table));
            ins.bind(1, code);
            ins.bind(2, p.toName);
            ins.exec();
        }
        codes.insert(index, code);
    }
    return codes;
}

void TCodeConvert::ApplyCodes(const QMap<int, int> &codes)
{
    for (auto it = codes.cbegin(); it != codes.cend(); ++it)
        if (it.key() > 0 && it.key() <= Count())
            Items[it.key()].code = it.value();
}

// ---- categories --------------------------------------------------------------

THimokuConvert::THimokuConvert(Database *db) : TCodeConvert(0, db)
{
    Reset();
}

void THimokuConvert::Reset()
{
    Clear();
    AddPairEx(QStringLiteral("諸口"), QStringLiteral("諸口"), 0, THimokuKind::Account, SundryCode);
}

QList<THimokuConvert::BookCategory> THimokuConvert::BookCategories(unsigned allowed) const
{
    QList<BookCategory> rows;
    if (!m_db)
        return rows;
    Statement st(*m_db, QStringLiteral("SELECT CODE, NAME, BUNRUI, VISIBLE FROM Himoku WHERE CODE >= 99 ORDER BY CODE"));
    while (st.next()) {
        const int bunrui = int(st.intValue(2));
        if (bunrui < 0 || bunrui > 7 || !(allowed & (1u << bunrui)))
            continue;
        rows.append({int(st.intValue(0)), st.textValue(1), bunrui, st.isNull(3) || st.intValue(3) != 0});
    }
    return rows;
}

int THimokuConvert::FindInBook(const QString &name, int *bunrui, QString *bookName) const
{
    return m_db ? FindInBook(*m_db, name, bunrui, bookName) : -1;
}

int THimokuConvert::FindInBook(Database &db, const QString &name, int *bunrui, QString *bookName)
{
    // A file's name with a line break was made with a blank for it.
    const QString oneLine = OneLineHimokuName(name);
    // The whole name first; then the name cut as the book keeps it, a row
    // made from this very name (its memo keeps it, also where an earlier
    // version cut it otherwise) before another that holds the cut name: the
    // name the book would store exists, as the category settings see it.
    Statement st(db, QStringLiteral("SELECT CODE, BUNRUI, NAME FROM Himoku WHERE CODE >= 99 AND "
                                    "(NAME IN (?1, ?3, ?2) OR (NAME = ?4 AND MEMO IN (?1, ?3))) "
                                    "ORDER BY NAME NOT IN (?1, ?3), IFNULL(MEMO NOT IN (?1, ?3), 1), CODE LIMIT 1"));
    st.bind(1, name);
    st.bind(2, CutHimokuName(oneLine));
    st.bind(3, oneLine);
    st.bind(4, earlierCut(oneLine));
    if (!st.next())
        return -1;
    if (bunrui)
        *bunrui = int(st.intValue(1));
    if (bookName)
        *bookName = st.textValue(2);
    return int(st.intValue(0));
}

int THimokuConvert::FindOrAsk(const QString &text, unsigned allowed)
{
    if (text.isEmpty())
        return 0;
    const int known = IndexOfFromName(text);
    if (known >= 0)
        return known;
    THimokuKind kind = THimokuKind::None;
    int side = 0;
    QString toName = text;
    int code = -1;
    bool found = false;
    int bunrui = 0;
    if (const int inBook = FindInBook(text, &bunrui, &toName); inBook >= 0) {
        found = true;
        code = inBook;
        kind = himokuKindOfClass(bunrui);
    }
    if (found && AutoMatch) {
        if (!Silent && AccountSideMode && kind == THimokuKind::Account)
            return askCategory(text, allowed, kind, side);
    } else if (!(Silent && !found)) {
        return askCategory(text, allowed, kind, side);
    } else {
        code = -1;
    }
    if (Silent && kind == THimokuKind::None)
        kind = THimokuKind::Account;
    const int index = AddPairEx(text, toName, side, kind, code);
    if (!found)
        SetNewName(Items[index], text);
    return index;
}

void THimokuConvert::SetNewName(TConvertPear &entry, const QString &name)
{
    const QString whole = OneLineHimokuName(name);
    entry.toName = CutHimokuName(whole);
    entry.wholeName = entry.toName == whole ? QString() : whole;
}

int THimokuConvert::askCategory(const QString &text, unsigned allowed, THimokuKind kind, int side)
{
    QString name;
    QString wholeName;
    if (!TFormSelectHimoku::Ask(*this, text, AccountSideMode, allowed, Silent, name, kind, side, &wholeName))
        throw ECanceledError();
    int code = -1;
    for (int i = 1; i <= Count(); ++i)
        if (Items.at(i).toName == name) {
            code = Items.at(i).code;
            wholeName = Items.at(i).wholeName;
            break;
        }
    // An existing row chosen in the dialog is matched by its name at once; a
    // new name cut to the book's length by the whole one it was cut from.
    if (code == -1)
        code = FindInBook(wholeName.isEmpty() ? name : wholeName);
    const int index = AddPairEx(text, name, side, kind, code);
    Items[index].wholeName = wholeName;
    return index;
}

// ---- tax treatments ----------------------------------------------------------

TZeiConvert::TZeiConvert(Database *db) : TCodeConvert(5, db)
{
    Reset();
}

void TZeiConvert::Reset()
{
    Items.clear();
    m_byFromName.clear();
    for (int i = 0; i < 4; ++i) {
        const QString name = ZeiAtukaiNames[i].toString();
        TConvertPear p;
        p.fromName = name;
        p.toName = name;
        p.code = i;
        p.zeiAtukai = i;
        Items.append(p);
        m_byFromName.insert(name, i);
    }
}

int TZeiConvert::IndexOfTreatment(int treatment) const
{
    return treatment >= 0 && treatment < 4 ? treatment : 0;
}

int TZeiConvert::NameToIndex(const QString &text)
{
    if (text.isEmpty())
        return 0;
    if (NumericMode) {
        // The own format writes the treatment as its number; anything else
        // (a number out of range, a word) counts as 0, 対象外.
        bool ok = false;
        int n = text.trimmed().toInt(&ok);
        if (!ok || n < 0 || n > 3)
            n = 0;
        return IndexOfTreatment(n);
    }
    const int known = IndexOfFromName(text);
    if (known >= 0)
        return known;
    int treatment = 0;
    if (!TFormZeiSelect::Ask(text, treatment))
        throw ECanceledError();
    const int index = AddPair(text, ZeiAtukaiNames[treatment].toString(), treatment);
    Items[index].zeiAtukai = treatment;
    return index;
}
