#include "controls/DayEdit.h"

#include <utility>

#include <QCalendarWidget>
#include <QKeyEvent>
#include <QLineEdit>
#include <QRegularExpression>

#include "engine/DatModEvents.h"
#include "platform/ui/Dialogs.h"

TDayEdit::TDayEdit(const QDate &date, QWidget *parent)
    : QDateEdit(date, parent)
{
    setKeyboardTracking(false);
    // A click puts the cursor where the next digits go: it ends a run.
    lineEdit()->installEventFilter(this);
}

namespace {

// Year, month and day typed in digits, each section possibly one digit longer
// while it is being typed over ("2026/02/030" on the way to 30).
bool readTypedDate(const QString &text, int &year, int &month, int &day)
{
    static const QRegularExpression whole(QStringLiteral("^\\s*(\\d{4})\\D(\\d{1,3})\\D(\\d{1,3})\\s*$"));
    const QRegularExpressionMatch m = whole.match(text);
    if (!m.hasMatch())
        return false;
    year = m.captured(1).toInt();
    month = m.captured(2).toInt();
    day = m.captured(3).toInt();
    return true;
}

} // namespace

bool TDayEdit::hasLoneZero(const QString &text)
{
    // A month or day of one "0" is the first digit of 01 to 09, not a 0.
    static const QRegularExpression lone(QStringLiteral("\\D0(\\D|\\s*$)"));
    return lone.match(text).hasMatch();
}

bool TDayEdit::hasNoSuchMonthOrDay(const QString &text)
{
    int year = 0, month = 0, day = 0;
    return readTypedDate(text, year, month, day) && !hasLoneZero(text)
           && (month < 1 || month > 12 || day < 1 || day > 31);
}

bool TDayEdit::IsImpossibleDateText(const QString &text)
{
    int year = 0, month = 0, day = 0;
    return readTypedDate(text, year, month, day) && !QDate(year, month, day).isValid();
}

bool TDayEdit::isOutOfRangeText(const QString &text, const QDate &first, const QDate &last)
{
    int year = 0, month = 0, day = 0;
    if (!readTypedDate(text, year, month, day))
        return false;
    const QDate date(year, month, day);
    return date.isValid() && (date < first || date > last);
}

void TDayEdit::setAllowedRange(const QDate &first, const QDate &last)
{
    m_first = first;
    m_last = last;
    if (calendarPopup() && calendarWidget())
        calendarWidget()->installEventFilter(this);
}

QDate TDayEdit::firstAllowed() const
{
    return m_first.isValid() ? m_first : minimumDate();
}

QDate TDayEdit::lastAllowed() const
{
    return m_last.isValid() ? m_last : maximumDate();
}

bool TDayEdit::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == lineEdit() && event->type() == QEvent::MouseButtonPress)
        m_inRun = false;
    // The popup gives its calendar the box's own range each time it opens:
    // the allowed one is put back over it, so no day outside can be picked.
    if (event->type() == QEvent::Show && calendarWidget() && watched == calendarWidget() && m_first.isValid())
        calendarWidget()->setDateRange(firstAllowed(), lastAllowed());
    return QDateEdit::eventFilter(watched, event);
}

void TDayEdit::stepBy(int steps)
{
    const QDate from = date();
    QDate to;
    switch (currentSection()) {
    case YearSection: to = from.addYears(steps); break;
    case MonthSection: to = from.addMonths(steps); break;
    default: to = from.addDays(steps); break;
    }
    if (to.isValid() && (to < firstAllowed() || to > lastAllowed())) {
        MessageDlg(DateRangeMessage(firstAllowed(), lastAllowed()), MsgDlgType::Error, mbOK);
        return;
    }
    QDateEdit::stepBy(steps);
}

bool TDayEdit::isPartialDateText(const QString &text)
{
    // A year of one to three digits being typed over the section, a year with
    // the month and day still to come, or the first keys of a whole date typed
    // over the selected box.
    static const QRegularExpression partial(
        QStringLiteral("^\\s*(\\d{0,3}(\\D\\d{0,2}(\\D\\d{0,2})?)?|\\d{4}(\\D(\\d{0,2}(\\D\\d{0,1})?)?)?)\\s*$"));
    return partial.match(text).hasMatch();
}

QValidator::State TDayEdit::validate(QString &text, int &pos) const
{
    int year = 0, month = 0, day = 0;
    // A month and day that could be typed but make no date (02/30, 04/31),
    // or a whole date outside the box's years: kept on screen as typed, to be
    // refused with a message rather than changed (Qt's own check would turn
    // it into another day, or drop the keys of the year).
    if (readTypedDate(text, year, month, day) && month >= 1 && month <= 12 && day >= 1 && day <= 31 &&
        (!QDate(year, month, day).isValid() || isOutOfRangeText(text, minimumDate(), maximumDate()))) {
        text = QStringLiteral("%1/%2/%3")
                   .arg(year, 4, 10, QLatin1Char('0'))
                   .arg(month, 2, 10, QLatin1Char('0'))
                   .arg(day, 2, 10, QLatin1Char('0'));
        pos = int(text.size());
        return QValidator::Intermediate;
    }
    const QValidator::State state = QDateEdit::validate(text, pos);
    // Qt drops the keys of a year typed over the one shown (its first digit
    // alone is no year it accepts): kept as typed until the year is whole.
    if (state == QValidator::Invalid && isPartialDateText(text))
        return QValidator::Intermediate;
    return state;
}

