#pragma once

#include <memory>

#include <QList>

#include "engine/EngineWindows.h"

class Database;
class QString;
class TDatMod;
class WorkProgressWindow;

// The dialogs the engine's questions are put to the user in, which the
// program's answers (app/ProgramWindows.h) open: the bar of long work, the
// missing-holiday question, the holiday calendar after a book opens and an
// archive's questions and refusals. The reconcile of a journal row a save
// could not write is ReconcileErrorForm.h's. They hold nothing of their own.

// The bar over the window the work belongs to; null in a program without
// widgets (no QApplication), which shows no bar.
std::unique_ptr<WorkProgressWindow> ShowProgressDialog(const QString &caption);
// The years without holidays: the dialog's result (mrYes, mrNo, mrCancel)
// and the year chosen in it. oneYear: the dialog speaks of this year only.
int AskMissingHolidays(const QList<int> &years, bool oneYear, int &chosenYear);
// The holiday calendar on db, showing and setting up year; its saves go
// through dm when there is one (which notes the change and flushes its
// tables). The query module that asked reads its book's holidays again once
// the calendar is closed.
void ShowHolidayCalendar(Database &db, int year, TDatMod *dm);
// An archive's question or refusal in a message box of its kind, Yes/No,
// OK/Cancel or OK; true for Yes or OK.
bool AskArchiveMessage(ArchiveMessageKind kind, ArchiveButtons buttons, const QString &text);
