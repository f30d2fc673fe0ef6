#pragma once

#include <QString>
#include <QStringList>

#include "platform/db/Database.h"

// The check of a book after a session that did not close it: the engine's
// quick check of the whole file (opened with the data password key, if any),
// under a progress bar that follows the pages the check has read. While the
// check walks the file's trees, a second thread reads the file once from start
// to end, and the check takes each page only once that sweep has passed it, so
// that the pages come from the disk at its streaming speed rather than one seek
// at a time. Returns the check's rows (at most ten), "ok" alone
// when the book is sound; an engine error throws EDatabaseError.
// With whole, the engine's whole integrity check instead, which also finds an
// index and its table apart (a restored archive is checked so).
QStringList CheckBookIntegrity(const QString &databaseFile, const QString &key,
                               const CipherSettings &cipher = CipherSettings(), bool whole = false);

// Reads every column of every row of every table of the book, under the
// check's progress bar. The integrity check walks the pages and matches each
// index with its table, but never decodes a row: a bit flipped in a row's
// header passes it, and the row then fails whoever reads it. Empty when every
// row reads; else, per table that failed, the table and the engine's text
// (at most ten). An engine error opening the file throws EDatabaseError.
QStringList ReadEveryRow(const QString &databaseFile, const QString &key,
                         const CipherSettings &cipher = CipherSettings());

// What ReadEveryRow found, said for the user ("次の表に読めない行があります。"
// and the tables); empty when it found nothing.
QString UnreadableRowsText(const QStringList &problems);

// The caption of the progress shown while the check runs.
QString BookCheckCaption();

// The program's own tables a book lacks (lost to an older mistake or to a
// statement of another program) are made again from the template's layout:
// empty but for the rows every book holds (row 0 of the journal and of the
// name tables, the system categories and items, the tax rates), and with the
// record counters set past every number in use when the counter table was
// the one lost. All in one transaction. The file names of the tables made
// ("ShopList.db"); throws EDatabaseError.
QStringList RecreateMissingTables(Database &db);

// Triggers and views in the book that are not the program's own (it makes
// no view, and only the triggers that keep its totals of the journal and
// those that hold the journal's lines to their rules): each
// one is someone else's, and a trigger changes the book behind the program's
// back on every save. One line each, "トリガー「x」" or "ビュー「x」".
QStringList ForeignSchemaObjects(Database &db);

// What the opening of a book says of both: the tables made again (the book
// then opens), and the triggers and views found (named, with how to remove
// them). False, after a message, when a lost table could not be made again.
bool MendBookTables(Database &db);
void WarnForeignSchemaObjects(Database &db);
