#pragma once

#include <functional>

#include <QString>

#include "dialogs/EngineDialogs.h"

class TDatMod;

// The book steps of the program's start-up, which the data module asks
// through its windows: with no registered book the first-book wizard (base
// folder, start choice, new book or the first version's data), with several
// the chooser. TStartupDialogs are the program's dialogs answering both.
//
//     TStartupDialogs windows(importVer1);
//     TDatMod dm;  dm.SetWindows(windows);  dm.OpenAtStartup();
//
// importVer1 reads the first version's data into a new book (the book
// management's, handed in by whoever installs the start-up); it gives a modal
// result, only mrOk meaning a book was converted and the data module points
// at it. Unset: that choice of the wizard ends like a cancel.

// Why the user's settings file, there, cannot be read; empty when it is not
// there (a first start) or reads. Such settings make no first start.
QString UnreadableSettingsReason(const QString &file);

// The first start: true when a new book was made (or converted) and the data
// module points at it; otherwise the module's start-up counts as ended by the
// user (TDatMod::StartupEndedWithoutBook), since nothing was there to fail.
bool StartFirstBook(TDatMod &dm, const std::function<int()> &importVer1 = {});
// The chooser at start-up; opens the chosen book itself.
void ChooseBookAtStartup(TDatMod &dm);

class TStartupDialogs : public TEngineDialogs
{
public:
    explicit TStartupDialogs(std::function<int()> importVer1 = {}) : m_importVer1(std::move(importVer1)) {}
    bool startFirstBook(TDatMod &dm) const override { return StartFirstBook(dm, m_importVer1); }
    void chooseBook(TDatMod &dm) const override { ChooseBookAtStartup(dm); }

private:
    std::function<int()> m_importVer1;
};
