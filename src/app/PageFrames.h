#pragma once

#include "app/MainForm.h"

// The frame classes of the pages that exist, by page number, for one window:
// each call makes its own switches for the 集計 and グラフ pages. Each page's
// engineer adds one line here.
QMap<TPageNo, TMainForm::PageClass> StandardPageClasses();

// The program's own parts of a window on book: the management page's rescue
// layout, the welcome note, the calculator, the notepad and the offer of the
// due scheduled entries.
TMainForm::Parts StandardWindowParts(const TBook &book);
