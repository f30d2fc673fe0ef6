#pragma once

class Database;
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
// the values read from the book, the category and holiday caches, the two
// budget warnings and the user's own settings store. The book owns those
// objects (TBookParts, BookParts.h: the data module's own, TDatMod::Book(),
// or a test's); this is a handle on them. Copies share the same objects, so a
// page keeps its own copy for its whole life.
struct TBook
{
    // What a page asks of the book most, without reaching into the data
    // module: whether a book is open (its tables open), its database (only
    // while a data module is there), and that the book was written outside
    // the data sets' own events, so that the next flush reopens them.
    bool isOpen() const;
    Database &db() const;
    void noteChange() const;

    TDatMod *dm = nullptr;
    TDatModSql *sql = nullptr;
    TMeisaiSaveState *save = nullptr;
    TProgramValues *values = nullptr;
    THimokuCaches *caches = nullptr;
    TYosanWarns *warns = nullptr;
    TMyRegistryIniFile *reg = nullptr;
};

// The per-book store of the book's open book (TDatMod::BookIni()); null
// without a data module or while no book is open.
TMyMemIniFile *BookIniOf(const TBook &book);
