#pragma once

#include <memory>

#include <QPointer>
#include <QWidget>

#include "engine/Book.h"
#include "pagekit/PageLook.h"
#include "pagekit/PageNavigator.h"

// What a page is handed when it is made: the open book, its look and the
// navigator by which it asks the window for navigation; what opens, closes,
// backs up and restores books is no part of it (the book management, the one
// page that does, is handed it on its own). The window makes one
// context and hands it to every page it makes; a page hands on what its
// dialogs and parts need. Copies share the navigator, so a page keeps its own
// copy for its whole life and never reaches the window.
struct TPageContext
{
    TBook book;
    TPageLook look;
    // Never null in a context the window or a test's helper made.
    std::shared_ptr<TPageNavigator> navigator;
    // The owner of the floating forms a page opens (the window), and the
    // font they take; null for a page made on its own.
    QPointer<QWidget> owner;
};

// The context of a page made without a window (a test, a benchmark): the
// look's defaults, so the page keeps its own font and colours, and a navigator
// of its own that no window listens to, so a jump answers false and the
// journal pages' shown date starts unset, as for the first page made.
inline TPageContext PageContextWithoutWindow(const TBook &book)
{
    TPageContext context;
    context.book = book;
    context.navigator = std::make_shared<TPageNavigator>();
    return context;
}
