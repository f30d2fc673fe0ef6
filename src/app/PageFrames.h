#pragma once

#include "app/MainForm.h"

// The frame classes of the pages that exist, entered into the main window's
// frame registry. A page registered earlier (a test's own page) is kept. Each
// page's engineer adds one line here.
void RegisterStandardPages();

// The program's own parts of a window on book: the management page's rescue
// layout, the welcome note, the calculator, the notepad and the offer of the
// due scheduled entries.
TMainForm::Parts StandardWindowParts(const TBook &book);

struct TNenSyukeiSwitches;
// The switches and filters the 集計 and グラフ pages share; they last the
// whole run (a test puts them back between its cases).
TNenSyukeiSwitches &SharedNenSyukeiSwitches();
