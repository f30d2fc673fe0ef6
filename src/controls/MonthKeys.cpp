/*
 * An event filter, parented to its combo box, that turns digit keys on a non-editable month list
 * into a month number. Up to two digits typed within the keyboard input interval form one number.
 * The item whose data equals that number is chosen and activated is emitted for it. If no item
 * matches, the list returns to the index it had before the run and a warning is shown. Install
 * keeps it to one filter per combo.
 */
#include "controls/MonthKeys.h"

#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>

#include "controls/NumberText.h"
#include "controls/YearMonthText.h"
#include "platform/ui/Dialogs.h"

using namespace Qt::StringLiterals;

TMonthKeys::TMonthKeys(QComboBox *combo) : QObject(combo), m_combo(combo) {}

void TMonthKeys::Install(QComboBox *combo)
{
    // A TMonthKeys direct child means the filter is already installed, so a second call adds
    // nothing.
    if (!combo || combo->findChild<TMonthKeys *>(QString(), Qt::FindDirectChildrenOnly))
        return;
    combo->installEventFilter(new TMonthKeys(combo));
}

void TMonthKeys::choose(int index)
{
    // -1 and the current index are skipped, so activated is never emitted for a non-change.
    if (index < 0 || index == m_combo->currentIndex())
        return;
    m_combo->setCurrentIndex(index);
    // As a choice by the keys or the list: the owner follows it.
    emit m_combo->activated(index);
}

bool TMonthKeys::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != m_combo || event->type() != QEvent::KeyPress || m_combo->isEditable())
        return QObject::eventFilter(watched, event);
    auto *key = static_cast<QKeyEvent *>(event);
    const QString text = PlainDigits(key->text());
    // A non-digit key, a text longer than one character, or Ctrl or Alt held passes through to the
    // combo's own handling.
    if (text.size() != 1 || !text.at(0).isDigit() || (key->modifiers() & (Qt::ControlModifier | Qt::AltModifier)))
        return QObject::eventFilter(watched, event);
    // Digits typed in one run make one number, as Qt's type-ahead groups keys.
    if (!m_sinceKey.isValid() || m_sinceKey.elapsed() > QApplication::keyboardInputInterval() || m_typed.size() >= 2) {
        m_typed.clear();
        m_before = m_combo->currentIndex();
    }
    m_sinceKey.start();
    m_typed += text;
    // A leading zero waits for the digit that makes it a month (05).
    if (m_typed == u"0"_s)
        return true;
    // Typing "1" and then "2" quickly first finds January and then "12" finds December. "13" finds
    // nothing and is refused.
    const int index = m_combo->findData(m_typed.toInt());
    if (index >= 0) {
        choose(index);
        return true;
    }
    const QString typed = m_typed;
    // The run is cleared and the timer invalidated, so the next digit after the warning starts
    // afresh.
    m_typed.clear();
    m_sinceKey.invalidate();
    choose(m_before);
    const QString caption = BoxCaption(m_combo);
    MessageDlg(u"%1「%2」月はありません。"_s.arg(caption.isEmpty() ? QString() : caption + u"の"_s, typed)
                   + QString::fromUtf16(kMonthTakesText),
               MsgDlgType::Warning, mbOK);
    // Every digit key is consumed here, so Qt's own type-ahead never sees it.
    return true;
}
