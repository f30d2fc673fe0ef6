#pragma once

#include <functional>

class TDatMod;

// The book steps of the program's start-up, which the data module calls
// through its hooks: with no registered book the first-book wizard (base
// folder, start choice, new book or the first version's data), with several
// the chooser. InstallBookStartup sets both hooks.
//
//     TDatMod dm;  InstallBookStartup(dm, importVer1);  dm.OpenAtStartup();
//
// importVer1 reads the first version's data into a new book (the book
// management's, handed in by whoever installs the start-up); it gives a modal
// result, only mrOk meaning a book was converted and the data module points
// at it. Unset: that choice of the wizard ends like a cancel.

// The first start: true when a new book was made (or converted) and the data
// module points at it; otherwise the module's start-up counts as ended by the
// user (StartupCancelled), since nothing was there to fail.
bool StartFirstBook(TDatMod &dm, const std::function<int()> &importVer1 = {});
// The chooser at start-up; opens the chosen book itself.
void ChooseBookAtStartup(TDatMod &dm);
void InstallBookStartup(TDatMod &dm, std::function<int()> importVer1 = {});
