#pragma once

#include <QPointer>
#include <QWidget>

#include "pagekit/PageHost.h"
#include "platform/prompt/WaitCursor.h"

// Creates a form owned by the page host's window unless var already holds one;
// false (and var empty) when making it failed.
template <class T> bool EnsureForm(QPointer<T> &var)
{
    if (var)
        return true;
    WaitCursor wait;
    try {
        PageHost *host = PageHost::current();
        var = new T(host ? host->hostWidget() : nullptr);
        return true;
    } catch (...) {
        var = nullptr;
        return false;
    }
}
// Turns off parent-background painting: the control fills its own background.
void ClearParentBackground(QWidget *control);
// top := bevel top + (bevel height - control height + offset) div 2.
void VCenterOnBevel(QWidget *control, QWidget *bevel, int offset);
