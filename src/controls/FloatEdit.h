#pragma once

#include "controls/NumberEdit.h"
#include "platform/db/Currency.h"

// An edit box for one amount; a text that is no amount is refused when it is
// accepted.
class TFloatEdit : public TNumberEdit
{
    Q_OBJECT
public:
    explicit TFloatEdit(QWidget *parent = nullptr);

    // Stores the value, writes it as text and fires valueSet.
    void SetValue(Currency value);
    // The typed number when there is one (it becomes the stored value); otherwise
    // the stored value is written back (firing valueSet) and returned.
    Currency GetValue();
    Currency storedValue() const { return m_value; }
    // The box takes an amount for the book: a number of more decimals than
    // the book's currency holds is refused as typed, never rounded into
    // another amount.
    void setBookAmount(bool on) { m_bookAmount = on; }

    QString takesText() const override;
    // A number past the rule of every amount is refused with the rule.
    QString refusalOf(const QString &text) const override;
    // Shortest text of an amount: "12.5", "-3", "0".
    static QString format(Currency value);

protected:
    bool storeText(const QString &text) override;
    void storeZero() override { m_value = Currency(); }
    void rewriteStored() override { SetValue(m_value); }

private:
    // Whether the book's decimals refuse the typed number.
    bool pastBookDecimals(Currency typed) const;

    Currency m_value;
    bool m_bookAmount = false;
};
