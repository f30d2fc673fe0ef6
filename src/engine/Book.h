#pragma once

class TDatMod;
class TDatModSql;
struct TMeisaiSaveState;

// The open book as pages, dialogs and the engine's own routines are handed it:
// the data module with its tables and settings, its query module and the save
// state of the journal lines. The program's start-up (or a test's set-up) makes
// the objects once and hands this on; copies share the same objects, so a page
// keeps its own copy for its whole life.
struct TBook
{
    TDatMod *dm = nullptr;
    TDatModSql *sql = nullptr;
    TMeisaiSaveState *save = nullptr;
};
