#pragma once

#include "app/MainForm.h"

class TBookOpener;

// The frame classes of the pages that exist, by page number, for one window:
// each call makes its own switches for the 集計 and グラフ pages. Each page's
// engineer adds one line here. The book management, alone of the pages, is
// handed books (what opens, closes, backs up and restores books), which
// outlives the window.
QMap<TPageNo, TMainForm::PageClass> StandardPageClasses(TBookOpener &books);

// The program's own parts of a window on the book of books: its pages, the
// management page's rescue layout, the start-up opening with the program's
// book steps, the welcome note, the calculator, the notepad and the offer of
// the due scheduled entries.
TMainForm::Parts StandardWindowParts(TBookOpener &books);
