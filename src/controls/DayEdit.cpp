#include "controls/DayEdit.h"

#include <utility>

#include <QCalendarWidget>
#include <QClipboard>
#include <QGuiApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QRegularExpression>
#include <QStyle>
#include <QStyleOptionComboBox>

#include "controls/NumberText.h"
#include "engine/DatModEvents.h"
#include "platform/ui/Dialogs.h"

TDayEdit::TDayEdit(const QDate &date, QWidget *parent)
    : QDateEdit(date, parent)
    , m_first(FirstBookDate())
    , m_last(LastBookDate())
{
    // What is typed is read as year, month and day in this order.
    setDisplayFormat(QStringLiteral("yyyy/MM/dd"));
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

// The text as its digits and slashes read: full width ones (an input
// method's, a paste's) are the ones they look like.
QString plainDateText(const QString &text)
{
    QString plain = PlainDigits(text);
    plain.replace(u'／', u'/');
    return plain;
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
}

QDate TDayEdit::firstAllowed() const
{
    return m_first;
}

QDate TDayEdit::lastAllowed() const
{
    return m_last;
}

void TDayEdit::showEvent(QShowEvent *event)
{
    // The popup's calendar exists once the page asked for a popup; it is
    // watched so that it opens on the allowed dates only.
    if (calendarPopup())
        if (QCalendarWidget *calendar = calendarWidget())
            calendar->installEventFilter(this);
    QDateEdit::showEvent(event);
}

bool TDayEdit::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == lineEdit() && event->type() == QEvent::MouseButtonPress)
        m_inRun = false;
    // The popup gives its calendar the box's own range each time it opens:
    // the allowed one is put back over it, so no day outside can be picked.
    if (event->type() == QEvent::Show && calendarPopup() && watched == calendarWidget())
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
    text = plainDateText(text);
    int year = 0, month = 0, day = 0;
    // A month and day that could be typed but make no date (02/30, 04/31),
    // or a whole date outside the box's years: kept on screen as typed, to be
    // refused with a message rather than changed (Qt's own check would turn
    // it into another day, or drop the keys of the year). The box's own
    // dates are not judged here: Qt puts back the date shown as soon as the
    // cursor leaves a number of a text it does not find acceptable, so a
    // year outside them would vanish at its last digit, without a word.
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

QDateTime TDayEdit::dateTimeFromText(const QString &text) const
{
    // A date outside the dates the box takes never becomes its date, not
    // even for the moment a box that follows the typing (keyboard tracking)
    // would take each whole date: it stays on screen as typed, to be refused
    // with the message when the typing ends.
    if (isOutOfRangeText(plainDateText(text), firstAllowed(), lastAllowed()))
        return dateTime();
    return QDateEdit::dateTimeFromText(text);
}

bool TDayEdit::RefuseImpossibleDate()
{
    const QString typed = lineEdit()->text();
    if (m_refusing || typed.trimmed() == date().toString(displayFormat()))
        return false;
    // A whole date that exists within the box's dates is taken; a date left
    // half typed, letters or a day outside are no date it takes.
    int year = 0, month = 0, day = 0;
    if (readTypedDate(typed, year, month, day) && QDate(year, month, day).isValid()
        && !isOutOfRangeText(typed, firstAllowed(), lastAllowed()))
        return false;
    tellRefused(typed);
    return true;
}

