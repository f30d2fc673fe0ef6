#pragma once

#include <functional>

#include <QString>

class TBookOpener;

// The book steps of the program's start-up, which the start-up runs when it
// decides what opens (app/Startup.h): with no registered book the first-book
// wizard (base folder, start choice, new book or the first version's data),
// with several the chooser.

// The first start: true when a new book was made (or converted) and the session
// points at it; otherwise the user ended the wizard, or what it tried to make
// failed and has said why, and the start-up counts as ended by the user,
// since nothing was there to fail. importVer1 reads
// the first version's data into a new book (the book management's); it gives
// a modal result, only mrOk meaning a book was converted and the session
// points at it. Unset: that choice of the wizard ends like a cancel.
bool StartFirstBook(TBookOpener &books, const std::function<int()> &importVer1 = {});
// The chooser at start-up; opens the chosen book itself.
void ChooseBookAtStartup(TBookOpener &books);
