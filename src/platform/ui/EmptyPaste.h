#pragma once

#include <QClipboard>
#include <QObject>

class QPlainTextEdit;
class QTextEdit;

// Qt's text editors take whatever the clipboard holds as pasted data and read
// its first format without asking whether there is one: a clipboard with no
// data (right after logging in, or after the program that copied has closed)
// ends the program, and with it the text typed since the last save. A paste
// with nothing to paste does nothing here.

// The clipboard (or the selection) holds data in at least one format.
bool ClipboardHasData(QClipboard::Mode mode = QClipboard::Clipboard);

// The editor's own paste when the clipboard holds something; false (and the
// text untouched) when it holds nothing. Buttons and menu items that paste
// call these in place of the editor's paste().
bool PasteInto(QPlainTextEdit *editor);
bool PasteInto(QTextEdit *editor);

// Installed on the application by its object: drops the paste keys (Ctrl+V,
// Shift+Insert) and the middle click that pastes the selection when there is
// nothing to paste, in every text editor of the program, its own or Qt's.
class EmptyPasteGuard : public QObject
{
    Q_OBJECT
public:
    explicit EmptyPasteGuard(QObject *parent = nullptr);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
};