void TDayEdit::tellRefused(const QString &typed)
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
    MessageDlg(InvalidDateMessage(typed, firstAllowed(), lastAllowed()), MsgDlgType::Error, mbOK);
    // The box is there to be typed into again: the focus the message took
    // comes back here, not to wherever the window would put it (or nowhere,
    // when no window is made active again).
    if (isVisible() && isEnabled()) {
        window()->activateWindow();
        setFocus(Qt::OtherFocusReason);
    }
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
    // The separator typed after a whole year or month: Qt has gone on to the
    // next number by itself, and would take the separator as a step past it
    // (after the year) or drop it (after the month).
    const bool movedOn = std::exchange(m_numberCompleted, false);
    if (movedOn && typed == QLatin1String("/")) {
        event->accept();
        return;
    }
    // A paste is typed as its text. Qt would put it into the line as it is,
    // and a paste of nothing would take away the number selected.
    if (event->matches(QKeySequence::Paste)) {
        event->accept();
        typeText(QGuiApplication::clipboard()->text());
        return;
    }
    const bool plainKey = !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier));
    // A full-width digit or slash from the keyboard is the one it looks like.
    if (plainKey && plainDateText(typed) != typed) {
        event->accept();
        typeText(typed);
        return;
    }
    // A character that is no digit nor separator (a letter, a minus, a
    // space) makes no date: Qt would drop the key without a word.
    if (plainKey && !typed.isEmpty() && typed.at(0).isPrint() && !typed.at(0).isDigit()
        && typed != QLatin1String("/")) {
        event->accept();
        refuseTyped(typed);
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
    const Section typedInto = currentSection();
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
            refuseMade(QStringLiteral("%1/%2/%3")
                           .arg(year, 4, 10, QLatin1Char('0'))
                           .arg(month, 2, 10, QLatin1Char('0'))
                           .arg(day, 2, 10, QLatin1Char('0')));
            return;
        }
    }
    QDateEdit::keyPressEvent(event);
    if (digit) {
        m_numberCompleted = currentSection() != typedInto;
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

bool TDayEdit::event(QEvent *event)
{
    // What an input method commits is typed as its text, over the date or
    // the part of it selected. What it is still composing is not put into
    // the line: the line would take the selected date out as the composition
    // began, and the commit would then be typed into what was left.
    if (event->type() == QEvent::InputMethod) {
        auto *input = static_cast<QInputMethodEvent *>(event);
        input->accept();
        if (!input->commitString().isEmpty())
            typeText(input->commitString());
        return true;
    }
    return QDateEdit::event(event);
}

void TDayEdit::typeText(const QString &text)
{
    // Digits and slashes (full width ones as the ones they look like) are
    // typed as the keys: they go into the number the cursor stands in and on
    // from number to number, and a month 13 is refused at its digit.
    const QString plain = plainDateText(text);
    if (plain.isEmpty())
        return;
    static const QRegularExpression keys(QStringLiteral("^[0-9/]+$"));
    if (!keys.match(plain).hasMatch()) {
        refuseTyped(plain);
        return;
    }
    for (const QChar c : plain) {
        const Qt::Key code = c == u'/' ? Qt::Key_Slash : Qt::Key(Qt::Key_0 + c.digitValue());
        QKeyEvent key(QEvent::KeyPress, code, Qt::NoModifier, QString(c));
        keyPressEvent(&key);
    }
}

void TDayEdit::refuseTyped(const QString &typed)
{
    // Named as the whole text the characters would have made.
    QLineEdit *edit = lineEdit();
    QString made = edit->text();
    if (edit->hasSelectedText())
        made.replace(edit->selectionStart(), edit->selectedText().size(), typed);
    else
        made.insert(edit->cursorPosition(), typed);
    refuseMade(made);
}

void TDayEdit::refuseMade(const QString &made)
{
    tellRefused(made);
    // The next digit starts a new date, not the rest of this one.
    lineEdit()->selectAll();
}

void TDayEdit::mousePressEvent(QMouseEvent *event)
{
    // Qt reads a press on a box with a popup calendar, anywhere but its
    // arrow, as one on a spin box's down button (the combo box edit field
    // it draws and the down button are the same sub-control) and steps the
    // date back by one. Only the arrow is Qt's; the text is the line's.
    if (calendarPopup()) {
        QStyleOptionComboBox option;
        option.initFrom(this);
        option.editable = true;
        option.subControls = QStyle::SC_All;
        if (style()->hitTestComplexControl(QStyle::CC_ComboBox, &option, event->position().toPoint(), this)
            != QStyle::SC_ComboBoxArrow) {
            event->ignore();
            return;
        }
    }
    QDateEdit::mousePressEvent(event);
}
