#include <QClipboard>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QtTest>

#include "DialogQueue.h"
#include "controls/DayEdit.h"

using namespace Qt::StringLiterals;

// The page's date box as a user types into it: a year typed is taken like the
// month and the day, wherever the cursor was put, and a date outside the box's
// years is refused with the range named.
class TestDayEdit : public QObject
{
    Q_OBJECT

    // A box of the book's years in a shown window, holding the date and the focus.
    static TDayEdit *shownBox(QWidget &window, const QDate &date)
    {
        auto *box = new TDayEdit(date, &window);
        box->setDisplayFormat(u"yyyy/MM/dd"_s);
        box->setAllowedRange(QDate(1980, 1, 1), QDate(2079, 12, 31));
        window.show();
        box->setFocus();
        return box;
    }

    static void press(QWidget *w, const QString &keys)
    {
        for (QChar c : keys)
            QTest::keyClick(w, c.toLatin1());
    }

private slots:
    // The cursor is put by keys only: Home and then → as often as `rights`
    // (End for the end of the day), Ctrl+A, or the year rubbed out.
    void typedDateIsTaken_data()
    {
        QTest::addColumn<QString>("start");
        QTest::addColumn<int>("rights");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QDate>("expected");
        QTest::newRow("over Ctrl+A") << u"all"_s << 0 << u"1992/03/04"_s << QDate(1992, 3, 4);
        QTest::newRow("year rubbed out") << u"backspace"_s << 0 << u"1990"_s << QDate(1990, 12, 12);
        QTest::newRow("before the first year") << u"home"_s << 2 << u"1975/06/01"_s << QDate();
        QTest::newRow("past the last year") << u"all"_s << 0 << u"2100/01/01"_s << QDate();
        QTest::newRow("Qt's own first year") << u"backspace"_s << 0 << u"1752"_s << QDate();
        QTest::newRow("month and day without slashes") << u"home"_s << 0 << u"19930405"_s << QDate(1993, 4, 5);
        QTest::newRow("whole date from the year's start") << u"home"_s << 0 << u"1991/02/03"_s << QDate(1991, 2, 3);
        // Each number at its start, inside it and at its end: the digits
        // replace that number, and no other.
        QTest::newRow("year: start") << u"home"_s << 0 << u"2030"_s << QDate(2030, 12, 12);
        QTest::newRow("year: inside") << u"home"_s << 2 << u"1990"_s << QDate(1990, 12, 12);
        QTest::newRow("year: end") << u"home"_s << 4 << u"2031"_s << QDate(2031, 12, 12);
        QTest::newRow("month: start") << u"home"_s << 5 << u"11"_s << QDate(2026, 11, 12);
        QTest::newRow("month: inside") << u"home"_s << 6 << u"07"_s << QDate(2026, 7, 12);
        QTest::newRow("month: end") << u"home"_s << 7 << u"11"_s << QDate(2026, 11, 12);
        QTest::newRow("day: start") << u"home"_s << 8 << u"05"_s << QDate(2026, 12, 5);
        QTest::newRow("day: inside") << u"home"_s << 9 << u"27"_s << QDate(2026, 12, 27);
        QTest::newRow("day: end") << u"end"_s << 0 << u"05"_s << QDate(2026, 12, 5);
        // A run of digits still flows on into the next number once one is whole.
        QTest::newRow("month and day from the month's end") << u"home"_s << 7 << u"1127"_s << QDate(2026, 11, 27);
        QTest::newRow("month and day from the month's start") << u"home"_s << 5 << u"0305"_s << QDate(2026, 3, 5);
        QTest::newRow("one-digit month flows on") << u"home"_s << 5 << u"305"_s << QDate(2026, 3, 5);
        QTest::newRow("year, month and day from the year's end") << u"home"_s << 4 << u"20250102"_s
                                                                 << QDate(2025, 1, 2);
    }
    void typedDateIsTaken()
    {
        QFETCH(QString, start);
        QFETCH(int, rights);
        QFETCH(QString, typed);
        QFETCH(QDate, expected);
        DialogQueue dialogs;
        if (expected.isNull())
            dialogs.answer(mrOk, u"1980/01/01 から 2079/12/31"_s);
        QWidget window;
        TDayEdit *box = shownBox(window, QDate(2026, 12, 12));
        QLineEdit *edit = box->findChild<QLineEdit *>();
        QVERIFY(edit);
        if (start == u"home") {
            QTest::keyClick(box, Qt::Key_Home);
            for (int i = 0; i < rights; ++i)
                QTest::keyClick(box, Qt::Key_Right);
        } else if (start == u"end") {
            QTest::keyClick(box, Qt::Key_End);
        } else if (start == u"all") {
            QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
        } else {
            QTest::keyClick(box, Qt::Key_Home);
            for (int i = 0; i < 4; ++i)
                QTest::keyClick(box, Qt::Key_Right);
            for (int i = 0; i < 4; ++i)
                QTest::keyClick(box, Qt::Key_Backspace);
        }
        if (start == u"home")
            QCOMPARE(edit->cursorPosition(), rights);
        press(box, typed);
        QTest::keyClick(box, Qt::Key_Return);
        // Refused: the box shows its date again, unchanged.
        QCOMPARE(box->date(), expected.isNull() ? QDate(2026, 12, 12) : expected);
        QCOMPARE(edit->text(), box->date().toString(u"yyyy/MM/dd"_s));
        QVERIFY(dialogs.done());
    }

