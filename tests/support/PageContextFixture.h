#pragma once

// The context a page made on its own gets in a test. Header-only, like
// BookFixture.h: the support library links only the platform.

#include "engine/Book.h"
#include "engine/BookGlobals.h"
#include "pagekit/PageContext.h"

// The test's open book (its data module and query module, with the run's
// values, caches and stores, as the start-up makes it), with no window: see
// PageContextWithoutWindow.
inline TBook TestBook()
{
    return MakeBook(DatMod, DatModSql);
}

// Registers the test's query module with the data module, as the program's
// start-up does: closing a book closes its queries and opening one checks the
// holidays through it. Null when the test lets the module go.
inline void RegisterQueryModule(TDatModSql *sql)
{
    DatModSql = sql;
}

inline TPageContext StandalonePageContext()
{
    return PageContextWithoutWindow(TestBook());
}
