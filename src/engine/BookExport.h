#pragma once

#include <QList>
#include <QPair>
#include <QString>

#include "platform/db/Database.h"

// A book written afresh into a file of its own, through the engine's export
// (a password change writes the book again under its new key; a book whose
// derived data were damaged is written again without them). The engine
// reads the book's tables and writes them, their indexes, triggers and
// views into the new file, so that nothing of the old file's pages comes
// with them.

// A text as a literal of the engine's SQL.
QString SqlTextLiteral(QString text);

// The rows of every table of the book on db, by table name: what a book
// written afresh must hold as well.
QList<QPair<QString, qint64>> TableRowCounts(Database &db);

// Writes the book open on from into the empty file fresh (made beforehand,
// the user's alone), keyed with key under cipher, or plain when key is empty,
// with the book's version number. Engine errors throw EDatabaseError.
void ExportBookInto(Database &from, const QString &fresh, const QString &key, const CipherSettings &cipher);
