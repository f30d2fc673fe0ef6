#pragma once

#include <QString>

struct TBook;

// The journal lines typed on the journal pages and not yet saved into the
// book (new and changed lines of the journal data set), written as the
// program's own exchange file (ExportEntries, ".pep"), so that the user can
// import them into the book once it is restored. What the damaged book's
// opening keeps of a user's work when the book must be let go
// (TEngineWindows::keepTypedLines): the lines are taken from the data set as
// typed, the names of their categories from the book's caches and those of
// their items, shops and users as the lines show them, so that nothing of
// the damaged book needs to be read. The lines of a book with a data
// password are written under it (SealedLines.h), never as plain text. The number of lines written; 0 when
// there were none, and then no file is made. A file that cannot be written
// throws Exception, naming the file and saying why.
int ExportTypedLines(const TBook &book, const QString &fileName);
