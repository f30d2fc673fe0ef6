#pragma once

class TDatMod;
class TEngineWindows;

// Hands a data module the windows the engine asks through: the bar of long
// work, the missing-holiday question and the holiday calendar after a book
// opens, and the reconcile of a journal row a save could not write. The query
// module that asked reads its book's holidays again once the calendar is
// closed; the calendar's saves go through that query module's data module
// (which notes the change and flushes its tables). The program's start-up
// calls it; a test of these windows calls it too. The windows hold nothing of
// their own, so one set serves every module of the run.
void InstallEngineDialogs(TDatMod &dm);

// Those windows, for the work that runs outside a data module.
const TEngineWindows &ProgramEngineWindows();
