#pragma once

#include <QString>
#include <QStringList>

// The names of the totals a book keeps of its journal (engine/MasterTotals.h):
// the totals, the log the triggers write with its index, and the triggers on
// the journal that keep them in step with every write, whoever writes. The
// user's own statements may read both tables but neither write them nor drop
// or change them, the index or the triggers (UserSqlGuard), and the book's
// opening takes these for the program's own, not someone else's.
namespace KeptTotalsNames {

inline QString table()
{
    return QStringLiteral("MasterTotals");
}

inline QString logTable()
{
    return QStringLiteral("MasterTotalsLog");
}

// The index of the log's rows that wait for their line's write to happen.
inline QString logIndex()
{
    return QStringLiteral("MasterTotalsLog_Waiting");
}

// After an insert, a delete and an update of the columns the totals count;
// before an insert and before and after a change of a line's number, which
// may push another line out of the journal (REPLACE).
inline const QStringList &triggers()
{
    static const QStringList names = {QStringLiteral("MasterTotals_Insert"),   QStringLiteral("MasterTotals_Delete"),
                                      QStringLiteral("MasterTotals_Update"),   QStringLiteral("MasterTotals_Replace"),
                                      QStringLiteral("MasterTotals_Renumber"), QStringLiteral("MasterTotals_Renumbered")};
    return names;
}

// Either table.
inline bool isTable(const QString &name)
{
    return name.compare(table(), Qt::CaseInsensitive) == 0 || name.compare(logTable(), Qt::CaseInsensitive) == 0;
}

inline bool isTrigger(const QString &name)
{
    return triggers().contains(name, Qt::CaseInsensitive);
}

inline bool isIndex(const QString &name)
{
    return name.compare(logIndex(), Qt::CaseInsensitive) == 0;
}

} // namespace KeptTotalsNames
