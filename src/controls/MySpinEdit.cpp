#include "controls/MySpinEdit.h"

#include <QApplication>
#include <QFocusEvent>
#include <QKeyEvent>

#include "controls/FloatSpinEdit.h"
#include "controls/NumberText.h"
#include "controls/TimerSpeedButton.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/InputMethod.h"

TMySpinEdit::TMySpinEdit(QWidget *parent) : QLineEdit(parent)
{
    SetInputMethodOff(this);
    setValidator(new TPlainDigitsValidator(this));
    m_button = new TSpinButton(this);
    m_button->resize(15, 17);
    m_button->setFocusControl(this);
    connect(m_button, &TSpinButton::upClick, this, &TMySpinEdit::UpClick);
    connect(m_button, &TSpinButton::downClick, this, &TMySpinEdit::DownClick);
    setText(QStringLiteral("0"));
    placeButton();
}

bool TMySpinEdit::autoSpin() const
{
    return m_button->upButton()->repeating();
}

void TMySpinEdit::setAutoSpin(bool value)
{
    m_button->upButton()->setRepeating(value);
    m_button->downButton()->setRepeating(value);
}

bool TMySpinEdit::spining() const
{
    return m_button->upButton()->isDown() || m_button->downButton()->isDown();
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
    return textIsNumber(&v) ? v : m_minValue;
}

int TMySpinEdit::CheckValue(int value)
{
    if (m_minValue == m_maxValue)
        return value;
    if (value < m_minValue) {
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
    m_held = text();
}

bool TMySpinEdit::IsValidChar(QChar c) const
{
    // With the editor off the box takes no typing at all; otherwise every
    // key goes in, and a text that is no number is refused on leaving.
    return m_editorEnabled || !(c == QLatin1Char('\b') || c.isPrint());
}

void TMySpinEdit::UpClick()
{
    if (isReadOnly())
        QApplication::beep();
    else
        SetValue(GetValue() + m_increment);
}

void TMySpinEdit::DownClick()
{
    if (isReadOnly())
        QApplication::beep();
    else
        SetValue(GetValue() - m_increment);
}

void TMySpinEdit::keyPressEvent(QKeyEvent *event)
{
    const int key = event->key();
    if (key == Qt::Key_Up) {
        UpClick();
        return;
    }
    if (key == Qt::Key_Down) {
        DownClick();
        return;
    }
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        takeTyped();
        QLineEdit::keyPressEvent(event);
        return;
    }
    if (event->modifiers() & (Qt::ControlModifier | Qt::MetaModifier)) {
        if ((event->matches(QKeySequence::Paste) || event->matches(QKeySequence::Cut)) && !m_editorEnabled)
            return;
        QLineEdit::keyPressEvent(event);
        return;
    }
    const QString t = event->text();
    QChar c;
    if (key == Qt::Key_Backspace)
        c = QLatin1Char('\b');
    else if (!t.isEmpty())
        c = t.at(0);
    if (!c.isNull() && !IsValidChar(c)) {
        QApplication::beep();
        return;
    }
    QLineEdit::keyPressEvent(event);
}

void TMySpinEdit::takeTyped()
{
    // The range check runs once: a wrap is told once.
    int typed = 0;
    const bool number = textIsNumber(&typed);
    const QString refused = text().trimmed();
    if (!number && !refused.isEmpty()) {
        // A text that is no number gives way to the number held before it
        // was typed, and the user is told why.
        setText(m_held);
        if (!m_telling) {
            m_telling = true;
            MessageDlg(UnreadableNumberMessage(this, refused, takesText()), MsgDlgType::Warning, mbOK);
            m_telling = false;
        }
    } else {
        const int checked = CheckValue(number ? typed : m_minValue);
        if (!number || checked != typed)
            setText(QString::number(checked));
    }
    m_held = text();
}

void TMySpinEdit::focusOutEvent(QFocusEvent *event)
{
    if (event->reason() != Qt::ActiveWindowFocusReason && event->reason() != Qt::PopupFocusReason)
        takeTyped();
    QLineEdit::focusOutEvent(event);
}

QString TMySpinEdit::takesText() const
{
    if (m_minValue == m_maxValue)
        return QStringLiteral("半角の数字だけを入れてください。");
    return QStringLiteral("%1から%2までの数を入れてください。").arg(m_minValue).arg(m_maxValue);
}

void TMySpinEdit::focusInEvent(QFocusEvent *event)
{
    m_held = text();
    QLineEdit::focusInEvent(event);
}

void TMySpinEdit::placeButton()
{
    const int bw = m_button->width();
    m_button->setGeometry(width() - bw - 2, 2, bw, qMax(0, height() - 4));
    setTextMargins(0, 0, bw + 2, 0);
}

void TMySpinEdit::resizeEvent(QResizeEvent *event)
{
    QLineEdit::resizeEvent(event);
    placeButton();
}
