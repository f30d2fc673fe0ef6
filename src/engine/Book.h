#pragma once

class TDatMod;
class TDatModSql;
class TMyMemIniFile;
class TMyRegistryIniFile;
struct TMeisaiSaveState;
struct TProgramValues;
struct THimokuCaches;
struct TYosanWarns;

// The open book as pages, dialogs and the engine's own routines are handed it:
// the data module with its tables and settings (its per-book store is
// dm->BookIni()), its query module and the save state of the journal lines,
// the program-wide values read from the book, the category and holiday
// caches, the two budget warnings and the user's own settings store. The
// program's start-up (or a test's set-up) makes the objects once and hands
// this on; copies share the same objects, so a page keeps its own copy for
// its whole life.
struct TBook
{
    TDatMod *dm = nullptr;
    TDatModSql *sql = nullptr;
    TMeisaiSaveState *save = nullptr;
    TProgramValues *values = nullptr;
    THimokuCaches *caches = nullptr;
    TYosanWarns *warns = nullptr;
    TMyRegistryIniFile *reg = nullptr;
};

// The book on a data module and its query module (either may be null, as in
// a test of a part that needs neither), with the run's values, caches,
// warnings, save state and the user's settings store as they are now. Called
// by the start-up and by the tests' set-up.
TBook MakeBook(TDatMod *dm, TDatModSql *sql);

// The per-book store of the book's open book (TDatMod::BookIni()); null
// without a data module or while no book is open.
TMyMemIniFile *BookIniOf(const TBook &book);
