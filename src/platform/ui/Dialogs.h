#pragma once

#include <QString>

#include "platform/prompt/Messages.h"

class QWidget;

// The windows of the questions in Messages.h, and the file dialogs, which
// belong to a window. Each goes through DialogScript first, so tests answer
// them from a queue (see DialogScript.h).

// Makes the message dialogs, the input box, the folder dialog and the error box
// of Messages.h real windows. The program's start-up calls it before anything
// can ask, and so does the support every test links.
void InstallMessageWindows();

// The window that the bar or question of the work going on now belongs to:
// the active window, else, while none is (between two dialogs, while the
// main window is still coming up), the program's main window; nullptr when
// no window is shown.
QWidget *WorkWindow();

// File and folder dialogs; each gives the chosen path, or an empty text when the
// user cancelled. filter uses Qt's form: "家計簿 (*.pbk);;すべて (*)".
QString OpenFileDialog(QWidget *parent, const QString &title, const QString &startPath,
                       const QString &filter);
QString SaveFileDialog(QWidget *parent, const QString &title, const QString &startPath,
                       const QString &filter, const QString &defaultSuffix = QString());
QString SelectFolderDialog(QWidget *parent, const QString &title, const QString &startFolder);
