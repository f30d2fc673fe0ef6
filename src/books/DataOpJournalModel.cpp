/*
 * Serves a journal listing to a grid without reading every line up front. setListing stores the
 * SQL conditions, order and bound values and reads one block plus one spare line to learn whether
 * more exist. fetchAll, called by fetchMore or by a caller, reads just the DATANO of every line;
 * from then on rows are numbers, and block() reads 200 lines at a time by those numbers into a
 * small most-recently-used cache. removeLine and a new listing drop that cache, because block
 * boundaries shift.
 */
#include "books/DataOpJournalModel.h"

#include <QBrush>
#include <QFont>
#include <QLocale>

#include "books/DataOpProgress.h"
#include "books/FormDataOperation.h"
#include "platform/db/Currency.h"
#include "platform/db/Database.h"
#include "printing/GridRows.h"

using namespace Qt::StringLiterals;

namespace {

// Blocks kept besides the one asked for: a screenful or two of a tall grid
// and the rows a print is at.
constexpr int KeptJournalBlocks = 16;

// The column order here fixes the indices readLine reads, 0 to 14.
const QString kColumns = u"L.DATANO,L.RECDATE,L.KARICODE,L.KASICODE,L.QUANTITY,L.KINGAKU,L.HINMEICODE,L.SHOPCODE,"
                         "L.PERSONCODE,L.RESERVED,KR.NAME,KS.NAME,HM.NAME,SH.NAME,PS.NAME"_s;
// LEFT JOINs keep a line whose code has no name row; its name reads empty.
const QString kFrom = u"FROM Master L\n"
                      "LEFT JOIN Himoku KR ON KR.CODE = L.KARICODE\n"
                      "LEFT JOIN Himoku KS ON KS.CODE = L.KASICODE\n"
                      "LEFT JOIN HinmeiMast HM ON HM.CODE = L.HINMEICODE\n"
                      "LEFT JOIN ShopMast SH ON SH.CODE = L.SHOPCODE\n"
                      "LEFT JOIN Person PS ON PS.CODE = L.PERSONCODE"_s;

// For example, code 12 with name "Food" shows as "12: Food" while codes are shown, and as "Food"
// otherwise.
QString withCode(int code, const QString &name, bool showCodes)
{
    return showCodes ? QString::number(code) + u": "_s + name : name;
}

} // namespace

TDataOpJournalModel::TDataOpJournalModel(Database &db, const THimokuCaches &caches, QObject *parent)
    : QAbstractTableModel(parent), m_db(db), m_caches(caches)
{
}

const QStringList &TDataOpJournalModel::fieldNames()
{
    // Same order and count as labels() and as the columns cellText serves.
    static const QStringList fields = {u"DATANO"_s,  u"RECDATE"_s, u"KariName"_s, u"KasiName"_s,   u"QUANTITY"_s,
                                       u"KINGAKU"_s, u"Hinmei"_s,  u"ShopName"_s, u"ParsonName"_s, u"RESERVED"_s};
    return fields;
}

const QStringList &TDataOpJournalModel::labels()
{
    static const QStringList titles = {u"データＮｏ"_s, u"日付"_s, u"入金先（借方）"_s, u"出金元（貸方）"_s, u"数量"_s,
                                       u"金額"_s,       u"品名"_s, u"店名"_s,           u"使用者"_s,       u"予約"_s};
    return titles;
}

QString TDataOpJournalModel::selectText() const
{
    // m_where and m_order are SQL text; m_params are bound in the order of the placeholders in
    // m_where.
    return u"SELECT "_s + kColumns + u"\n"_s + kFrom + u"\nWHERE "_s + m_where + u"\nORDER BY "_s + m_order;
}

