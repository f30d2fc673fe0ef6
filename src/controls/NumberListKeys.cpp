#include "controls/NumberListKeys.h"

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
    combo->installEventFilter(new TNumberListKeys(combo, unit));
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

void TNumberListKeys::endRun()
{
    const QString typed = m_typed;
    m_typed.clear();
    m_pause.stop();
    m_sinceKey.invalidate();
    const int index = itemOf(typed);
    if (index < 0) {
        // The list keeps the item it showed: nothing was chosen while the
        // digits came.
        refuse(typed);
        return;
    }
    if (index == m_combo->currentIndex())
        return;
    m_combo->setCurrentIndex(index);
    // As a choice by the keys or the list: the owner follows it.
    emit m_combo->activated(index);
}

bool TNumberListKeys::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != m_combo || m_combo->isEditable())
        return QObject::eventFilter(watched, event);
    if (event->type() == QEvent::FocusOut && !m_typed.isEmpty()) {
        endRun();
        return QObject::eventFilter(watched, event);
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
        const QString typed = m_typed;
        endRun();
        return itemOf(typed) < 0;
    }
    // Digits typed in one run make one number, as Qt's type-ahead groups keys.
    if (!m_typed.isEmpty() && m_sinceKey.isValid() && m_sinceKey.elapsed() > QApplication::keyboardInputInterval())
        endRun();
    m_typed += text;
    m_sinceKey.start();
    m_pause.start(QApplication::keyboardInputInterval());
    return true;
}
