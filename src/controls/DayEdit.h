#pragma once

#include <QDateEdit>

// The date box of a page: a date edit that never turns a typed date that does
// not exist into another one. Qt's own editing refuses the keystroke that would
// make a day impossible (the "0" of 2026/02/30, the "3" of a month 13) and keeps
// what it had (02/03, month 1), which then reads as a valid date. Here a whole
// typed date that does not exist stays on screen until the box is left or Enter
// is pressed, and a digit that makes a month or day no calendar has is refused
// as it is typed; either way the user is told "無効な日付です。" with what was
// read and the dates the box takes, and the box shows its date again, unchanged.
//
// Nothing typed is dropped without a word: a character that makes no date (a
// letter, a minus) is refused as it is typed, named with the text it makes.
// What an input method commits and what is pasted are typed as their text:
// digits in full width are the digits they look like and go where the same
// keys would; a paste of nothing changes nothing. The dates the box takes are
// the book's unless narrowed.
//
// The date is taken when typing is finished (Enter, leaving the box), not at
// every keystroke, so a half-typed date is never loaded.
class TDayEdit : public QDateEdit
{
    Q_OBJECT
public:
    explicit TDayEdit(const QDate &date, QWidget *parent = nullptr);

    // The typed text is a whole date (year, month, day in digits) that does not exist.
    static bool IsImpossibleDateText(const QString &text);
    // Refuses a typed text that is no date the box takes (a day that does not
    // exist, one outside its dates, a date half typed, letters) with the
    // message naming the text and the dates, and shows the date again; false
    // when the text is such a date or the date already shown.
    bool RefuseImpossibleDate();
    // The dates the box takes (the book's, 1980 to 2079, until set), narrower
    // than Qt's own range: a year is typed in whole (Qt would drop the keys of
    // a year outside its range) and only then refused, the message naming
    // these dates; the arrow keys and the popup calendar keep within them too.
    void setAllowedRange(const QDate &first, const QDate &last);
    // Gives up a date being typed: the box shows its date again; false when
    // the text is the date already.
    bool DropTyped();
    QDate firstAllowed() const;
    QDate lastAllowed() const;

protected:
    QValidator::State validate(QString &text, int &pos) const override;
    QDateTime dateTimeFromText(const QString &text) const override;
    void keyPressEvent(QKeyEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    bool event(QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void stepBy(int steps) override;

private:
    // Tells the user the typed text is refused, naming it and the dates the
    // box takes, after the box shows its date again.
    void tellRefused(const QString &typed);
    // Types text as the keys it is made of, when it is digits and slashes;
    // refuses anything else at once.
    void typeText(const QString &text);
    // Refuses typed characters that make no date, naming the text they make
    // where they stand; the next digit starts a new date.
    void refuseTyped(const QString &typed);
    void refuseMade(const QString &made);
    static bool isPartialDateText(const QString &text);
    static bool hasLoneZero(const QString &text);
    static bool hasNoSuchMonthOrDay(const QString &text);
    static bool isOutOfRangeText(const QString &text, const QDate &first, const QDate &last);
    QDate m_first;
    QDate m_last;
    bool m_refusing = false;
    // The last key completed the year or the month and Qt moved on to the
    // next number.
    bool m_numberCompleted = false;
    // Where the last digit typed left the text and the cursor: the next digit
    // typed there goes on with the same number (a click or another key ends
    // the run).
    bool m_inRun = false;
    QString m_runText;
    int m_runPos = -1;
};
