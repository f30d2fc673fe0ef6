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

    static void press(QWidget *w, const QString &keys)
    {
        for (QChar c : keys)
            QTest::keyClick(w, c.toLatin1());
    }

private slots:
    void typedDateIsTaken_data()
    {
        QTest::addColumn<QString>("start");   // where the cursor is put first
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QDate>("expected");
        QTest::newRow("inside the year") << u"year"_s << u"1990/01/01"_s << QDate(1990, 1, 1);
        QTest::newRow("after Home") << u"home"_s << u"1991/02/03"_s << QDate(1991, 2, 3);
        QTest::newRow("over Ctrl+A") << u"all"_s << u"1992/03/04"_s << QDate(1992, 3, 4);
        QTest::newRow("year rubbed out") << u"backspace"_s << u"1990"_s << QDate(1990, 12, 12);
        QTest::newRow("year alone typed over") << u"home"_s << u"2030"_s << QDate(2030, 12, 12);
        QTest::newRow("before the first year") << u"year"_s << u"1975/06/01"_s << QDate();
        QTest::newRow("past the last year") << u"all"_s << u"2100/01/01"_s << QDate();
        QTest::newRow("Qt's own first year") << u"backspace"_s << u"1752"_s << QDate();
        QTest::newRow("month and day without slashes") << u"home"_s << u"19930405"_s << QDate(1993, 4, 5);
        QTest::newRow("inside the month") << u"month"_s << u"07"_s << QDate(2026, 7, 12);
        QTest::newRow("inside the day") << u"day"_s << u"05"_s << QDate(2026, 12, 5);
        QTest::newRow("after the year") << u"yearEnd"_s << u"2031"_s << QDate(2031, 12, 12);
    }
    void typedDateIsTaken()
    {
        QFETCH(QString, start);
        QFETCH(QString, typed);
        QFETCH(QDate, expected);
        DialogQueue dialogs;
        if (expected.isNull())
            dialogs.answer(mrOk, u"1980/01/01 から 2079/12/31"_s);
        QWidget window;
        auto *box = new TDayEdit(QDate(2026, 12, 12), &window);
        box->setDisplayFormat(u"yyyy/MM/dd"_s);
        box->setAllowedRange(QDate(1980, 1, 1), QDate(2079, 12, 31));
        window.show();
        box->setFocus();
        QLineEdit *edit = box->findChild<QLineEdit *>();
        QVERIFY(edit);
        if (start == u"year") {
            edit->setCursorPosition(2);
        } else if (start == u"yearEnd") {
            edit->setCursorPosition(4);
        } else if (start == u"month") {
            edit->setCursorPosition(6);
        } else if (start == u"day") {
            edit->setCursorPosition(9);
        } else if (start == u"home") {
            QTest::keyClick(box, Qt::Key_Home);
        } else if (start == u"all") {
            QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
        } else {
            edit->setCursorPosition(4);
            for (int i = 0; i < 4; ++i)
                QTest::keyClick(box, Qt::Key_Backspace);
        }
        press(box, typed);
        QTest::keyClick(box, Qt::Key_Return);
        // Refused: the box shows its date again, unchanged.
        QCOMPARE(box->date(), expected.isNull() ? QDate(2026, 12, 12) : expected);
        QCOMPARE(edit->text(), box->date().toString(u"yyyy/MM/dd"_s));
        QVERIFY(dialogs.done());
    }

    // The arrow keys step within the allowed years; a step out of them is
    // refused with the range named.
    void arrowKeysKeepWithinTheYears()
    {
        DialogQueue dialogs;
        QWidget window;
        auto *box = new TDayEdit(QDate(2079, 6, 1), &window);
        box->setDisplayFormat(u"yyyy/MM/dd"_s);
        box->setAllowedRange(QDate(1980, 1, 1), QDate(2079, 12, 31));
        window.show();
        box->setFocus();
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
