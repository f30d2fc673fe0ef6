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
