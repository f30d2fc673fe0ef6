#include "engine/BookGlobals.h"

#include "engine/MeisaiSave.h"

TMyMemIniFile *DataIni = nullptr;
TMyRegistryIniFile *RegIni = nullptr;
TMeisaiSaveState MeisaiSaveState;
TProgramValues ProgramValues;
THimokuCaches HimokuCaches;
TYosanWarns YosanWarns;

namespace {
// The start values are in place before any code of the program runs.
[[maybe_unused]] const bool Initialised = (ProgramValues.Reset(), true);
} // namespace

TBook MakeBook(TDatMod *dm, TDatModSql *sql)
{
    return TBook{dm, sql, &MeisaiSaveState, &ProgramValues, &HimokuCaches, &YosanWarns, RegIni};
}

TBook GlobalBook()
{
    return MakeBook(DatMod, DatModSql);
}
