#pragma once

#include <functional>

struct TBook;

// Reads a first version's data folder into a new book: the folder dialog,
// the new book's name, then the conversion. mrOk only when a book was
// converted and registered; the data module is then pointed at it (closed,
// folderReady()), ready for the caller's LoginAndOpen. mrNo when the name was
// not given or the conversion did not finish; otherwise the folder dialog's
// result. Anything but mrOk means no new book exists. The data module and the
// user's store are the book's.
int ImportVer1Data(const TBook &book);

// ImportVer1Data on book, for the first-start wizard's "Ver1のデータを読み込む"
// (TStartupDialogs).
std::function<int()> Ver1ImportOn(const TBook &book);
