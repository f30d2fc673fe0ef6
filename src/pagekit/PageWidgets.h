#pragma once

#include <functional>

class QWidget;
struct TBook;

// Turns off parent-background painting: the control fills its own background.
void ClearParentBackground(QWidget *control);
// top := bevel top + (bevel height - control height + offset) div 2.
void VCenterOnBevel(QWidget *control, QWidget *bevel, int offset);

// After an unclean end the figures of the book's kept totals wait for the
// check of the book until it has read the journal (engine/CrashCheck.h):
// whether figures asked on the book now may wait so (never while its
// database is not open).
bool FiguresMayWaitForCheck(const TBook &book);
// A page whose figures may wait is drawn first: figures runs on the event
// loop's next turn, once the page's window has been painted with the page
// as it stands, so that the wait shows the page under the check's bar and
// not an empty area.
void AfterPageDrawn(QWidget *page, std::function<void()> figures);