TDataOpJournalModel::Line TDataOpJournalModel::readLine(const Statement &st) const
{
    Line l;
    l.dataNo = int(st.intValue(0));
    // The date is stored as ISO text; anything else gives an invalid QDate.
    l.date = QDate::fromString(st.textValue(1), Qt::ISODate);
    l.kari = int(st.intValue(2));
    l.kasi = int(st.intValue(3));
    l.quantity = st.doubleValue(4);
    l.amount = st.doubleValue(5);
    l.hinmei = int(st.intValue(6));
    l.shop = int(st.intValue(7));
    l.person = int(st.intValue(8));
    l.reserved = st.intValue(9) != 0;
    l.kariName = st.textValue(10);
    l.kasiName = st.textValue(11);
    l.hinmeiName = st.textValue(12);
    l.shopName = st.textValue(13);
    l.personName = st.textValue(14);
    return l;
}

void TDataOpJournalModel::setListing(const QString &where, const QVariantList &params, const QString &order, bool desc)
{
    beginResetModel();
    m_where = where;
    m_params = params;
    // Lines of one key keep the order of their numbers, so the first block
    // and the numbers read later agree line for line.
    m_order = order + (desc ? u" DESC"_s : QString()) + u", L.DATANO"_s + (desc ? u" DESC"_s : QString());
    m_first.clear();
    m_numbers.clear();
    m_blocks.clear();
    m_recent.clear();
    m_complete = false;
    m_open = false;
    try {
        // BlockSize + 1 = 201 rows are read: a 201st row proves there are more lines without
        // counting them.
        Statement st(m_db, selectText() + u"\nLIMIT %1"_s.arg(BlockSize + 1));
        for (int i = 0; i < m_params.size(); ++i)
            st.bind(i + 1, m_params.at(i));
        while (st.next())
            m_first << readLine(st);
    } catch (...) {
        // A failed read still ends the reset it began, leaving an empty, closed model before the
        // error goes on to the caller.
        m_first.clear();
        endResetModel();
        emit countChanged();
        throw;
    }
    m_open = true;
    // A listing of at most 200 lines is already whole; its numbers come from the lines read, so
    // fetchAll has nothing left to do.
    if (m_first.size() <= BlockSize) {
        m_complete = true;
        for (const Line &l : std::as_const(m_first))
            m_numbers << l.dataNo;
    } else {
        // The spare line was only a marker that more lines exist.
        m_first.removeLast();
    }
    endResetModel();
    emit countChanged();
}

void TDataOpJournalModel::clear()
{
    beginResetModel();
    m_open = false;
    m_complete = false;
    m_first.clear();
    m_numbers.clear();
    m_blocks.clear();
    m_recent.clear();
    endResetModel();
    emit countChanged();
}

bool TDataOpJournalModel::fetchAll()
{
    if (!m_open || m_complete)
        return true;
    QVector<int> numbers;
    {
        // The braces close the progress bar before the model changes.
        TDataOpProgress progress(m_db, u"家計簿データを読んでいます"_s, qobject_cast<QWidget *>(QObject::parent()));
        try {
            Statement st(m_db, u"SELECT L.DATANO\n"_s + kFrom + u"\nWHERE "_s + m_where + u"\nORDER BY "_s + m_order);
            for (int i = 0; i < m_params.size(); ++i)
                st.bind(i + 1, m_params.at(i));
            while (st.next()) {
                numbers << int(st.intValue(0));
                // The bar is offered a step every 16384 numbers; step() returning true means the
                // user cancelled, and the model is left untouched.
                if ((numbers.size() & 0x3fff) == 0 && progress.step())
                    return false;
            }
        } catch (const EDatabaseError &e) {
            // An interrupted statement counts as a cancel; any other database error propagates.
            if (e.isInterrupt())
                return false;
            throw;
        }
    }
    // The grid grows by the rows past the first block; the first block's
    // rows are the same lines.
    const int shown = int(m_first.size());
    // For example, 200 shown rows and 5000 numbers insert rows 200 to 4999.
    if (numbers.size() > shown)
        beginInsertRows(QModelIndex(), shown, int(numbers.size()) - 1);
    m_numbers = numbers;
    m_complete = true;
    // From here on, every row, including the first 200, is read by number through block().
    m_first.clear();
    m_blocks.clear();
    m_recent.clear();
    if (numbers.size() > shown)
        endInsertRows();
    else if (numbers.size() < shown) {
        // Lines went while the listing was read: show what is there now.
        beginResetModel();
        endResetModel();
    }
    if (!numbers.isEmpty())
        emit dataChanged(index(0, 0), index(qMin(shown, int(numbers.size())) - 1, columnCount() - 1));
    emit countChanged();
    return true;
}

