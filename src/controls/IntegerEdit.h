#pragma once

#include "controls/NumberEdit.h"

// An edit box for one whole number; a text that is no whole number is
// refused when it is accepted.
class TIntegerEdit : public TNumberEdit
{
    Q_OBJECT
public:
    explicit TIntegerEdit(QWidget *parent = nullptr);

    void SetValue(int value);
    int GetValue();
    int storedValue() const { return m_value; }

    QString takesText() const override;

protected:
    bool storeText(const QString &text) override;
    void storeZero() override { m_value = 0; }
    void rewriteStored() override { SetValue(m_value); }

private:
    int m_value = 0;
};
