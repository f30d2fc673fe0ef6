#pragma once

#include <functional>

struct TBook;
class TBookOpener;

// Reads a first version's data folder into a new book: the folder dialog,
// the new book's name, then the conversion. mrOk only when a book was
// converted and registered; the session (books) is then pointed at it
// (closed, the folder ready), ready for the caller's LoginAndOpen. mrNo when
// the name was not given or the conversion did not finish; otherwise the
// folder dialog's result. Anything but mrOk means no new book exists. The
// user's store is the book's.
int ImportVer1Data(const TBook &book, TBookOpener *books);

// ImportVer1Data on book, for the first-start wizard's "Ver1のデータを読み込む"
// (shelf/BookStartup.h's StartFirstBook, as the program's start-up runs it).
std::function<int()> Ver1ImportOn(const TBook &book, TBookOpener *books);
