#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QTimer>

class QAbstractItemView;
class QComboBox;

// A drop-down list of numbers (months, years, days of the month, perhaps with
// words beside them such as 月末 or なし) takes a number typed in digits as
// the item that is that number: "12" is December, never "1" and then a search
// for "2". Qt's own type-ahead searches the items' texts and stops at the
// longest prefix it finds, so 13 chose January, 27 February and 2100 the year
// 2027 without a word. Here the digits typed in one run (as Qt groups keys)
// make one number, chosen once the run is whole: when the user pauses, when
// another key comes (Tab, Enter) or when the list is left. A number no item
// holds is refused with a message naming the list, what was typed and what
// the list takes, and the list keeps the item it showed; nothing is chosen
// while the digits come, so the owner of the list never acts on a number the
// user did not mean (a closing day's question, a card's months). The list
// opened takes the same keys, and closes as the typing ends, with the item
// typed chosen or over the refusal.
class TNumberListKeys : public QObject
{
    Q_OBJECT
public:
    // Installs itself on the combo once; later calls leave it as it is. unit
    // is what the list's numbers count ("月", "年", "日").
    static void Install(QComboBox *combo, const QString &unit);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    TNumberListKeys(QComboBox *combo, const QString &unit);
    // The item whose text is the number typed; -1 when none is.
    int itemOf(const QString &run) const;
    // The run ends: its item is chosen, or it is refused (an open list
    // closes either way); true when the key that ended it is spent.
    bool endRun();
    bool popupOpen() const;
    void refuse(const QString &typed);
    QString takesText() const;

    QComboBox *m_combo;
    QPointer<QAbstractItemView> m_view;
    QString m_unit;
    QString m_typed;
    QElapsedTimer m_sinceKey;
    QTimer m_pause;
    // Moving itself in front of the open list's other filters.
    bool m_moving = false;
    // The Enter that ended the typing in the open list, still to come.
    bool m_spendEnter = false;
};
