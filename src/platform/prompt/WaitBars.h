#pragma once

// Whether a bar of work the user waits for is up. The bars are not modal
// (their windows hold the input of the windows under them instead, see
// ui/InputHold.h), so work that must not run under someone else's work (the
// book taken away after a verdict of damage) cannot ask the window system
// for a modal window: it asks here.
namespace WaitBars {

bool up();
// Counted by the bars as they come up and go.
void barUp();
void barDown();

} // namespace WaitBars