    // A month or day that no calendar has is refused, at its digit or at
    // Enter, with what was read and the dates the box takes; Qt would drop
    // the last digit and take what is left (1 of 13) as another date.
    void impossibleMonthOrDayIsRefused_data()
    {
        QTest::addColumn<int>("rights");
        QTest::addColumn<bool>("backspace");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("read");
        QTest::newRow("month 13") << 5 << false << u"13"_s << u"2026/13/12"_s;
        QTest::newRow("month 13 after Backspace at the month's end") << 7 << true << u"3"_s << u"2026/13/12"_s;
        QTest::newRow("month 00") << 5 << false << u"00"_s << u"2026/00/12"_s;
        QTest::newRow("day 32") << 8 << false << u"32"_s << u"2026/12/32"_s;
        QTest::newRow("day 00") << 8 << false << u"00"_s << u"2026/12/00"_s;
        QTest::newRow("day 45 after a day of one digit") << 8 << false << u"45"_s << u"2026/12/45"_s;
        QTest::newRow("whole date up to month 13") << 0 << false << u"202613"_s << u"2026/13/12"_s;
        QTest::newRow("no such day") << 5 << false << u"0230"_s << u"2026/02/30"_s;
    }
    void impossibleMonthOrDayIsRefused()
    {
        QFETCH(int, rights);
        QFETCH(bool, backspace);
        QFETCH(QString, typed);
        QFETCH(QString, read);
        DialogQueue dialogs;
        dialogs.answer(mrOk, u"無効な日付です。「%1」は日付として読めません（1980/01/01 から 2079/12/31 までの日付を入れてください）。"_s.arg(read));
        QWidget window;
        TDayEdit *box = shownBox(window, QDate(2026, 12, 12));
        QLineEdit *edit = box->findChild<QLineEdit *>();
        QTest::keyClick(box, Qt::Key_Home);
        for (int i = 0; i < rights; ++i)
            QTest::keyClick(box, Qt::Key_Right);
        if (backspace)
            QTest::keyClick(box, Qt::Key_Backspace);
        press(box, typed);
        QTest::keyClick(box, Qt::Key_Return);
        QCOMPARE(box->date(), QDate(2026, 12, 12));
        QCOMPARE(edit->text(), u"2026/12/12"_s);
        QVERIFY(dialogs.done());
    }

    // Whatever is typed, pasted or committed by an input method is taken as
    // the date it is or refused naming what was read and the book's dates,
    // which a box takes unless narrowed; the box shows its day again. A
    // character that makes no date is refused as it comes, a date outside
    // the book's when the typing ends (Enter, or the box left). Full-width
    // digits are digits, going where the same keys typed would.
    void typedTextIsTakenOrRefusedWithIt_data()
    {
        QTest::addColumn<QString>("keys");
        QTest::addColumn<QString>("committed");
        QTest::addColumn<QString>("pasted");
        QTest::addColumn<bool>("leaveBox");
        QTest::addColumn<QDate>("expected");
        QTest::addColumn<QStringList>("read");
        // The box follows every keystroke (a listing's period that changes
        // as a whole date is typed), rather than taking the date at Enter.
        QTest::addColumn<bool>("tracking");
        const QDate refused;
        const QString none;
        const QString long41 = u"𠮷"_s + QString(40, u'あ');
        QTest::newRow("letters") << u"ab"_s << none << none << false << refused << QStringList{u"a"_s, u"b"_s} << false;
        QTest::newRow("minus") << u"-"_s << none << none << false << refused << QStringList{u"-"_s} << false;
        QTest::newRow("year before the book's") << u"1979"_s << none << none << false << refused
                                                << QStringList{u"1979/12/12"_s} << false;
        QTest::newRow("day after the book's, box left") << u"2100/01/01"_s << none << none << true << refused
                                                        << QStringList{u"2100/01/01"_s} << false;
        QTest::newRow("full-width date committed") << none << u"２０２５／０３／０４"_s << none << false
                                                   << QDate(2025, 3, 4) << QStringList() << false;
        QTest::newRow("full-width month and day after a typed year")
            << u"2025"_s << u"０３０４"_s << none << false << QDate(2025, 3, 4) << QStringList() << false;
        QTest::newRow("full-width month 13 committed") << none << u"２０２６１３"_s << none << false << refused
                                                       << QStringList{u"2026/13/12"_s} << false;
        QTest::newRow("41 characters committed") << none << long41 << none << false << refused
                                                 << QStringList{long41} << false;
        QTest::newRow("full-width date pasted") << none << none << u"２０２５/０３/０４"_s << false
                                                << QDate(2025, 3, 4) << QStringList() << false;
        QTest::newRow("letters pasted") << none << none << u"abc"_s << false << refused << QStringList{u"abc"_s} << false;
        QTest::newRow("year before the book's, tracking") << u"1979"_s << none << none << false << refused
                                                          << QStringList{u"1979/12/12"_s} << true;
        QTest::newRow("year after the book's, tracking, box left") << u"2100"_s << none << none << true << refused
                                                                   << QStringList{u"2100/12/12"_s} << true;
        QTest::newRow("date within, tracking") << u"2025/03/04"_s << none << none << false << QDate(2025, 3, 4)
                                               << QStringList() << true;
    }

