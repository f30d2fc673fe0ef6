#pragma once

#include "controls/SpinEditBase.h"

// An edit box for a whole number with a built-in spin button. The value can
// wrap around its range (Loop), telling the owner by overStepped or
// underStepped, and the buttons can be told not to repeat (AutoSpin).
// MinValue equal to MaxValue means no range.
//
// Full-width digits are read as digits. Any other key goes in as typed and
// a text that is no whole number is refused (Enter, the box left) with a
// message, the box showing the number it held before again: a key dropped
// would leave a number the box reads as another (-1 as 1). A number beyond
// the range is replaced by the value it reads as, so the box never shows one
// value while holding another.
class TMySpinEdit : public TSpinEditBase
{
    Q_OBJECT
public:
    explicit TMySpinEdit(QWidget *parent = nullptr);

    // The text as a number; MinValue when it is no number.
    int GetValue() const;
    // The value through the range check, written as text.
    void SetValue(int value);
    int minValue() const { return m_minValue; }
    void setMinValue(int value) { m_minValue = value; }
    int maxValue() const { return m_maxValue; }
    void setMaxValue(int value) { m_maxValue = value; }
    int increment() const { return m_increment; }
    void setIncrement(int value) { m_increment = value; }
    bool loop() const { return m_loop; }
    void setLoop(bool value) { m_loop = value; }
    bool autoSpin() const;
    void setAutoSpin(bool value);
    // A spin button is being held and repeating.
    bool spining() const;

    // The range check: the value itself without a range; beyond the range
    // the nearest end, or with Loop the other end after overStepped or
    // underStepped.
    int CheckValue(int value);

signals:
    void overStepped();  // OnOver
    void underStepped(); // OnUnder

protected:
    void stepBy(int direction) override;
    // The typed text refused or taken; the range check runs once, so a wrap
    // is told once.
    void takeTyped(bool byEnter) override;
    void keyRefused() override;

    void keyPressEvent(QKeyEvent *event) override;

private:
    bool textIsNumber(int *value) const;
    QString takesText() const;

    int m_minValue = 0;
    int m_maxValue = 0;
    int m_increment = 1;
    bool m_loop = false;
};
