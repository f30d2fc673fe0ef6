#pragma once

#include <utility>

#include <QDoubleSpinBox>
#include <QSpinBox>

// The number boxes of the dialogs, whole (TSpinNumber) or with decimals
// (TSpinReal). Qt's own box drops the key it cannot take, so 25 typed into a
// box of 0 to 20 would be read as 2, -1 as 1 and 1e3 as 13. Here whatever is
// typed stays on screen as typed (full-width digits read as digits), and when
// the typing ends (Enter, the box left, or the owner taking it with
// TakeTyped) a text that is no number within the limits is refused with the
// box, the text and the limits named, the box showing the number it had
// before the typing again.
template <class Base> class TLimitedSpin : public Base
{
public:
    explicit TLimitedSpin(QWidget *parent = nullptr);
    // Takes the typed text as the value; false (told, and the value as it
    // was) when it is no number or past the limits.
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
    QString withoutAffixes(QString text) const;
    bool refuseTyped();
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
