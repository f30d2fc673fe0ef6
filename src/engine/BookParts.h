#pragma once

#include <memory>

#include "engine/Book.h"
#include "engine/HimokuCache.h"
#include "engine/JournalStretches.h"
#include "engine/MasterTotals.h"
#include "engine/MeisaiSave.h"
#include "engine/Vocabulary.h"
#include "engine/YosanWarn.h"

// What one book owns beside its tables: the journal's save state, the values
// read from the book, the category and holiday caches, the two budget
// warnings, the rows of its kept totals the figures have read and what the
// run knows of those totals beyond the file (TKeptTotalsTrust), with the
// user's settings store the book was handed (or none). The book object
// (TBookData) owns one for the book the session opens; a test of a part that
// needs no session makes its own in its set-up, so nothing of one test's book
// is left for the next. Made with the start values (today's year and month,
// no lock date) and empty caches.
class TBookParts
{
public:
    explicit TBookParts(TMyRegistryIniFile *userIni = nullptr) : reg(userIni) { values.Reset(); }
    TBookParts(const TBookParts &) = delete;
    TBookParts &operator=(const TBookParts &) = delete;

    // The book of these parts on a book object and its query module (either
    // may be null, as in a test of a part that needs none).
    TBook book(TBookData *data = nullptr, TDatModSql *sql = nullptr)
    {
        return TBook{data, sql, &save, &values, &caches, &warns, reg, &stretchRows, &keptTrust};
    }

    TMeisaiSaveState save;
    TProgramValues values;
    THimokuCaches caches;
    TYosanWarns warns;
    TMyRegistryIniFile *reg = nullptr;
    TKeptStretchRows stretchRows;
    TKeptTotalsTrust keptTrust;
};
