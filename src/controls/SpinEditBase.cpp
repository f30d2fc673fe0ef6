/*
 * Holds the behaviour the spin edits share. TSpinButton stacks two repeating arrow buttons and
 * turns their clicks into upClick and downClick, which TSpinEditBase routes through UpClick and
 * DownClick to the subclass's stepBy. Keys are screened by IsValidChar before the line edit sees
 * them, and Up and Down step the value just as the buttons do. Enter, or focus leaving the box,
 * hands the text to takeTyped, which can restore the text that focusInEvent stored with holdShown.
 * placeButton keeps the button inside the right edge and the text clear of it on every resize.
 */
#include "controls/SpinEditBase.h"

#include <QApplication>
#include <QFocusEvent>
#include <QKeyEvent>

#include "controls/ColorValue.h"
#include "controls/NumberText.h"
#include "controls/TimerSpeedButton.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/InputMethod.h"

// ---------------------------------------------------------------- spin button

TSpinButton::TSpinButton(QWidget *parent)
    : QWidget(parent)
{
    // The buttons never take focus, so pressing one does not pull the caret out of the box being
    // typed in.
    setFocusPolicy(Qt::NoFocus);
    m_upButton = new TTimerSpeedButton(this);
    m_downButton = new TTimerSpeedButton(this);
    m_upButton->setGlyph(TTimerSpeedButton::arrowGlyph(Qt::UpArrow));
    m_downButton->setGlyph(TTimerSpeedButton::arrowGlyph(Qt::DownArrow));
    // Both buttons get the same face colour up and down, and a left press on either goes to
    // buttonPressed so the edit gains focus.
    for (TTimerSpeedButton *b : {m_upButton, m_downButton}) {
        b->setColor(ColorValue::system(ColorValue::System::BtnFace));
        b->setDownColor(ColorValue::system(ColorValue::System::BtnFace));
        connect(b, &TTimerSpeedButton::pressedLeft, this, &TSpinButton::buttonPressed);
    }
    connect(m_upButton, &QAbstractButton::clicked, this, &TSpinButton::upClick);
    connect(m_downButton, &QAbstractButton::clicked, this, &TSpinButton::downClick);
    setMinimumWidth(15);
    resize(20, 25);
}

void TSpinButton::calcGeometry(QSize size, QRect *up, QRect *down)
{
    // The width never drops below the minimum of 15. For a 20x25 size, up is (0,0,20,12) and down
    // is (0,11,20,14), so the two share row 11.
    const int w = qMax(15, size.width());
    const int h = size.height();
    *up = QRect(0, 0, w, h / 2);
    *down = QRect(0, up->height() - 1, w, h - up->height() + 1);
}

void TSpinButton::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    QRect up, down;
    calcGeometry(size(), &up, &down);
    m_upButton->setGeometry(up);
    m_downButton->setGeometry(down);
}

void TSpinButton::buttonPressed()
{
    // Focus moves only to an edit that can take it: enabled, not already focused and with tab
    // focus in its policy. m_focusControl is a QPointer, so an edit that has been deleted reads as
    // null here.
    if (m_focusControl && m_focusControl->isEnabled() && !m_focusControl->hasFocus()
        && (m_focusControl->focusPolicy() & Qt::TabFocus))
        m_focusControl->setFocus(Qt::MouseFocusReason);
}

// ---------------------------------------------------------------- spin edit

TSpinEditBase::TSpinEditBase(QWidget *parent)
    : QLineEdit(parent)
{
    SetInputMethodOff(this);
    setValidator(new TPlainDigitsValidator(this));
    m_button = new TSpinButton(this);
    // Only the width of 15 lasts, because placeButton sets the height from the edit.
    m_button->resize(15, 17);
    m_button->setFocusControl(this);
    connect(m_button, &TSpinButton::upClick, this, &TSpinEditBase::UpClick);
    connect(m_button, &TSpinButton::downClick, this, &TSpinEditBase::DownClick);
    setText(QStringLiteral("0"));
    placeButton();
}

bool TSpinEditBase::IsValidChar(QChar c) const
{
    // With the editor off, a printable character or a backspace is refused, while a key with a
    // non-printing text still passes. With the editor on, everything passes.
    return m_editorEnabled || !(c == QLatin1Char('\b') || c.isPrint());
}

void TSpinEditBase::UpClick()
{
    // A read-only box beeps and does not step, from the button and from the arrow keys alike.
    if (isReadOnly())
        QApplication::beep();
    else
        stepBy(1);
}

void TSpinEditBase::DownClick()
{
    if (isReadOnly())
        QApplication::beep();
    else
        stepBy(-1);
}

void TSpinEditBase::tellOnce(const QString &message)
{
    // m_telling stops re-entry while the message is up, because MessageDlg can run events in which
    // focus leaves the box and asks again.
    if (m_telling)
        return;
    m_telling = true;
    MessageDlg(message, MsgDlgType::Warning, mbOK);
    m_telling = false;
}

void TSpinEditBase::keyPressEvent(QKeyEvent *event)
{
    const int key = event->key();
    // Up and Down are consumed here, so they step the value instead of reaching QLineEdit.
    if (key == Qt::Key_Up) {
        UpClick();
        return;
    }
    if (key == Qt::Key_Down) {
        DownClick();
        return;
    }
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        // The text is taken before the base class handles Enter, so whatever reacts to Enter there
        // sees the taken or restored text.
        takeTyped(true);
        QLineEdit::keyPressEvent(event);
        return;
    }
    // Ctrl and Meta shortcuts go straight to QLineEdit without passing IsValidChar.
    if (event->modifiers() & (Qt::ControlModifier | Qt::MetaModifier)) {
        QLineEdit::keyPressEvent(event);
        return;
    }
    const QString t = event->text();
    QChar c;
    // Backspace is tested as '\b' whatever text it carries. A key with no text, such as Home,
    // leaves c null and passes.
    if (key == Qt::Key_Backspace)
        c = QLatin1Char('\b');
    else if (!t.isEmpty())
        c = t.at(0);
    if (!c.isNull() && !IsValidChar(c)) {
        keyRefused();
        return;
    }
    QLineEdit::keyPressEvent(event);
}

void TSpinEditBase::focusInEvent(QFocusEvent *event)
{
    // The text shown as focus arrives is the one a refused typing returns to.
    holdShown();
    QLineEdit::focusInEvent(event);
}

void TSpinEditBase::focusOutEvent(QFocusEvent *event)
{
    // A text that is no number is replaced too, so the box never shows one
    // value while reading as another.
    if (event->reason() != Qt::ActiveWindowFocusReason && event->reason() != Qt::PopupFocusReason)
        takeTyped(false);
    QLineEdit::focusOutEvent(event);
}

void TSpinEditBase::placeButton()
{
    const int bw = m_button->width();
    // The button is inset 2 pixels at the top, right and bottom, and its height is clamped at 0
    // for a very short edit.
    m_button->setGeometry(width() - bw - 2, 2, bw, qMax(0, height() - 4));
    // The right text margin reserves the button's width plus 2, so text never runs under it.
    setTextMargins(0, 0, bw + 2, 0);
}

void TSpinEditBase::resizeEvent(QResizeEvent *event)
{
    QLineEdit::resizeEvent(event);
    // The base class runs first, so width() and height() already hold the new size.
    placeButton();
}
