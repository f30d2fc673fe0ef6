#pragma once

#include <QString>

class Database;

// The journal lines typed on a damaged book and not saved, kept in a file
// beside the backups when the book must be let go (TEngineWindows::
// keepTypedLines): what the user did to the lines, each kept as done. A new
// line is kept as a line to add; a line of the book changed is kept as a
// change of that line (its number, what it held and what it was changed to),
// and a line deleted as a deletion of it (its number and what it held), so
// that the import does to the book what the user did, and nothing beside it.
struct TKeptEdits
{
    int added = 0;
    int changed = 0;
    int deleted = 0;

    int total() const { return added + changed + deleted; }
    bool any() const { return total() > 0; }
};

// How the messages name what was kept: 「保存していなかった明細 2 件」 when only
// new lines were, otherwise with each kind counted
// (「保存していなかった明細（追加 1 件、変更 1 件、削除 1 件）」).
QString KeptEditsPhrase(const TKeptEdits &edits);

// Each file of kept lines carries a mark of its own (KeptLinesMark), and the
// import that takes it into a book records that mark in the book in the
// transaction that writes its lines: the book then says whether it holds
// them already, whichever copy of the file is imported, and a book restored
// from a backup older than the import takes them again.

// A new mark for a file of kept lines.
QString NewKeptLinesMark();
// Whether the book on db holds the lines of the file of that mark.
bool KeptLinesTakenIn(Database &db, const QString &mark);
// Records it, inside the writing transaction of the import.
void MarkKeptLinesTakenIn(Database &db, const QString &mark);
