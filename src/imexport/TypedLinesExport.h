#pragma once

#include <QString>

#include "engine/KeptLines.h"

struct TBook;

// What was done to the journal lines on the journal pages and not yet saved
// into the book (the journal data set's new, changed and deleted lines),
// written as the program's own exchange file with the kept lines' records
// (KeptLinesFile.h) under mark, so that the user can import it into the book
// once it is mended or restored. What the damaged book's opening keeps of a
// user's work when the book must be let go (TEngineWindows::keepTypedLines):
// the lines are taken from the data set as typed and as they were read, the
// names of their categories from the book's caches and those of their items,
// shops and users as the lines show them, so that nothing of the damaged
// book needs to be read. The lines of a book with a data password are written
// under it (SealedLines.h), never as plain text. What was kept; nothing when
// there was nothing, and then no file is made. A file that cannot be written
// throws Exception, naming the file and saying why.
TKeptEdits ExportTypedLines(const TBook &book, const QString &fileName, const QString &mark);
