#pragma once

#include <QElapsedTimer>
#include <QObject>

class QComboBox;

// A list of months (items carrying their month as data) takes a month typed
// in digits as its number: "12" is December, never "1" and then a search
// for "2". Qt's own type-ahead searches the items' texts and stops at the
// longest prefix it finds, so 13 chose January and 27 February without a
// word. Here a number that is no month in the list is refused with a message
// and the list goes back to the month it showed before the digits.
class TMonthKeys : public QObject
{
    Q_OBJECT
public:
    // Installs itself on the combo once; later calls leave it as it is.
    static void Install(QComboBox *combo);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    explicit TMonthKeys(QComboBox *combo);
    void choose(int index);

    QComboBox *m_combo;
    QString m_typed;
    int m_before = -1;
    QElapsedTimer m_sinceKey;
};
