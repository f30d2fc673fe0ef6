/*
 * Keeps a whole number as the box's text: GetValue reads it, CheckValue clamps or wraps it into
 * MinValue..MaxValue, and SetValue and the spin steps write the result back before holdShown.
 * Typed text ends in takeTyped, which either restores held() with a message or writes the checked
 * number.
 */
#include "controls/MySpinEdit.h"

#include <QApplication>
#include <QKeyEvent>

#include "controls/NumberText.h"
#include "controls/TimerSpeedButton.h"

TMySpinEdit::TMySpinEdit(QWidget *parent) : TSpinEditBase(parent) {}

bool TMySpinEdit::autoSpin() const
{
    // Only the up button is read; setAutoSpin keeps both buttons alike.
    return button()->upButton()->repeating();
}

void TMySpinEdit::setAutoSpin(bool value)
{
    button()->upButton()->setRepeating(value);
    button()->downButton()->setRepeating(value);
}

bool TMySpinEdit::spining() const
{
    return button()->upButton()->isDown() || button()->downButton()->isDown();
}

bool TMySpinEdit::textIsNumber(int *value) const
{
    bool ok = false;
    const int v = text().trimmed().toInt(&ok);
    if (ok && value)
        *value = v;
    return ok;
}

int TMySpinEdit::GetValue() const
{
    int v = 0;
    // A blank or unreadable text reads as MinValue, e.g. empty text with range 1..10 gives 1.
    return textIsNumber(&v) ? v : m_minValue;
}

int TMySpinEdit::CheckValue(int value)
{
    // Equal ends, including the default 0..0, mean no range, so every value passes unchanged.
    if (m_minValue == m_maxValue)
        return value;
    if (value < m_minValue) {
        // With range 1..10, 0 gives 1 without Loop, while with Loop underStepped fires and 10
        // comes back; 11 likewise gives 10 or, after overStepped, 1.
        if (!m_loop)
            return m_minValue;
        emit underStepped();
        return m_maxValue;
    }
    if (value > m_maxValue) {
        if (!m_loop)
            return m_maxValue;
        emit overStepped();
        return m_minValue;
    }
    return value;
}

void TMySpinEdit::SetValue(int value)
{
    setText(QString::number(CheckValue(value)));
    holdShown();
}

void TMySpinEdit::stepBy(int direction)
{
    // Steps go through SetValue, so a step past an end clamps or wraps like a typed value.
    SetValue(direction > 0 ? GetValue() + m_increment : GetValue() - m_increment);
}

void TMySpinEdit::keyPressEvent(QKeyEvent *event)
{
    // With the editor off, Ctrl's paste and cut change nothing.
    if ((event->modifiers() & (Qt::ControlModifier | Qt::MetaModifier))
        && (event->matches(QKeySequence::Paste) || event->matches(QKeySequence::Cut)) && !editorEnabled())
        return;
    TSpinEditBase::keyPressEvent(event);
}

void TMySpinEdit::keyRefused()
{
    QApplication::beep();
}

void TMySpinEdit::takeTyped(bool)
{
    int typed = 0;
    const bool number = textIsNumber(&typed);
    const QString refused = text().trimmed();
    if (!number && !refused.isEmpty()) {
        // A text that is no number gives way to the number held before it
        // was typed, and the user is told why.
        setText(held());
        tellOnce(UnreadableNumberMessage(this, refused, takesText()));
    } else {
        // A blank text is checked as MinValue and written out, so the box is not left empty.
        const int checked = CheckValue(number ? typed : m_minValue);
        // The text is rewritten only when it was blank or the check changed the number.
        if (!number || checked != typed)
            setText(QString::number(checked));
    }
    holdShown();
}

QString TMySpinEdit::takesText() const
{
    if (m_minValue == m_maxValue)
        return QStringLiteral("半角の数字だけを入れてください。");
    return QStringLiteral("%1から%2までの数を入れてください。").arg(m_minValue).arg(m_maxValue);
}
