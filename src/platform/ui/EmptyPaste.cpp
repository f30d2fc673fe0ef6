/*
 * Makes sure the clipboard or selection holds at least one format before a paste reaches a text
 * editor. PasteInto wraps the editors' paste(), while EmptyPasteGuard, as an event filter,
 * swallows paste key presses and middle-button releases when there is nothing to paste.
 */
#include "platform/ui/EmptyPaste.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QTextEdit>

bool ClipboardHasData(QClipboard::Mode mode)
{
    const QClipboard *clipboard = QGuiApplication::clipboard();
    // No clipboard object counts as empty.
    if (!clipboard)
        return false;
    const QMimeData *data = clipboard->mimeData(mode);
    // Null mime data and data with no formats both count as empty.
    return data && !data->formats().isEmpty();
}

bool PasteInto(QPlainTextEdit *editor)
{
    if (!editor || !ClipboardHasData())
        return false;
    editor->paste();
    return true;
}

bool PasteInto(QTextEdit *editor)
{
    if (!editor || !ClipboardHasData())
        return false;
    editor->paste();
    return true;
}

namespace {

// The text editor a key or click goes to: the editor itself has the keys,
// its viewport the mouse.
bool isTextEditor(const QObject *object)
{
    return qobject_cast<const QPlainTextEdit *>(object) || qobject_cast<const QTextEdit *>(object);
}

bool isTextEditorOrItsViewport(const QObject *object)
{
    // Example: a middle click on a QPlainTextEdit's viewport has the editor as parent, so it
    // matches here but not in isTextEditor.
    return isTextEditor(object) || (object && isTextEditor(object->parent()));
}

} // namespace

EmptyPasteGuard::EmptyPasteGuard(QObject *parent) : QObject(parent) {}

bool EmptyPasteGuard::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::KeyPress: {
        auto *key = static_cast<QKeyEvent *>(event);
        if (key->matches(QKeySequence::Paste) && isTextEditor(watched) && !ClipboardHasData()) {
            // Accepting the event and returning true stops it before the editor's paste runs.
            key->accept();
            return true;
        }
        break;
    }
    case QEvent::MouseButtonRelease: {
        auto *mouse = static_cast<QMouseEvent *>(event);
        // Applies only where the clipboard supports a selection; elsewhere the middle click passes
        // through untouched.
        if (mouse->button() == Qt::MiddleButton && QGuiApplication::clipboard()
            && QGuiApplication::clipboard()->supportsSelection() && isTextEditorOrItsViewport(watched)
            && !ClipboardHasData(QClipboard::Selection)) {
            mouse->accept();
            return true;
        }
        break;
    }
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}
