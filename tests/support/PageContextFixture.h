#pragma once

// The context a page made on its own gets in a test. Header-only, like
// BookFixture.h: the support library links only the platform.

#include "engine/Book.h"
#include "pagekit/PageContext.h"

// The context of a page made on its own on the test's book (its session's,
// or the test's own parts), with no window: see PageContextWithoutWindow.
inline TPageContext StandalonePageContext(const TBook &book)
{
    return PageContextWithoutWindow(book);
}
