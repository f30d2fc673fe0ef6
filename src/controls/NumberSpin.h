#pragma once

#include <utility>

#include <QDoubleSpinBox>
#include <QSpinBox>

// The number boxes of the dialogs, whole (TSpinNumber) or with decimals
// (TSpinReal). Qt's own box drops the key that takes a number past its limit,
// so 25 typed into a box of 0 to 20 would be read as 2. Here a number past
// the limits stays on screen as typed, and when the typing ends (Enter, the
// box left, or the owner taking it with TakeTyped) it is refused with the
// limits named, the box showing the number it had before the typing again.
template <class Base> class TLimitedSpin : public Base
{
public:
    explicit TLimitedSpin(QWidget *parent = nullptr);
    // Takes the typed text as the value; false (told, and the value as it
    // was) when it is past the limits.
    bool TakeTyped();
    // Gives up what was typed: the box shows the number it had before; false
    // when nothing was typed.
    bool DropTyped();

protected:
    QValidator::State validate(QString &text, int &pos) const override;
    void keyPressEvent(QKeyEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    using Value = decltype(std::declval<Base>().value());
    bool refusePast();
    void showValue(Value value);
    void typingEnded();
    Value m_before = 0;
    bool m_typing = false;
    bool m_refusing = false;
};

using TSpinNumber = TLimitedSpin<QSpinBox>;
using TSpinReal = TLimitedSpin<QDoubleSpinBox>;

extern template class TLimitedSpin<QSpinBox>;
extern template class TLimitedSpin<QDoubleSpinBox>;
