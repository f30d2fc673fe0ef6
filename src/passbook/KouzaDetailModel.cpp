/*
 * Turns one computation's account figures into a fixed-shape table for a grid. SetFigures picks
 * the accounts of one kind, keeps each one's item index and a copy of its data, and resets the
 * model; rowCount, columnCount and data then answer only from those copies. There are ten rows in
 * accounting-month mode (m_getudo) and twelve otherwise, the last two being the search-date
 * balance and what follows it. There is a title column plus one column per account, and never
 * fewer than two columns. Figures stay blank until the computation has produced balances.
 */
#include "passbook/KouzaDetailModel.h"

#include "controls/CurrencyGridSource.h"
#include "passbook/KouzaSyukeiLook.h"

using namespace Qt::StringLiterals;

namespace {

// Day 0 and day 31 both read as month end and -1 as a dash; any other value is the number with the
// day suffix, so 15 gives 15日.
QString dayText(int day)
{
    if (day == 0 || day == 31)
        return u"月末"_s;
    if (day == -1)
        return u"―"_s;
    return QString::number(day) + u"日"_s;
}

// The first figure row; the rows above it are the heading and the two days.
constexpr int FirstFigure = 3;

} // namespace

void TKouzaDetailModel::SetFigures(const TKouzaSyukeiData &data, int kind)
{
    // The reset brackets every member change, so attached views never read a half-filled list.
    beginResetModel();
    m_getudo = data.GetudoMode;
    m_balancesKnown = data.Computed;
    m_loans = accountKindOf(kind) == TAccountKind::Borrowing;
    m_items.clear();
    m_accounts.clear();
    // Kind 0 keeps every item. Otherwise only items whose Bu2 matches are kept, in item order, so
    // column c shows item m_items[c-1].
    for (int i = 0; i < data.Items.size(); ++i) {
        if (kind == 0 || data.Items[i].Bu2 == accountKindOf(kind)) {
            m_items << i;
            m_accounts << data.Items[i];
        }
    }
    endResetModel();
}

int TKouzaDetailModel::rowCount(const QModelIndex &parent) const
{
    // Accounting months give 1 + 9 = 10 rows (0 to 9) and calendar months 12 rows (0 to 11),
    // matching the twelve titles and the switch cases 3 to 11.
    return parent.isValid() ? 0 : 1 + (m_getudo ? 9 : 11);
}

int TKouzaDetailModel::columnCount(const QModelIndex &parent) const
{
    // Three matching accounts give 4 columns; none gives 2, with column 1 left as the empty
    // account column.
    return parent.isValid() ? 0 : qMax(2, 1 + int(m_items.size()));
}

QVariant TKouzaDetailModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid())
        return {};
    const int r = index.row(), c = index.column();
    if (m_items.isEmpty()) {
        // Nothing to show: the one column stands for no account.
        return role == TCurrencyGridSource::ObjectRole && r == 0 && c == 1 ? QVariant(-1) : QVariant();
    }
    if (c == 0) {
        if (role == Qt::TextAlignmentRole)
            return int(Qt::AlignCenter);
        if (role != Qt::DisplayRole)
            return {};
        const QString titles[] = {QString(),
                                  u"締 め 日"_s,
                                  u"振込み日"_s,
                                  m_getudo ? u"前月度残高"_s : u"前月　残高"_s,
                                  m_loans ? u"当月返済額"_s : u"当月入金額"_s,
                                  m_loans ? u"当月借入額"_s : u"当月出金額"_s,
                                  u"当月増減額"_s,
                                  m_getudo ? u"月度末残高"_s : u"月末　残高"_s,
                                  u"翌月以降"_s,
                                  u"全　　部"_s,
                                  u"集計日残高"_s,
                                  u"集計日以降"_s};
        return titles[r];
    }
    // Column c maps to the (c-1)th kept account; both lists were filled in step, so the same
    // position is valid in each.
    const int item = m_items.at(c - 1);
    const TKouzaData &k = m_accounts.at(c - 1);
    if (r < FirstFigure) {
        if (role == Qt::TextAlignmentRole)
            return int(Qt::AlignCenter);
        if (role == TCurrencyGridSource::ObjectRole && r == 0)
            return item;
        if (role != Qt::DisplayRole)
            return {};
        // Row 0 is the name and row 1 the closing day. Row 2 is the transfer day for credit
        // accounts only and a dash for all others.
        return r == 0 ? k.Name : r == 1 ? dayText(k.SimeBi) : k.Bu2 == TAccountKind::Credit ? dayText(k.FurikomiBi) : u"―"_s;
    }
    if (role != TCurrencyGridSource::AmountRole && role != Qt::DisplayRole)
        return {};
    // The accounts listed before their figures: every figure blank.
    if (!m_balancesKnown)
        return {};
    Currency amount;
    switch (r) {
    case 3: amount = k.ZengetuZan; break;
    case 4: amount = k.NyukinGaku; break;
    case 5: amount = k.SyukkinGaku; break;
    // The sign of the change follows the account's side: a debit-side account with 5,000 in and
    // 3,000 out shows 2,000, and a credit-side one shows -2,000.
    case 6: amount = k.Karigata ? k.NyukinGaku - k.SyukkinGaku : k.SyukkinGaku - k.NyukinGaku; break;
    case 7: amount = k.GetumatuZan; break;
    case 8: amount = k.YokugetuGaku; break;
    case 9: amount = k.ZenbuZan; break;
    case 10: amount = k.KensakuZan; break;
    // Only row 11 reaches here: the whole balance less the search-date balance.
    default: amount = k.ZenbuZan - k.KensakuZan; break;
    }
    // AmountRole hands the grid the raw value; DisplayRole hands it the formatted text.
    return role == TCurrencyGridSource::AmountRole ? QVariant::fromValue(amount) : QVariant(KouzaSyukeiLook::amountText(amount));
}
