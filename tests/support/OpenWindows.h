#pragma once

// The windows of a class that are open now, for a test that answers a dialog
// shown by the code under test or checks that a window went. Header-only.

#include <QApplication>
#include <QWidget>

// The window of class T made and not yet gone (shown or not), if any.
template <class T> T *OpenWindowOf()
{
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *window = qobject_cast<T *>(w))
            return window;
    return nullptr;
}