    void typedTextIsTakenOrRefusedWithIt()
    {
        QFETCH(QString, keys);
        QFETCH(QString, committed);
        QFETCH(QString, pasted);
        QFETCH(bool, leaveBox);
        QFETCH(QDate, expected);
        QFETCH(QStringList, read);
        QFETCH(bool, tracking);
        DialogQueue dialogs;
        for (const QString &r : read)
            dialogs.answer(mrOk, u"無効な日付です。「%1」は日付として読めません（1980/01/01 から 2079/12/31 までの日付を入れてください）。"_s.arg(r));
        QWidget window;
        auto *box = new TDayEdit(QDate(2026, 12, 12), &window);
        box->setKeyboardTracking(tracking);
        QList<QDate> changes;
        connect(box, &QDateEdit::dateChanged, box, [&changes](QDate d) { changes << d; });
        auto *other = new QLineEdit(&window);
        other->move(0, 40);
        window.show();
        QApplication::setActiveWindow(&window);
        QVERIFY(QTest::qWaitForWindowActive(&window));
        box->setFocus();
        QTRY_VERIFY(box->hasFocus());
        QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
        press(box, keys);
        if (!committed.isEmpty()) {
            // Shown composed over the selected date first, as an input method does.
            QInputMethodEvent preedit(committed, {});
            QApplication::sendEvent(box, &preedit);
            QInputMethodEvent commit;
            commit.setCommitString(committed);
            QApplication::sendEvent(box, &commit);
        }
        if (!pasted.isEmpty()) {
            QApplication::clipboard()->setText(pasted);
            QTest::keyClick(box, Qt::Key_V, Qt::ControlModifier);
        }
        if (leaveBox) {
            // Refused, the box has the focus back to be typed into again.
            other->setFocus();
            QTRY_COMPARE(box->hasFocus(), expected.isNull());
        } else {
            QTest::keyClick(box, Qt::Key_Return);
        }
        QCOMPARE(box->date(), expected.isNull() ? QDate(2026, 12, 12) : expected);
        QCOMPARE(box->findChild<QLineEdit *>()->text(), box->date().toString(u"yyyy/MM/dd"_s));
        // No date outside the box's was ever handed on, not even for a moment.
        for (const QDate &d : std::as_const(changes))
            QVERIFY2(d >= box->firstAllowed() && d <= box->lastAllowed(), qPrintable(d.toString(Qt::ISODate)));
        QString why;
        QVERIFY2(dialogs.done(&why), qPrintable(why));
    }

    // A click into a box with a popup calendar and a paste from an empty
    // clipboard change nothing and say nothing, wherever the cursor stands.
    void clickAndEmptyPasteChangeNothing_data()
    {
        QTest::addColumn<int>("key");
        QTest::newRow("year selected") << int(Qt::Key_unknown);
        QTest::newRow("at the end") << int(Qt::Key_End);
    }
    void clickAndEmptyPasteChangeNothing()
    {
        QFETCH(int, key);
        QApplication::clipboard()->clear();
        DialogQueue dialogs;
        QWidget window;
        TDayEdit *box = shownBox(window, QDate(2026, 12, 12));
        box->setCalendarPopup(true);
        QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(4, box->height() / 2));
        box->setCurrentSection(QDateTimeEdit::YearSection);
        if (key != Qt::Key_unknown)
            QTest::keyClick(box, Qt::Key(key));
        QTest::keyClick(box, Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(box->findChild<QLineEdit *>()->text(), u"2026/12/12"_s);
        QTest::keyClick(box, Qt::Key_Return);
        QCOMPARE(box->date(), QDate(2026, 12, 12));
        QVERIFY(dialogs.done());
    }

    // The arrow keys step within the allowed years; a step out of them is
    // refused with the range named.
    void arrowKeysKeepWithinTheYears()
    {
        DialogQueue dialogs;
        QWidget window;
        TDayEdit *box = shownBox(window, QDate(2079, 6, 1));
        box->findChild<QLineEdit *>()->setCursorPosition(1);
        dialogs.answer(mrOk, u"1980/01/01 から 2079/12/31"_s);
        QTest::keyClick(box, Qt::Key_Up);
        QCOMPARE(box->date(), QDate(2079, 6, 1));
        QTest::keyClick(box, Qt::Key_Down);
        QCOMPARE(box->date(), QDate(2078, 6, 1));
        QVERIFY(dialogs.done());
    }
};

QTEST_MAIN(TestDayEdit)
#include "tst_dayedit.moc"
