#pragma once

#include <QString>
#include <QStringList>

// The names of the triggers that hold every line written into a book's
// journal to its rules (engine/JournalRules.h), whoever writes it. The
// user's own statements may not drop them (UserSqlGuard), and the book's
// opening takes them for the program's own, not someone else's.
namespace JournalRuleNames {

// Before a line is inserted, and before one of the columns the rules look at
// is changed.
inline const QStringList &triggers()
{
    static const QStringList names = {QStringLiteral("MasterRules_Insert"), QStringLiteral("MasterRules_Update")};
    return names;
}

inline bool isTrigger(const QString &name)
{
    return triggers().contains(name, Qt::CaseInsensitive);
}

} // namespace JournalRuleNames