const QVector<TDataOpJournalModel::Line> &TDataOpJournalModel::block(int b) const
{
    static const QVector<Line> none;
    // Before the numbers are known, only block 0 exists, and it is the first read.
    if (!m_complete)
        return b == 0 ? m_first : none;
    if (auto it = m_blocks.constFind(b); it != m_blocks.constEnd()) {
        // A hit moves the block to the end of m_recent, making it the most recently used.
        if (m_recent.last() != b) {
            m_recent.removeOne(b);
            m_recent << b;
        }
        return *it;
    }
    // For example, block 3 covers rows 600 to 799, cut short at the listing's count.
    const int from = b * BlockSize;
    const int to = qMin(int(m_numbers.size()), from + BlockSize);
    if (from >= to)
        return none;
    // The numbers are the book's own integers: written into the text they
    // need no binding, and one statement reads the whole block by its key.
    QStringList list;
    for (int r = from; r < to; ++r)
        list << QString::number(m_numbers.at(r));
    QHash<int, Line> byNumber;
    try {
        Statement st(m_db, u"SELECT "_s + kColumns + u"\n"_s + kFrom + u"\nWHERE L.DATANO IN ("_s +
                               list.join(u',') + u")"_s);
        while (st.next()) {
            const Line l = readLine(st);
            byNumber.insert(l.dataNo, l);
        }
    } catch (const EDatabaseError &) {
        // Read while the book is busy (a bar of another listing is up): the
        // rows show empty now and are read again when next painted.
        return none;
    }
    QVector<Line> lines;
    lines.reserve(to - from);
    for (int r = from; r < to; ++r) {
        // A line another statement removed in the meantime shows its number only.
        Line l = byNumber.value(m_numbers.at(r));
        l.dataNo = m_numbers.at(r);
        lines << l;
    }
    // The least recently used block is dropped first, so no more than KeptJournalBlocks stay
    // cached.
    if (m_recent.size() >= KeptJournalBlocks)
        m_blocks.remove(m_recent.takeFirst());
    m_recent << b;
    return *m_blocks.insert(b, lines);
}

TDataOpJournalModel::Line TDataOpJournalModel::line(int row) const
{
    if (row < 0 || row >= rowCount())
        return Line();
    return block(row / BlockSize).value(row % BlockSize);
}

int TDataOpJournalModel::rowOfDataNo(int dataNo) const
{
    // This is a linear search over every number of the listing.
    if (m_complete)
        return int(m_numbers.indexOf(dataNo));
    for (int r = 0; r < m_first.size(); ++r)
        if (m_first.at(r).dataNo == dataNo)
            return r;
    return -1;
}

void TDataOpJournalModel::removeLine(int row)
{
    if (row < 0 || row >= rowCount())
        return;
    beginRemoveRows(QModelIndex(), row, row);
    if (m_complete)
        m_numbers.removeAt(row);
    else
        m_first.removeAt(row);
    // Removing a row shifts the block boundaries after it, so every cached block is dropped.
    m_blocks.clear();
    m_recent.clear();
    endRemoveRows();
    emit countChanged();
}

void TDataOpJournalModel::setShowCodes(bool show)
{
    // An unchanged setting repaints nothing.
    if (m_showCodes == show)
        return;
    m_showCodes = show;
    if (rowCount() > 0)
        emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1), {Qt::DisplayRole});
}

void TDataOpJournalModel::setSortColumn(int column, bool desc)
{
    m_sortColumn = column;
    m_sortDesc = desc;
    emit headerDataChanged(Qt::Horizontal, 0, columnCount() - 1);
}

int TDataOpJournalModel::rowCount(const QModelIndex &parent) const
{
    if (parent.isValid())
        return 0;
    return int(m_complete ? m_numbers.size() : m_first.size());
}

int TDataOpJournalModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(fieldNames().size());
}

