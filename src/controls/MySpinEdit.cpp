#include "controls/MySpinEdit.h"

#include <QApplication>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QRegularExpressionValidator>

#include "controls/FloatSpinEdit.h"
#include "controls/TimerSpeedButton.h"
#include "platform/ui/InputMethod.h"

TMySpinEdit::TMySpinEdit(QWidget *parent) : QLineEdit(parent)
{
    SetInputMethodOff(this);
    // Pasted or dropped text is held to digits as typed text is.
    setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), this));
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
}

bool TMySpinEdit::IsValidChar(QChar c) const
{
    if (!m_editorEnabled && (c == QLatin1Char('\b') || c.isPrint()))
        return false;
    return (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
           || (c.category() == QChar::Other_Control && c != QLatin1Char('\r'));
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

void TMySpinEdit::focusOutEvent(QFocusEvent *event)
{
    if (event->reason() != Qt::ActiveWindowFocusReason && event->reason() != Qt::PopupFocusReason) {
        // The range check runs once: a wrap is told once.
        int typed = 0;
        const bool number = textIsNumber(&typed);
        const int checked = CheckValue(number ? typed : m_minValue);
        if (!number || checked != typed)
            setText(QString::number(checked));
    }
    QLineEdit::focusOutEvent(event);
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
