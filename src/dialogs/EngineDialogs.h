#pragma once

// Hands the book engine the windows it asks through: the bar of long work,
// the missing-holiday question and the holiday calendar after a book opens,
// and the reconcile of a journal row a save could not write. The query module
// that asked reads its book's holidays again once the calendar is closed; the
// calendar's saves go through that query module's data module (which notes
// the change and flushes its tables). The program's start-up calls it; a test
// of these windows calls it too. A second call changes nothing.
void InstallEngineDialogs();
