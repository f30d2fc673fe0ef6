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

inline TPageContext StandalonePageContext()
{
    return PageContextWithoutWindow(TestBook());
}

// Makes sql the run's query module, as the program's start-up does: the data
// module refreshes its queries and looks for the year's holidays through it.
inline void RegisterTestQueryModule(TDatModSql *sql)
{
    DatModSql = sql;
}
