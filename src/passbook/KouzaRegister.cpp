/*
 * Serves one account's register lines to Qt views as a flat table. Open resets the model while it
 * reads the lines into m_lines and then fetches the item, shop and person names those lines use.
 * Category names are looked up in the shared caches each time a cell is drawn. data() maps each
 * section to its TRegisterCol through the column table and answers the display, edit (typed
 * values), alignment and user (raw balance) roles from the same row. The name caches outlive each
 * Open and are dropped only when the book's stamp changes, so reopening queries only codes not
 * seen before.
 */
#include "passbook/KouzaRegister.h"

#include <QScopeGuard>
#include <QSet>
#include <QStringList>

#include "engine/HimokuCache.h"
#include "engine/Utils.h"
#include "platform/db/Database.h"

using namespace Qt::StringLiterals;

TKouzaRegister::TKouzaRegister(const THimokuCaches &caches, QObject *parent)
    : QAbstractTableModel(parent), m_caches(&caches), m_lines(caches)
{
}

void TKouzaRegister::loadNames(Database &db)
{
    // The stamp is compared with the one taken at the last completed read; if the book has changed
    // since, all three name caches are dropped so renamed codes are read afresh.
    const TBookStamp now = TBookStamp::of(db);
    if (!now.sameAs(m_namesRead)) {
        m_hinmei.clear();
        m_shop.clear();
        m_person.clear();
    }
    // Reads one name table for one code field of the rows, passed as a member pointer. Only codes
    // absent from the cache are queried, in a single IN list; the list is built from integers, so
    // the query text holds only digits and commas.
    const auto load = [&](const QString &table, QHash<int, QString> &names, int32_t TRegisterRow::*code) {
        QSet<int> missing;
        for (const TRegisterRow &r : m_lines.Rows())
            if (!names.contains(r.*code))
                missing.insert(r.*code);
        // Nothing is read when every code is already cached, which includes a register with no
        // rows.
        if (missing.isEmpty())
            return;
        QStringList list;
        for (const int c : std::as_const(missing))
            list << QString::number(c);
        QHash<int, QString> found;
        Statement st(db, u"SELECT CODE, NAME FROM %1 WHERE CODE IN (%2)"_s.arg(table, list.join(u',')));
        while (st.next())
            found.insert(int(st.intValue(0)), st.textValue(1));
        // A code without a row of its table shows no name, and is not asked
        // for again.
        for (const int c : std::as_const(missing))
            names.insert(c, found.value(c));
    };
    load(u"HinmeiMast"_s, m_hinmei, &TRegisterRow::HinmeiCode);
    load(u"ShopMast"_s, m_shop, &TRegisterRow::ShopCode);
    load(u"Person"_s, m_person, &TRegisterRow::PersonCode);
    // The stamp is recorded only after all three tables have been read, so a query that throws
    // leaves the previous stamp in place.
    m_namesRead = now;
}

void TKouzaRegister::Open(Database &db, const TRegisterSubject &subject)
{
    beginResetModel();
    // The guard ends the reset even when opening the lines or reading the names throws, so views
    // are never left inside an unfinished reset.
    const auto reset = qScopeGuard([this] { endResetModel(); });
    m_lines.Open(db, subject);
    // Names are loaded after the lines because loadNames only looks at the codes the new rows
    // hold.
    loadNames(db);
}

void TKouzaRegister::Close()
{
    beginResetModel();
    m_lines.Close();
    endResetModel();
}

QString TKouzaRegister::KariName(int row) const
{
    // row must be a valid index into Rows(); it is not checked here.
    return FindHimokuName(m_lines.Rows()[row].KariCode, &m_caches->AllHimokuArray);
}

QString TKouzaRegister::KasiName(int row) const
{
    return FindHimokuName(m_lines.Rows()[row].KasiCode, &m_caches->AllHimokuArray);
}

int TKouzaRegister::rowCount(const QModelIndex &parent) const
{
    // A flat table: only the invisible root has rows.
    return parent.isValid() ? 0 : int(m_lines.Rows().size());
}

int TKouzaRegister::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : RegisterColumnCount;
}

