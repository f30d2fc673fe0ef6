#include "controls/CellText.h"

#include <QApplication>
#include <QLineEdit>
#include <QPointer>
#include <QTimer>
#include <QValidator>

#include "engine/NameRules.h"
#include "platform/ui/Dialogs.h"

namespace {

bool isLineControl(QChar c)
{
    const QChar::Category cat = c.category();
    return cat == QChar::Other_Control || cat == QChar::Separator_Line || cat == QChar::Separator_Paragraph;
}

// Refuses what cannot stand in the box and tells why, after the edit has put
// its text back: the message is not shown from inside the edit's own change.
class OneLineValidator : public QValidator
{
public:
    OneLineValidator(QLineEdit *edit, int maxLength, std::function<void(const QString &)> tell)
        : QValidator(edit), m_edit(edit), m_maxLength(maxLength), m_tell(std::move(tell)), m_before(edit->text())
    {
        // The edit asks about a change once it has made it: what it held
        // before is kept here.
        connect(edit, &QLineEdit::textChanged, this, [this](const QString &text) { m_before = text; });
    }

    State validate(QString &input, int &pos) const override
    {
        // A copied line comes with its end; that end is no part of the line.
        qsizetype end = input.size();
        while (end > 0 && (input.at(end - 1) == QLatin1Char('\n') || input.at(end - 1) == QLatin1Char('\r')))
            --end;
        if (end < input.size() && pos >= end) {
            input.truncate(end);
            pos = int(end);
        }
        const QString why = OneLineRefusal(input, m_maxLength);
        if (why.isEmpty())
            return Acceptable;
        // A text the box was given longer than its rule (kept from before
        // the rule) may be shortened a step at a time; the rule holds where
        // it is taken.
        if (OneLineRefusal(input, 0).isEmpty() && NameLength(input) < NameLength(m_before))
            return Acceptable;
        TellTypingRefused(m_edit, why, m_tell);
        return Invalid;
    }

private:
    QPointer<QLineEdit> m_edit;
    int m_maxLength;
    std::function<void(const QString &)> m_tell;
    QString m_before;
};

} // namespace

void TellTypingRefused(QLineEdit *edit, const QString &why, std::function<void(const QString &why)> tell)
{
    // Only what the user typed or pasted is told; a text the program puts
    // into a box it does not have the focus of is its own. A grid keeps the
    // focus while the first composition typed on a cell goes to the cell's
    // editor: that is typed too. Text dropped from another program while
    // none of this one's windows is active reaches the box its window would
    // give the keys to, and is told as well.
    const QWidget *focus = QApplication::focusWidget();
    const bool dropped = !QApplication::activeWindow() && edit && edit->window()->focusWidget() == edit;
    if (!edit || !(edit->hasFocus() || dropped || (focus && focus->isAncestorOf(edit))))
        return;
    QPointer<QLineEdit> box = edit;
    QTimer::singleShot(0, qApp, [box, tell = std::move(tell), why] {
        if (tell)
            tell(why);
        else
            MessageDlg(why, MsgDlgType::Error, mbOK);
        if (box && box->isVisible())
            box->setFocus();
    });
}

QString OneLineRefusal(const QString &text, int maxLength)
{
    for (const QChar c : text)
        if (isLineControl(c))
            return QStringLiteral("改行やタブなどの制御文字を含む文字列は入力できません。");
    if (const int length = NameLength(text); maxLength > 0 && length > maxLength)
        return QStringLiteral("%1文字までしか入力できません。（%2文字あります。）").arg(maxLength).arg(length);
    return QString();
}

void KeepOneLine(QLineEdit *edit, int maxLength, std::function<void(const QString &why)> tell)
{
    if (!edit)
        return;
    // The edit's own limit would cut a longer paste without a word.
    if (maxLength > 0)
        edit->setMaxLength(32767);
    edit->setValidator(new OneLineValidator(edit, maxLength, std::move(tell)));
}

QString FitAmountText(const QString &text, int width, const std::function<int(const QString &)> &advance)
{
    if (text.isEmpty() || advance(text) <= width)
        return text;
    QString mark;
    while (mark.size() < text.size() && advance(mark + QLatin1Char('#')) <= width)
        mark += QLatin1Char('#');
    return mark.isEmpty() ? QStringLiteral("#") : mark;
}
