#pragma once

class Database;
class TBookData;
class TDatModSql;
class TMyMemIniFile;
class TMyRegistryIniFile;
struct TMeisaiSaveState;
struct TProgramValues;
struct THimokuCaches;
struct TYosanWarns;
class TKeptStretchRows;
class TKeptTotalsTrust;

// The open book as pages, dialogs and the engine's own routines are handed it:
// the book object with its tables, data sets and per-book store (data), its
// query module and the save state of the journal lines, the values read from
// the book, the category and holiday caches, the two budget warnings, the
// user's own settings store and what the run knows of the book's kept
// totals (the rows its figures read, whether they are trusted). Not the session that opened it: the rooms that
// open, close, back up or restore books are handed what they use of it
// apart (TBookOpener). The session owns the book object and the book its
// parts (TBookParts, BookParts.h); this is a handle on them. Copies share the
// same objects, so a page keeps its own copy for its whole life.
struct TBook
{
    // What a page asks of the book most: whether a book is open (its tables
    // open), its database (only with a book object), that the book was
    // written outside the data sets' own events, so that the next flush
    // reopens them, and the flush (TBookData::Flush; nothing without a book
    // object).
    bool isOpen() const;
    Database &db() const;
    void noteChange() const;
    void flush() const;

    TBookData *data = nullptr;
    TDatModSql *sql = nullptr;
    TMeisaiSaveState *save = nullptr;
    TProgramValues *values = nullptr;
    THimokuCaches *caches = nullptr;
    TYosanWarns *warns = nullptr;
    TMyRegistryIniFile *reg = nullptr;
    TKeptStretchRows *stretchRows = nullptr;
    TKeptTotalsTrust *keptTrust = nullptr;
};

// The per-book store of the book's open book (TBookData::BookIni()); null
// without a book object or while no book is open.
TMyMemIniFile *BookIniOf(const TBook &book);
