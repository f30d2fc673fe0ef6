#pragma once

#include <QList>
#include <QString>

#include "platform/db/Database.h"

// What a damaged book itself says of whose its damage is, read before
// anything of it is taken out or made again (DerivedData.h): a page no tree
// reaches any longer may have been the journal's as well as an index's, and
// the rows still reached may already agree with a loss. Damage is put down to
// the derived parts only when these say so; anything they cannot tell is
// taken for damage to what the user entered.
namespace DerivedPages {

// The pages of the book no tree of its schema reaches (the engine's check of
// db, which must be the book as found: "Page N is never used").
QList<qint64> Unreached(Database &db);

// Whether every page of pages can only have belonged to a derived part: a
// page of an index, an inner page of a table (which holds no row), or a leaf
// whose every row has the shape of a row of the kept totals and of no table
// the user's entries are in. The pages are read from file, the book as found,
// those of a book under a data password decrypted in memory with its key
// (PageReader); a page that fails the key's check cannot be told (false).
bool OnlyDerivedCanHold(Database &db, const QString &file, const QString &key, const CipherSettings &cipher,
                        const QList<qint64> &pages);

// Whether the journal's table holds as many rows as every index of it that
// can still be read, and at least one such index is there to say so. A
// journal that lost pages has fewer rows than its indexes.
bool JournalAgreesWithItsIndexes(Database &db);

} // namespace DerivedPages