QVariant TKouzaRegister::data(const QModelIndex &index, int role) const
{
    // Out-of-range indexes, for example from a view that has not yet processed a reset, get an
    // empty value.
    if (!index.isValid() || index.row() >= m_lines.Rows().size() || index.column() < 0 ||
        index.column() >= RegisterColumnCount)
        return {};
    const TRegisterRow &r = m_lines.Rows()[index.row()];
    const TRegisterCol col = KouzaRegisterColumnAt(index.column()).id;
    // Alignment is answered before the balance check, so a blanked balance cell still keeps its
    // right alignment.
    if (role == Qt::TextAlignmentRole)
        return int(KouzaRegisterColumnAt(index.column()).alignment);
    // Lines shown before their balances are known (the figures wait for the
    // check of the book) leave the balance blank rather than guess it.
    if (col == TRegisterCol::ZanGaku && !m_lines.Subject().balancesKnown)
        return {};
    if (role == Qt::UserRole) // the amount of an amount column, for the drawing
        return col == TRegisterCol::ZanGaku ? QVariant::fromValue(r.Balance.raw()) : QVariant();
    // A line whose DataNo is 0 shows no amount on either side, only its balance. Otherwise the
    // amount appears on the 入金 side unless the line goes Out, and on the 出金 side unless it comes
    // In, so a Neither line shows it on both.
    const bool rowZero = r.DataNo == 0;
    if (role == Qt::EditRole) {
        // The typed values behind the texts, for the spreadsheet export.
        switch (col) {
        case TRegisterCol::Date: return r.RecDate.isValid() ? QVariant(r.RecDate) : QVariant();
        case TRegisterCol::KariGaku:
            return !rowZero && r.Direction != TRegisterDirection::Out ? QVariant(r.Kingaku.toDouble()) : QVariant();
        case TRegisterCol::KasiGaku:
            return !rowZero && r.Direction != TRegisterDirection::In ? QVariant(r.Kingaku.toDouble()) : QVariant();
        case TRegisterCol::ZanGaku: return r.Balance.toDouble();
        default: return data(index, Qt::DisplayRole);
        }
    }
    if (role != Qt::DisplayRole)
        return {};
    // Every column has its text here: a column added without one warns
    // (-Wswitch), as no default hides it.
    switch (col) {
    case TRegisterCol::Date: {
        // QDate::dayOfWeek counts Monday as 1 through Sunday as 7, hence the index minus one; the
        // text is yy.MM.dd followed by the weekday in parentheses.
        static const QStringList week{u"月"_s, u"火"_s, u"水"_s, u"木"_s, u"金"_s, u"土"_s, u"日"_s};
        return r.RecDate.isValid() ? r.RecDate.toString(u"yy.MM.dd"_s) + u"("_s + week[r.RecDate.dayOfWeek() - 1] +
                                         u")"_s
                                   : QString();
    }
    case TRegisterCol::Kari: return KariName(index.row());
    case TRegisterCol::Kasi: return KasiName(index.row());
    case TRegisterCol::Hinmei: return HinmeiName(r.HinmeiCode);
    // A tax treatment that is neither included nor excluded shows an empty cell.
    case TRegisterCol::Zei: return r.ZeiAtukai == TTaxTreatment::Included ? u"込"_s : r.ZeiAtukai == TTaxTreatment::Excluded ? u"抜"_s : QString();
    case TRegisterCol::KariGaku: return !rowZero && r.Direction != TRegisterDirection::Out ? KingakuToStr(r.Kingaku) : QString();
    case TRegisterCol::KasiGaku: return !rowZero && r.Direction != TRegisterDirection::In ? KingakuToStr(r.Kingaku) : QString();
    case TRegisterCol::ZanGaku: return KingakuToStr(r.Balance);
    case TRegisterCol::Shop: return ShopName(r.ShopCode);
    case TRegisterCol::Person: return PersonName(r.PersonCode);
    }
    return {};
}

QVariant TKouzaRegister::headerData(int section, Qt::Orientation orientation, int role) const
{
    // Only horizontal display headings come from the column table; every other request goes to the
    // base class.
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < RegisterColumnCount)
        return KouzaRegisterColumnAt(section).caption.toString();
    return QAbstractTableModel::headerData(section, orientation, role);
}
