#pragma once

#include <QString>
#include <QStringList>

// The names of the triggers that hold what is written into a book to its
// rules (engine/JournalRules.h, engine/NameRules.h, engine/AmountRules.h), whoever writes it. The
// user's own statements may not drop them (UserSqlGuard), and the book's
// opening takes them for the program's own, not someone else's.
namespace JournalRuleNames {

// The journal's: before a line is inserted and before one of the columns the
// rules look at is changed; before the journal's row 0 is deleted; after a
// line is inserted, when its number is known (the engine gives one to a line
// written without it only then); before row 0 is changed or a line is made
// row 0.
inline const QStringList &journalTriggers()
{
    static const QStringList names = {QStringLiteral("MasterRules_Insert"), QStringLiteral("MasterRules_Update"),
                                      QStringLiteral("MasterRules_Delete"), QStringLiteral("MasterRules_Numbered"),
                                      QStringLiteral("MasterRules_RowZero")};
    return names;
}

// The tables of names' (categories, items, shops, persons, scheduled cards,
// the calendar's days and rules):
// before an insert and before an update, table by table.
inline const QStringList &nameTableTriggers()
{
    static const QStringList names = {
        QStringLiteral("HimokuRules_Insert"),      QStringLiteral("HimokuRules_Update"),
        QStringLiteral("HinmeiMastRules_Insert"),  QStringLiteral("HinmeiMastRules_Update"),
        QStringLiteral("ShopMastRules_Insert"),    QStringLiteral("ShopMastRules_Update"),
        QStringLiteral("PersonRules_Insert"),      QStringLiteral("PersonRules_Update"),
        QStringLiteral("ReserveListRules_Insert"), QStringLiteral("ReserveListRules_Update"),
        QStringLiteral("DateListRules_Insert"),    QStringLiteral("DateListRules_Update"),
        QStringLiteral("DateMastRules_Insert"),    QStringLiteral("DateMastRules_Update")};
    return names;
}

// The categories' codes as the rest of the book uses them: after a code is
// changed (what uses it moves with it), before a category is deleted, before
// a code is changed onto another category's and before a category is written
// over one the book has; then, use by use (engine/CategoryCodeRules.h, in its
// order), before a row is inserted and before a code of it is changed, so
// that no use names a category the book does not have.
inline const QStringList &categoryCodeTriggers()
{
    static const QStringList names = {
        QStringLiteral("HimokuRules_Recode"),      QStringLiteral("HimokuRules_Delete"),
        QStringLiteral("HimokuRules_CodeTaken"),   QStringLiteral("HimokuRules_CodeHeld"),
        QStringLiteral("MasterCodes_Insert"),      QStringLiteral("MasterCodes_Update"),
        QStringLiteral("ReserveListCodes_Insert"), QStringLiteral("ReserveListCodes_Update"),
        QStringLiteral("YosanCodes_Insert"),       QStringLiteral("YosanCodes_Update"),
        QStringLiteral("HinmeiListCodes_Insert"),  QStringLiteral("HinmeiListCodes_Update"),
        QStringLiteral("ShopListCodes_Insert"),    QStringLiteral("ShopListCodes_Update"),
        QStringLiteral("SimebiListCodes_Insert"),  QStringLiteral("SimebiListCodes_Update")};
    return names;
}

// The amounts beside the journal's (budgets, scheduled cards, accounts'
// initial balances, items' prices): before an insert and before an update,
// table by table.
inline const QStringList &amountTriggers()
{
    static const QStringList names = {
        QStringLiteral("YosanAmounts_Insert"),       QStringLiteral("YosanAmounts_Update"),
        QStringLiteral("ReserveListAmounts_Insert"), QStringLiteral("ReserveListAmounts_Update"),
        QStringLiteral("HimokuAmounts_Insert"),      QStringLiteral("HimokuAmounts_Update"),
        QStringLiteral("HinmeiMastAmounts_Insert"),  QStringLiteral("HinmeiMastAmounts_Update")};
    return names;
}

// All of them: the journal's, the tables of names', the categories' codes',
// the other amounts'.
inline const QStringList &triggers()
{
    static const QStringList names =
        journalTriggers() + nameTableTriggers() + categoryCodeTriggers() + amountTriggers();
    return names;
}

inline bool isTrigger(const QString &name)
{
    return triggers().contains(name, Qt::CaseInsensitive);
}

} // namespace JournalRuleNames
