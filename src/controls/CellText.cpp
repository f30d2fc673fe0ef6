#include "controls/CellText.h"

#include <QApplication>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QPointer>
#include <QScopedValueRollback>
#include <QTimer>
#include <QValidator>

#include "controls/NumberText.h"
#include "engine/DatModEvents.h"
#include "engine/FormatSettings.h"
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
        connect(edit, &QLineEdit::textChanged, this, [this](const QString &text) {
            m_before = text;
            // A text changed by other means than the input method ends what
            // was kept of the composition.
            if (!m_dispatching)
                m_composing = false;
        });
        edit->installEventFilter(this);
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
        // What the box held before is its own again, long or not.
        if (why.isEmpty() || m_restoring)
            return Acceptable;
        // A text the box was given longer than its rule (kept from before
        // the rule) may be shortened a step at a time; the rule holds where
        // it is taken.
        if (OneLineRefusal(input, 0).isEmpty() && NameLength(input) < NameLength(m_before))
            return Acceptable;
        m_refused = true;
        TellTypingRefused(m_edit, why, m_tell);
        return Invalid;
    }

protected:
    // An input method shows its composition over the selected text, which
    // the edit takes out as the composition begins; a refused commit only
    // takes the edit back to that emptied state. The text as it stood before
    // the composition is put back instead, so that a refusal changes nothing.
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched != m_edit || event->type() != QEvent::InputMethod || m_dispatching)
            return false;
        auto *input = static_cast<QInputMethodEvent *>(event);
        if (!m_composing)
            m_beforeInput = Snapshot::of(m_edit);
        m_refused = false;
        {
            QScopedValueRollback<bool> dispatching(m_dispatching, true);
            m_edit->event(event);
        }
        m_composing = !input->preeditString().isEmpty();
        if (m_refused && m_edit && m_edit->text() != m_beforeInput.text) {
            QScopedValueRollback<bool> restoring(m_restoring, true);
            m_beforeInput.restore(m_edit);
        }
        else if (!m_refused && !input->commitString().isEmpty())
            m_beforeInput = Snapshot::of(m_edit);
        return true;
    }

private:
    struct Snapshot
    {
        QString text;
        int cursor = 0;
        int selectionStart = -1;
        int selectionLength = 0;
        bool modified = false;

        static Snapshot of(const QLineEdit *edit)
        {
            return {edit->text(), edit->cursorPosition(), edit->selectionStart(), int(edit->selectedText().size()),
                    edit->isModified()};
        }
        void restore(QLineEdit *edit) const
        {
            // Undone, the edit's own history stays whole; set again when the
            // emptying was not the last step it keeps.
            if (edit->isUndoAvailable())
                edit->undo();
            if (edit->text() != text) {
                edit->setText(text);
                edit->setModified(modified);
            }
            if (selectionStart >= 0)
                edit->setSelection(selectionStart, selectionLength);
            else
                edit->setCursorPosition(cursor);
        }
    };

    QPointer<QLineEdit> m_edit;
    int m_maxLength;
    std::function<void(const QString &)> m_tell;
    QString m_before;
    // Set by a refusal during the input method's event.
    mutable bool m_refused = false;
    bool m_dispatching = false;
    bool m_restoring = false;
    bool m_composing = false;
    Snapshot m_beforeInput;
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

QString CellDateRefusal(const QString &typed, QDate *date, const QDate &first, const QDate &last)
{
    *date = QDate();
    const QString text = PlainDigits(typed).trimmed();
    if (text.isEmpty())
        return QString();
    const QDate from = first.isValid() ? first : FirstBookDate();
    const QDate to = last.isValid() ? last : LastBookDate();
    const QDate read = StrToDate(text);
    if (!read.isValid() || read < from || read > to)
        return InvalidDateMessage(typed, from, to);
    *date = read;
    return QString();
}
