#include "controls/NumberSpin.h"

#include <utility>

#include <QKeyEvent>
#include <QLineEdit>
#include <QRegularExpression>

#include "controls/NumberText.h"
#include "platform/ui/Dialogs.h"

using namespace Qt::StringLiterals;

namespace {

int decimalsOf(const QSpinBox &) { return 0; }
int decimalsOf(const QDoubleSpinBox &box) { return box.decimals(); }

// The number the box's text holds without its prefix and suffix, when it is
// one: digits with a sign, and with a decimal point where the box has
// decimals.
template <class Box> bool typedNumber(const Box &box, QString text, double *value)
{
    if (!box.prefix().isEmpty() && text.startsWith(box.prefix()))
        text.remove(0, box.prefix().size());
    if (!box.suffix().isEmpty() && text.endsWith(box.suffix()))
        text.chop(box.suffix().size());
    static const QRegularExpression whole(u"^\\s*[+-]?\\d{1,15}\\s*$"_s);
    static const QRegularExpression real(u"^\\s*[+-]?\\d{1,15}(\\.\\d*)?\\s*$"_s);
    if (!(decimalsOf(box) > 0 ? real : whole).match(text).hasMatch())
        return false;
    bool ok = false;
    *value = text.trimmed().toDouble(&ok);
    return ok;
}

// The text is a number past the box's limits.
template <class Box> bool pastLimits(const Box &box, const QString &text)
{
    double v = 0;
    return typedNumber(box, text, &v) && (v < box.minimum() || v > box.maximum());
}

bool isTypingKey(const QKeyEvent *event)
{
    return !event->text().isEmpty() || event->key() == Qt::Key_Backspace || event->key() == Qt::Key_Delete
        || event->matches(QKeySequence::Paste) || event->matches(QKeySequence::Cut);
}

} // namespace

template <class Base> TLimitedSpin<Base>::TLimitedSpin(QWidget *parent) : Base(parent) {}

template <class Base> QString TLimitedSpin<Base>::withoutAffixes(QString text) const
{
    if (!this->prefix().isEmpty() && text.startsWith(this->prefix()))
        text.remove(0, this->prefix().size());
    if (!this->suffix().isEmpty() && text.endsWith(this->suffix()))
        text.chop(this->suffix().size());
    return text;
}

template <class Base> QValidator::State TLimitedSpin<Base>::validate(QString &text, int &pos) const
{
    // Digits an input method commits in full width are digits; the prefix
    // and suffix are the box's own and stay as they are.
    const QString bare = withoutAffixes(text);
    const QString plain = PlainDigits(bare);
    if (plain != bare)
        text.replace(text.indexOf(bare), bare.size(), plain);
    const QValidator::State state = Base::validate(text, pos);
    // A key the box cannot take (a minus in a box of counts, a letter), or
    // one that takes the number past the limits, is kept as typed: the text
    // is refused whole, with the reason, when the typing ends. Qt would drop
    // the key, and the box would read what is left as another number.
    if (state == QValidator::Invalid)
        return QValidator::Intermediate;
    return state;
}

template <class Base> void TLimitedSpin<Base>::showValue(Value value)
{
    m_typing = false;
    this->setValue(value);
    this->lineEdit()->setText(this->prefix() + this->textFromValue(value) + this->suffix());
}

template <class Base> void TLimitedSpin<Base>::typingEnded()
{
    m_typing = false;
    m_before = this->value();
}

template <class Base> bool TLimitedSpin<Base>::refuseTyped()
{
    if (m_refusing)
        return false;
    const QString typed = withoutAffixes(this->lineEdit()->text()).trimmed();
    // An empty box shows its number again by itself.
    if (typed.isEmpty())
        return false;
    QString text = this->lineEdit()->text();
    int pos = 0;
    if (Base::validate(text, pos) == QValidator::Acceptable)
        return false;
    const bool past = pastLimits(static_cast<const Base &>(*this), this->lineEdit()->text());
    m_refusing = true;
    // Shown again before the message: the message takes the focus, and
    // leaving the box reads its text. A number pasted by the mouse has not
    // moved the value.
    showValue(m_typing ? m_before : this->value());
    const QString takes = u"%1から%2までの数を入れてください。"_s.arg(QString::number(this->minimum(), 'g', 15),
                                                                     QString::number(this->maximum(), 'g', 15));
    MessageDlg(past ? NumberPastLimitsMessage(this, typed, takes) : UnreadableNumberMessage(this, typed, takes),
               MsgDlgType::Warning, mbOK);
    m_refusing = false;
    this->selectAll();
    return true;
}

template <class Base> bool TLimitedSpin<Base>::TakeTyped()
{
    if (refuseTyped())
        return false;
    this->interpretText();
    typingEnded();
    return true;
}

template <class Base> bool TLimitedSpin<Base>::DropTyped()
{
    // The program may have shown another value since the typing began.
    if (!m_typing
        || (this->value() == m_before
            && this->lineEdit()->text() == this->prefix() + this->textFromValue(m_before) + this->suffix())) {
        m_typing = false;
        return false;
    }
    showValue(m_before);
    return true;
}

template <class Base> void TLimitedSpin<Base>::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        // A refused number keeps the key from the dialog's default button.
        if (refuseTyped()) {
            event->accept();
            return;
        }
        Base::keyPressEvent(event);
        typingEnded();
        return;
    }
    // The value the box had before the user began typing: what a refused or
    // dropped number gives way to (the box follows the keys as they come).
    if (isTypingKey(event) && !std::exchange(m_typing, true))
        m_before = this->value();
    Base::keyPressEvent(event);
}

template <class Base> void TLimitedSpin<Base>::focusOutEvent(QFocusEvent *event)
{
    // Left for another box or button of its window; a window closing or
    // another window coming up (the message itself) leaves it be.
    if (event->reason() != Qt::ActiveWindowFocusReason && event->reason() != Qt::PopupFocusReason
        && this->isVisible())
        refuseTyped();
    Base::focusOutEvent(event);
    typingEnded();
}

template class TLimitedSpin<QSpinBox>;
template class TLimitedSpin<QDoubleSpinBox>;
