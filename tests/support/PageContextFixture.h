#pragma once

// The context a page made on its own gets in a test. Header-only, like
// BookFixture.h: the support library links only the platform.

#include "engine/Book.h"
#include "engine/BookData.h"
#include "engine/BookOpener.h"
#include "pagekit/PageContext.h"

// The context of a page made on its own on the test's book (its session's,
// or the test's own parts), with no window: see PageContextWithoutWindow.
inline TPageContext StandalonePageContext(const TBook &book)
{
    return PageContextWithoutWindow(book);
}

// The same on the book of a session, which a page that opens and closes
// books (the book management) is handed as the window hands it.
inline TPageContext StandalonePageContext(TBookOpener &session)
{
    TPageContext context = PageContextWithoutWindow(session.bookData().book());
    context.books = &session;
    return context;
}
