#pragma once

#include <QString>
#include <QStringList>

// The names of the totals a book keeps of its journal (engine/MasterTotals.h):
// the totals, the log the triggers write, and the three triggers on the
// journal that keep them in step with every write, whoever writes. The
// user's own statements may read both tables but neither write them nor drop
// or change them or the triggers (UserSqlGuard), and the book's opening takes
// these for the program's own, not someone else's.
namespace KeptTotalsNames {

inline QString table()
{
    return QStringLiteral("MasterTotals");
}

inline QString logTable()
{
    return QStringLiteral("MasterTotalsLog");
}

inline const QStringList &triggers()
{
    static const QStringList names = {QStringLiteral("MasterTotals_Insert"), QStringLiteral("MasterTotals_Delete"),
                                      QStringLiteral("MasterTotals_Update")};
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

} // namespace KeptTotalsNames