bool TDataOpJournalModel::canFetchMore(const QModelIndex &parent) const
{
    // The grid asks for more only while the first block is all that is known.
    return !parent.isValid() && m_open && !m_complete;
}

void TDataOpJournalModel::fetchMore(const QModelIndex &parent)
{
    if (parent.isValid())
        return;
    // Asked by the grid when it reaches the end of the first block: the rest
    // is read by number, and a cancelled read leaves the grid as it was.
    try {
        fetchAll();
    } catch (const EDatabaseError &e) {
        // Called by the view, so an error is shown here instead of thrown.
        TFormDataOperation::ShowEngineError(u"家計簿データを読めませんでした。"_s, e);
    }
}

QString TDataOpJournalModel::cellText(const Line &l, int column) const
{
    switch (column) {
    case 0:
        return QString::number(l.dataNo);
    case 1: {
        static const QLocale ja(QLocale::Japanese, QLocale::Japan);
        // The date shows a two-digit year, month and day, followed by the weekday in the Japanese
        // locale.
        return ja.toString(l.date, u"yy.MM.dd (ddd)"_s);
    }
    case 2:
        return withCode(l.kari, l.kariName, m_showCodes);
    case 3:
        return withCode(l.kasi, l.kasiName, m_showCodes);
    case 4:
        return QString::number(l.quantity);
    case 5:
        return Currency::fromDouble(l.amount).toString(0, true);
    case 6:
        // Code 0 means none, so the cell stays blank.
        return l.hinmei ? withCode(l.hinmei, l.hinmeiName, m_showCodes) : QString();
    case 7:
        return l.shop ? withCode(l.shop, l.shopName, m_showCodes) : QString();
    case 8:
        return l.person ? withCode(l.person, l.personName, m_showCodes) : QString();
    case 9:
        // A reserved line shows 未, any other shows 済.
        return l.reserved ? u"未"_s : u"済"_s;
    default:
        return QString();
    }
}

QVariant TDataOpJournalModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount() || index.column() >= columnCount())
        return QVariant();
    const int c = index.column();
    switch (role) {
    case Qt::DisplayRole:
        return cellText(line(index.row()), c);
    case Qt::EditRole: {
        // What a print or a workbook takes: the date and the amount as
        // values, so a date keeps its day colours and an amount its sign.
        const Line l = line(index.row());
        if (c == 0)
            return l.dataNo;
        if (c == 1)
            return l.date;
        if (c == 4)
            return l.quantity;
        if (c == 5)
            return l.amount;
        return cellText(l, c);
    }
    case Qt::TextAlignmentRole:
        if (c == 0 || c == 4 || c == 5)
            return QVariant(Qt::AlignRight | Qt::AlignVCenter);
        return QVariant();
    case Qt::ForegroundRole: {
        const Line l = line(index.row());
        using Kind = TFormDataOperation::CellKind;
        // The date column is coloured by its date, the amount column by its amount, and every
        // other column as plain text; reserved lines are passed along too.
        const QColor colour =
            TFormDataOperation::CellColour(m_caches,
                                           c == 1   ? Kind::Date
                                           : c == 5 ? Kind::Money
                                                    : Kind::Plain,
                                           c == 1 ? QVariant(l.date) : QVariant(l.amount), l.reserved);
        // An invalid colour leaves the view's default text colour.
        return colour.isValid() ? QVariant(QBrush(colour)) : QVariant();
    }
    default:
        return QVariant();
    }
}

QVariant TDataOpJournalModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || section < 0 || section >= columnCount())
        return QAbstractTableModel::headerData(section, orientation, role);
    if (role == Qt::DisplayRole)
        return labels().at(section) + (section == m_sortColumn ? (m_sortDesc ? u" ↓"_s : u" ↑"_s) : QString());
    // The line number and the quantity are numbers but no amounts.
    if (role == PlainNumberColumnRole)
        return section == 0 || section == 4;
    // The sorted column's title is also set in bold.
    if (role == Qt::FontRole && section == m_sortColumn) {
        QFont font;
        font.setBold(true);
        return font;
    }
    return QVariant();
}
