#include "controls/NumberListKeys.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>

#include "controls/NumberText.h"
#include "controls/YearMonthText.h"
#include "platform/ui/Dialogs.h"

using namespace Qt::StringLiterals;

namespace {

// The number an item's text is, when it is one ("12", "２０２６"); words
// such as 月末 are none.
std::optional<int> numberOf(const QString &text)
{
    bool ok = false;
    const int n = PlainDigits(text).trimmed().toInt(&ok);
    return ok ? std::optional<int>(n) : std::nullopt;
}

} // namespace

TNumberListKeys::TNumberListKeys(QComboBox *combo, const QString &unit) : QObject(combo), m_combo(combo), m_unit(unit)
{
    m_pause.setSingleShot(true);
    connect(&m_pause, &QTimer::timeout, this, [this] {
        if (!m_typed.isEmpty())
            endRun();
    });
}

void TNumberListKeys::Install(QComboBox *combo, const QString &unit)
{
    if (!combo || combo->findChild<TNumberListKeys *>(QString(), Qt::FindDirectChildrenOnly))
        return;
    auto *keys = new TNumberListKeys(combo, unit);
    combo->installEventFilter(keys);
    // The open list takes the same keys: Qt's search there chose 1 for 13 on Enter.
    keys->m_view = combo->view();
    keys->m_view->installEventFilter(keys);
}

int TNumberListKeys::itemOf(const QString &run) const
{
    bool ok = false;
    const int typed = run.toInt(&ok);
    if (!ok)
        return -1;
    for (int i = 0; i < m_combo->count(); ++i) {
        const std::optional<int> n = numberOf(m_combo->itemText(i));
        // A month or a day may come with a leading zero (05), no more.
        if (n && *n == typed && run.size() <= qMax(QString::number(*n).size(), 2))
            return i;
    }
    return -1;
}

QString TNumberListKeys::takesText() const
{
    QList<int> numbers;
    QStringList words;
    for (int i = 0; i < m_combo->count(); ++i) {
        if (const std::optional<int> n = numberOf(m_combo->itemText(i)))
            numbers << *n;
        else if (!m_combo->itemText(i).trimmed().isEmpty())
            words << m_combo->itemText(i).trimmed();
    }
    if (numbers.isEmpty())
        return QString();
    const auto [least, most] = std::minmax_element(numbers.cbegin(), numbers.cend());
    if (m_unit == u"月"_s && *least == 1 && *most == 12 && words.isEmpty())
        return QString::fromUtf16(kMonthTakesText);
    QString takes = u"%1から%2までの%3を入れてください。"_s.arg(*least).arg(*most).arg(m_unit);
    if (!words.isEmpty())
        takes += u"%1は一覧から選んでください。"_s.arg(words.join(u'・'));
    return takes;
}

void TNumberListKeys::refuse(const QString &typed)
{
    const QString caption = BoxCaption(m_combo);
    MessageDlg(u"%1「%2」%3はありません。"_s.arg(caption.isEmpty() ? QString() : caption + u"の"_s, typed, m_unit)
                   + takesText(),
               MsgDlgType::Warning, mbOK);
}

bool TNumberListKeys::popupOpen() const
{
    return m_view && m_view->isVisible();
}

bool TNumberListKeys::endRun()
{
    const QString typed = m_typed;
    m_typed.clear();
    m_pause.stop();
    m_sinceKey.invalidate();
    const int index = itemOf(typed);
    // An open list closes as the typing ends: over the refusal, or with the
    // item typed chosen.
    const bool opened = popupOpen();
    if (opened)
        m_combo->hidePopup();
    if (index < 0) {
        // The list keeps the item it showed: nothing was chosen while the
        // digits came.
        refuse(typed);
        return true;
    }
    if (index == m_combo->currentIndex())
        return opened;
    m_combo->setCurrentIndex(index);
    // As a choice by the keys or the list: the owner follows it.
    emit m_combo->activated(index);
    // The key that ended the typing in the open list is spent on the choice.
    return opened;
}

bool TNumberListKeys::eventFilter(QObject *watched, QEvent *event)
{
    // The combo's own view is not asked for here: asked while the combo
    // makes its container, it would make another.
    if ((watched != m_combo && watched != m_view) || m_combo->isEditable())
        return QObject::eventFilter(watched, event);
    // The open list's own handling of Enter (its container's filter, made
    // with the list) comes after this one.
    if (watched == m_view && event->type() == QEvent::Show && !m_moving) {
        m_moving = true;
        watched->removeEventFilter(this);
        watched->installEventFilter(this);
        m_moving = false;
        return false;
    }
    if (event->type() == QEvent::FocusOut && !m_typed.isEmpty()) {
        endRun();
        return QObject::eventFilter(watched, event);
    }
    // The open list chooses its marked item on Enter before the key comes
    // (as the key's shortcut check): typed digits end there, and the key
    // that follows is spent.
    if (watched == m_view && event->type() == QEvent::ShortcutOverride && !m_typed.isEmpty()) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            endRun();
            m_spendEnter = true;
            event->accept();
            return true;
        }
    }
    if (m_spendEnter && event->type() == QEvent::KeyPress) {
        m_spendEnter = false;
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter)
            return true;
    }
    if (event->type() != QEvent::KeyPress)
        return QObject::eventFilter(watched, event);
    auto *key = static_cast<QKeyEvent *>(event);
    // A modifier pressed alone is no key of the run, nor one that ends it.
    if (key->key() == Qt::Key_Shift || key->key() == Qt::Key_Control || key->key() == Qt::Key_Alt
        || key->key() == Qt::Key_Meta)
        return QObject::eventFilter(watched, event);
    const QString text = PlainDigits(key->text());
    const bool command = key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
    const bool digit = !command && text.size() == 1
                       && (text.at(0).isDigit() || (text.at(0) == u'-' && m_typed.isEmpty()));
    if (!digit) {
        if (m_typed.isEmpty())
            return QObject::eventFilter(watched, event);
        // Another key ends the run; one that ends it refused is spent on
        // the refusal, and the list keeps the focus to be typed again.
        return endRun();
    }
    // Digits typed in one run make one number, as Qt's type-ahead groups keys.
    if (!m_typed.isEmpty() && m_sinceKey.isValid() && m_sinceKey.elapsed() > QApplication::keyboardInputInterval())
        endRun();
    m_typed += text;
    m_sinceKey.start();
    m_pause.start(QApplication::keyboardInputInterval());
    return true;
}