bool TDayEdit::RefuseImpossibleDate()
{
    const QString typed = lineEdit()->text();
    int year = 0, month = 0, day = 0;
    // A date left half typed is no date either.
    const bool impossible = readTypedDate(typed, year, month, day)
                                ? !QDate(year, month, day).isValid()
                                : typed.trimmed() != date().toString(displayFormat());
    if (m_refusing || (!impossible && !isOutOfRangeText(typed, firstAllowed(), lastAllowed())))
        return false;
    tellRefused(typed, impossible);
    return true;
}

void TDayEdit::tellRefused(const QString &typed, bool impossible)
{
    if (m_refusing)
        return;
    m_refusing = true;
    struct Done
    {
        bool &flag;
        ~Done() { flag = false; }
    } done{m_refusing};
    // The date is shown again before the message: the message takes the
    // focus, and leaving the box takes its text as the date.
    lineEdit()->setText(date().toString(displayFormat()));
    MessageDlg(impossible ? InvalidDateMessage(typed, m_first, m_last)
                          : DateRangeMessage(firstAllowed(), lastAllowed()),
               MsgDlgType::Error, mbOK);
}

bool TDayEdit::DropTyped()
{
    const QString shown = date().toString(displayFormat());
    if (lineEdit()->text() == shown)
        return false;
    lineEdit()->setText(shown);
    return true;
}

void TDayEdit::keyPressEvent(QKeyEvent *event)
{
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && RefuseImpossibleDate()) {
        event->accept();
        return;
    }
    QLineEdit *edit = lineEdit();
    const QString typed = event->text();
    // The separator typed after a whole year: Qt has gone on to the month by
    // itself, and would take the separator as a step past the month.
    const bool afterYear = std::exchange(m_yearCompleted, false);
    if (afterYear && typed == QLatin1String("/") && currentSection() == MonthSection) {
        event->accept();
        return;
    }
    const bool digit = typed.size() == 1 && typed.at(0).isDigit();
    // A digit typed over the whole text (Ctrl+A) is the first of a new date:
    // it starts at the year, where Qt would put it into the last section.
    if (digit && edit->hasSelectedText() && edit->selectedText() == edit->text())
        setCurrentSection(YearSection);
    // A digit typed where the user put the cursor (a click, the arrow keys,
    // Home) goes into the number the cursor stands in, at its start, inside it
    // or at its end, and starts it afresh. Qt would drop the key (a whole
    // section takes no further digit) or, at a number's end, put it into the
    // next one, and the date would be saved as it was or as another day. A
    // number being typed (shorter than its section) is left to grow, and
    // when a run of digits completes a section Qt selects the next one, so a
    // whole date typed in one go still flows on from section to section.
    // A digit that goes on from the one before stays in its number: Qt
    // fills a day that can only be one digit ("3" in February as "03") and
    // leaves the cursor at its end, where a "0" still means 30.
    const bool goesOn = std::exchange(m_inRun, false) && edit->text() == m_runText
                        && edit->cursorPosition() == m_runPos;
    if (digit && !goesOn && !edit->hasSelectedText()) {
        const QString text = edit->text();
        const int pos = edit->cursorPosition();
        int start = pos, end = pos;
        while (start > 0 && text.at(start - 1).isDigit())
            --start;
        while (end < text.size() && text.at(end).isDigit())
            ++end;
        // Which number of the text this is: the year comes first.
        int index = 0;
        for (int i = 0; i < start; ++i)
            if (text.at(i).isDigit() && (i == 0 || !text.at(i - 1).isDigit()))
                ++index;
        const bool year = index == 0 && displayFormat().startsWith(QLatin1String("yyyy"));
        if (end > start && end - start >= (year ? 4 : 2)) {
            edit->setSelection(start, end - start);
            setCurrentSection(year ? YearSection : index == 1 ? MonthSection : DaySection);
            edit->setSelection(start, end - start);
        }
    }
    const bool intoYear = digit && currentSection() == YearSection;
    // A digit that makes a month or day no calendar has (the 3 of 13, the 2
    // of 32) is refused at once with what it made: Qt would drop it, and
    // the box would read what is left (1 of 13) as another date. Kept on
    // screen it would not stay either, as Qt takes the date afresh as soon
    // as the cursor goes on to the next number.
    if (digit) {
        QString made = edit->text();
        if (edit->hasSelectedText())
            made.replace(edit->selectionStart(), edit->selectedText().size(), typed);
        else
            made.insert(edit->cursorPosition(), typed);
        int year = 0, month = 0, day = 0;
        if (hasNoSuchMonthOrDay(made) && readTypedDate(made, year, month, day)) {
            event->accept();
            // Named as the numbers read ("045" after a day of one digit is 45).
            tellRefused(QStringLiteral("%1/%2/%3")
                            .arg(year, 4, 10, QLatin1Char('0'))
                            .arg(month, 2, 10, QLatin1Char('0'))
                            .arg(day, 2, 10, QLatin1Char('0')),
                        true);
            // The next digit starts a new date, not the rest of this one.
            edit->selectAll();
            return;
        }
    }
    QDateEdit::keyPressEvent(event);
    if (intoYear)
        m_yearCompleted = currentSection() == MonthSection;
    if (digit) {
        m_inRun = true;
        m_runText = edit->text();
        m_runPos = edit->cursorPosition();
    }
}

void TDayEdit::focusOutEvent(QFocusEvent *event)
{
    RefuseImpossibleDate();
    QDateEdit::focusOutEvent(event);
}
