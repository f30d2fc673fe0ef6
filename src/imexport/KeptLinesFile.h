#pragma once

#include <QString>
#include <QStringList>

// The file of the journal lines typed on a damaged book and not saved
// (KeptLines.h), as TypedLinesExport writes it and the import reads it: the
// program's own exchange file (its version line first, Shift-JIS, CR LF),
// then a line that names it a file of kept lines with its mark, then one
// record a line, each the kind of what was done followed by the own
// format's 18 fields of a journal line:
//   追加   a new line (its number only the order it was typed in)
//   変更前 what a line of the book held before it was changed (its number
//          the line's), followed at once by
//   変更後 what it was changed to (the same number)
//   削除   what a line of the book held when it was deleted (its number).
// The import adds the new lines, and changes or deletes a line of the book
// only while it still holds what it held, asking about it otherwise.
namespace KeptLinesFile {

// The first field of the line that names the file, before its mark.
inline const QString Heading = QStringLiteral("未保存の明細");

enum class Kind { Added, Before, After, Deleted, None };

QString kindWord(Kind kind);
Kind kindOf(const QString &word);

// The mark of the file whose second line is secondLine (split as the file's
// fields); empty when it is no file of kept lines.
QString markOf(const QStringList &secondLine);

} // namespace KeptLinesFile
