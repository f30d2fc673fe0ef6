#pragma once

#include <memory>

#include <QList>

#include "engine/EngineWindows.h"

class Database;
class QString;
class TBookData;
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
// The holiday calendar on db, showing and setting up year; its saves flush
// book when there is one (the change noted and its tables flushed). The query module that asked reads its book's holidays again once
// the calendar is closed.
void ShowHolidayCalendar(Database &db, int year, TBookData *book);
// An archive's question or refusal in a message box of its kind, Yes/No,
// OK/Cancel or OK; true for Yes or OK.
bool AskArchiveMessage(ArchiveMessageKind kind, ArchiveButtons buttons, const QString &text);
