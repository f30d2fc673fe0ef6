#include "controls/FloatSpinEdit.h"

#include <QApplication>
#include <QFocusEvent>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QLocale>
#include <QMenu>
#include <QMouseEvent>
#include <QRegularExpression>

#include "controls/NumberText.h"

namespace {
QLocale numberLocale()
{
    QLocale l;
    l.setNumberOptions(QLocale::OmitGroupSeparator);
    return l;
}
} // namespace

TFloatSpinEdit::TFloatSpinEdit(QWidget *parent)
    : TSpinEditBase(parent)
{
    // The base placed the button before this box's least height was known.
    placeButton();
}

QString TFloatSpinEdit::format(double value)
{
    // Fifteen significant digits: three steps of 0.1 read "0.3", not the binary
    // neighbour that a shortest round-trip conversion would show.
    return numberLocale().toString(value, 'g', 15);
}

bool TFloatSpinEdit::textIsNumber(double *value) const
{
    bool ok = false;
    // Digits with a sign and a point only: the locale would read 1e3 as
    // 1000 and "inf" as a number, neither of which anyone types here.
    static const QRegularExpression plain(QStringLiteral("^\\s*[+-]?(\\d+\\.?\\d*|\\.\\d+)\\s*$"));
    if (!plain.match(text()).hasMatch())
        return false;
    const double v = numberLocale().toDouble(text().trimmed(), &ok);
    if (ok && value)
        *value = v;
    return ok;
}

double TFloatSpinEdit::GetValue() const
{
    double v = 0;
    return textIsNumber(&v) ? v : m_minValue;
}

double TFloatSpinEdit::CheckValue(double value) const
{
    if (m_minValue == m_maxValue)
        return value;
    if (value < m_minValue)
        return m_minValue;
    if (value > m_maxValue)
        return m_maxValue;
    return value;
}

void TFloatSpinEdit::SetValue(double value)
{
    setText(format(CheckValue(value)));
    holdShown();
    emit changeValue();
}

void TFloatSpinEdit::stepBy(int direction)
{
    SetValue(direction > 0 ? GetValue() + m_increment : GetValue() - m_increment);
}

void TFloatSpinEdit::keyPressEvent(QKeyEvent *event)
{
    // Paste and cut keys, with or without Ctrl, go by the rule of every
    // other road of a paste.
    if ((event->matches(QKeySequence::Paste) || event->matches(QKeySequence::Cut)) && !takesPaste())
        return;
    TSpinEditBase::keyPressEvent(event);
}

void TFloatSpinEdit::focusInEvent(QFocusEvent *event)
{
    TSpinEditBase::focusInEvent(event);
    if (m_autoSelect && !(QGuiApplication::mouseButtons() & Qt::LeftButton))
        selectAll();
    else if (!m_autoSelect
             && (event->reason() == Qt::TabFocusReason || event->reason() == Qt::BacktabFocusReason
                 || event->reason() == Qt::ShortcutFocusReason))
        deselect();   // the line edit's own select-all on keyboard entry
}

QMenu *TFloatSpinEdit::createContextMenu()
{
    QMenu *menu = createStandardContextMenu();
    if (!menu || takesPaste())
        return menu;
    // Known by their names where the line edit gives them, else by their
    // captions (the shortcut after the tab left off), translated as it does.
    for (QAction *action : menu->actions()) {
        const QString name = action->objectName();
        const QString caption = action->text().section(QLatin1Char('\t'), 0, 0);
        if (name == QLatin1String("edit-paste") || name == QLatin1String("edit-cut")
            || caption == QLineEdit::tr("&Paste") || caption == QLineEdit::tr("Cu&t"))
            action->setEnabled(false);
    }
    return menu;
}

void TFloatSpinEdit::contextMenuEvent(QContextMenuEvent *event)
{
    if (QMenu *menu = createContextMenu()) {
        menu->setAttribute(Qt::WA_DeleteOnClose);
        menu->popup(event->globalPos());
    }
}

void TFloatSpinEdit::mouseReleaseEvent(QMouseEvent *event)
{
    // The middle button pastes the X11 selection.
    if (event->button() == Qt::MiddleButton && !takesPaste()) {
        event->accept();
        return;
    }
    QLineEdit::mouseReleaseEvent(event);
}

// Dropped text is pasted text.
void TFloatSpinEdit::dragEnterEvent(QDragEnterEvent *event)
{
    if (!takesPaste()) {
        event->ignore();
        return;
    }
    QLineEdit::dragEnterEvent(event);
}

void TFloatSpinEdit::dragMoveEvent(QDragMoveEvent *event)
{
    if (!takesPaste()) {
        event->ignore();
        return;
    }
    QLineEdit::dragMoveEvent(event);
}

void TFloatSpinEdit::dropEvent(QDropEvent *event)
{
    if (!takesPaste()) {
        event->ignore();
        return;
    }
    QLineEdit::dropEvent(event);
}

void TFloatSpinEdit::takeTyped(bool byEnter)
{
    const QString refused = text().trimmed();
    const QString range = QStringLiteral("%1から%2までの数を入れてください。").arg(format(m_minValue), format(m_maxValue));
    if (!textIsNumber(nullptr) && !refused.isEmpty()) {
        // A text that is no number gives way to the number held before it
        // was typed, and the user is told why: a key dropped, or the text
        // read as the least value, would be another number without a word.
        setText(held());
        emit changeValue();
        tellOnce(UnreadableNumberMessage(this, refused,
                                         m_minValue == m_maxValue ? QStringLiteral("数を入れてください。") : range));
        return;
    }
    const double typed = GetValue();
    const bool past = textIsNumber(nullptr) && CheckValue(typed) != typed;
    if (past) {
        // A number past the limits is refused as a text that is no number
        // is: set to the nearest limit it would be another number than
        // either the one typed or the one held, taken without a choice.
        setText(held());
        emit changeValue();
        tellOnce(NumberPastLimitsMessage(this, refused, range));
        return;
    }
    if (textIsNumber(nullptr)) {
        // Enter on a number within the limits says the value is set all the same.
        if (byEnter)
            emit changeValue();
        return;
    }
    // An empty box holds the least value.
    SetValue(typed);
}

void TFloatSpinEdit::placeButton()
{
    const int fh = fontMetrics().height();
    const int sys = QFontMetrics(QApplication::font()).height();
    const int border = 1;
    setMinimumHeight(fh + qMin(fh, sys) / 4 + 4 * border + 2);
    TSpinEditBase::placeButton();
}

void TFloatSpinEdit::changeEvent(QEvent *event)
{
    QLineEdit::changeEvent(event);
    if (event->type() == QEvent::FontChange)
        placeButton();
}
