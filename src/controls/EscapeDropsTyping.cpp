#include "controls/EscapeDropsTyping.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>

#include "controls/DayEdit.h"
#include "controls/NumberSpin.h"

namespace {

class EscapeFilter : public QObject
{
public:
    EscapeFilter(QWidget *dialog, std::function<bool()> dropOpenEdit)
        : QObject(dialog), m_dialog(dialog), m_dropOpenEdit(std::move(dropOpenEdit))
    {
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // The key comes here when the box with the focus did not take it
        // (an open cell of a grid takes it and closes itself).
        if (watched != m_dialog || event->type() != QEvent::KeyPress
            || static_cast<QKeyEvent *>(event)->key() != Qt::Key_Escape)
            return false;
        QWidget *focus = QApplication::focusWidget();
        if (!focus || !m_dialog->isAncestorOf(focus))
            return false;
        if ((m_dropOpenEdit && m_dropOpenEdit()) || DropTypedText(focus)) {
            event->accept();
            return true;
        }
        return false;
    }

private:
    QWidget *m_dialog;
    std::function<bool()> m_dropOpenEdit;
};

} // namespace

void EscapeDropsTyping(QWidget *dialog, std::function<bool()> dropOpenEdit)
{
    dialog->installEventFilter(new EscapeFilter(dialog, std::move(dropOpenEdit)));
}

bool DropTypedText(QWidget *box)
{
    if (auto *day = qobject_cast<TDayEdit *>(box))
        return day->DropTyped();
    if (auto *spin = dynamic_cast<TSpinNumber *>(box))
        return spin->DropTyped();
    if (auto *spin = dynamic_cast<TSpinReal *>(box))
        return spin->DropTyped();
    auto *edit = qobject_cast<QLineEdit *>(box);
    if (!edit || edit->isReadOnly() || !edit->isModified())
        return false;
    // What the program set last is where the edit's undo history begins.
    while (edit->isUndoAvailable())
        edit->undo();
    edit->setModified(false);
    return true;
}
