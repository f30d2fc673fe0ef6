#include "engine/KeptLines.h"

#include <QDateTime>
#include <QStringList>
#include <QUuid>

#include "platform/db/Database.h"

namespace {

// The marks of the files of kept lines a book has taken in; made by the
// first such import, so that a book that never took one has no such table.
const QString TakenInTable = QStringLiteral("KeptLinesTakenIn");

} // namespace

QString KeptEditsPhrase(const TKeptEdits &edits)
{
    if (edits.changed == 0 && edits.deleted == 0)
        return QStringLiteral("保存していなかった明細 %1 件").arg(edits.added);
    QStringList kinds;
    if (edits.added > 0)
        kinds << QStringLiteral("追加 %1 件").arg(edits.added);
    if (edits.changed > 0)
        kinds << QStringLiteral("変更 %1 件").arg(edits.changed);
    if (edits.deleted > 0)
        kinds << QStringLiteral("削除 %1 件").arg(edits.deleted);
    return QStringLiteral("保存していなかった明細（") + kinds.join(QStringLiteral("、")) + QStringLiteral("）");
}

QString NewKeptLinesMark()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces);
}

bool KeptLinesTakenIn(Database &db, const QString &mark)
{
    if (mark.isEmpty() || !db.tableExists(TakenInTable))
        return false;
    return db.scalar(QStringLiteral("SELECT COUNT(*) FROM \"%1\" WHERE MARK = ?").arg(TakenInTable), {mark}).toInt()
        > 0;
}

void MarkKeptLinesTakenIn(Database &db, const QString &mark)
{
    db.exec(QStringLiteral("CREATE TABLE IF NOT EXISTS \"%1\" (MARK TEXT PRIMARY KEY, TAKENAT TEXT)").arg(TakenInTable));
    db.scalar(QStringLiteral("INSERT OR REPLACE INTO \"%1\" (MARK, TAKENAT) VALUES (?, ?)").arg(TakenInTable),
              {mark, QDateTime::currentDateTime().toString(Qt::ISODate)});
}
