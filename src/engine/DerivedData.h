#pragma once

#include <functional>

#include <QString>

#include "platform/db/Database.h"

class TEngineWindows;

// What the program derives from what the user entered, and can make again
// from it at any time: every index of the book, and the totals it keeps of
// its journal with their log and triggers (MasterTotals.h). Damage that lies
// in them alone costs the user nothing, and is no reason to refuse the book
// or to send the user to a backup.
//
// MendDerivedData finds out whether that is so and, when it is, makes the
// book again from its own tables. It works on copies beside the book file
// (".PomuZenitData.db.XXXXXX" and the engine's journal of it, which the next
// opening removes should a cut leave them). The first is the book as found:
// every page no tree of it reaches must be one only a derived part can have
// held, and the journal must hold as many rows as the indexes of it that
// still read (DerivedPages.h), before anything of it is taken out. Then it
// has the derived parts taken out of its schema, and
// what is left must then pass the engine's check with nothing more to say
// than that the pages the derived parts held are unused, and every row of
// it must read; the second is made from the first's tables, gets the indexes
// again from their own statements and the totals from the journal, and must
// pass the engine's whole check with as many rows in every table. Only then,
// and only once keepAsFound has kept the book file as it was found, does the
// new file take the book file's place, in one step, its folder synced.
// Nothing of the book is changed otherwise. The connections on the book
// must be closed meanwhile.
enum class DerivedMend {
    NotDerivedOnly, // the damage reaches what the user entered: nothing done
    Mended,         // the book file is the new one
    Failed,         // derived only, but not mended (the reason in *why)
};
// Its bar names each step as it comes (whose the damage is, then the making
// again), through nameStep when given (the bar of a caller it fills).
DerivedMend MendDerivedData(const TEngineWindows &windows, const QString &databaseFile, const QString &key,
                            const CipherSettings &cipher, const std::function<bool(QString *why)> &keepAsFound,
                            QString *why, const std::function<void(const QString &step)> &nameStep = {});

// The caption of the bar over the work on a book found damaged (kept as
// found, its damage looked into, mended), and the name of the step that
// makes the derived parts again.
QString DamagedBookCaption();
QString DerivedDataMendCaption();

// What the user is told of a book mended so: one sentence, and where the
// book as it was found is kept.
QString DerivedDataMendedText(const QString &keptAsFound);
// What the user is told of such damage that could not be mended, and why.
QString DerivedDataNotMendedText(const QString &why);
