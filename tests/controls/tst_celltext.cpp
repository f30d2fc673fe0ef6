#include <QApplication>
#include <QClipboard>
#include <QHBoxLayout>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QtTest>

#include "DialogQueue.h"
#include "controls/CellText.h"

using namespace Qt::StringLiterals;

// A one-line box of at most a few characters tells why it refuses a longer
// text whenever the user put it there, whether the window was active (typed)
// or not (dropped from another program onto the box its window gives the keys
// to), and never for a text the program itself puts into a box the keys do
// not go to.
class TestCellText : public QObject
{
    Q_OBJECT

private slots:
    void refusalIsToldWhenTheUserPutTheText_data()
    {
        QTest::addColumn<bool>("active");
        QTest::addColumn<bool>("keysGoThere");
        QTest::addColumn<bool>("told");
        QTest::newRow("typed into the active window") << true << true << true;
        QTest::newRow("dropped, no window active") << false << true << true;
        QTest::newRow("put by the program into another box") << false << false << false;
    }
    void refusalIsToldWhenTheUserPutTheText()
    {
        QFETCH(bool, active);
        QFETCH(bool, keysGoThere);
        QFETCH(bool, told);
        QWidget window;
        auto *row = new QHBoxLayout(&window);
        auto *box = new QLineEdit(u"家賃"_s, &window);
        auto *other = new QLineEdit(&window);
        row->addWidget(box);
        row->addWidget(other);
        KeepOneLine(box, 4);
        window.show();
        if (active) {
            QApplication::setActiveWindow(&window);
            QVERIFY(QTest::qWaitForWindowActive(&window));
        } else {
            QApplication::setActiveWindow(nullptr);
        }
        (keysGoThere ? box : other)->setFocus();
        QCOMPARE(window.focusWidget(), keysGoThere ? box : other);
        DialogQueue dialogs;
        if (told)
            dialogs.answer(mrOk, u"4文字までしか入力できません。（6文字あります。）"_s);
        QInputMethodEvent commit;
        commit.setCommitString(u"の引落し"_s);
        box->end(false);
        QApplication::sendEvent(box, &commit);
        QTRY_COMPARE(dialogs.pending(), 0);
        QApplication::processEvents();
        QVERIFY(dialogs.done());
        QCOMPARE(box->text(), u"家賃"_s);
    }
    // A text the rule refuses changes nothing in the box, whichever road it
    // came by: keys, an input method's composition shown over the selected
    // name and then committed, a paste.
    void refusedTextLeavesTheBoxAsItWas_data()
    {
        QTest::addColumn<QString>("road");
        QTest::newRow("typed keys") << u"keys"_s;
        QTest::newRow("composed, then committed") << u"composition"_s;
        QTest::newRow("composition committed at once") << u"commit"_s;
        QTest::newRow("pasted") << u"paste"_s;
    }
    void refusedTextLeavesTheBoxAsItWas()
    {
        QFETCH(QString, road);
        QWidget window;
        auto *row = new QHBoxLayout(&window);
        auto *box = new QLineEdit(u"家賃"_s, &window);
        row->addWidget(box);
        QStringList told;
        KeepOneLine(box, 4, [&told](const QString &why) { told << why; });
        window.show();
        QApplication::setActiveWindow(&window);
        QVERIFY(QTest::qWaitForWindowActive(&window));
        box->setFocus();
        box->selectAll();
        box->setModified(false);
        const QString longText = road == u"keys"_s ? u"abcde"_s : u"光熱費の引落し"_s;
        if (road == u"keys"_s) {
            QTest::keyClicks(box, longText);
        } else if (road == u"composition"_s) {
            QInputMethodEvent preedit(longText, {});
            QApplication::sendEvent(box, &preedit);
            QInputMethodEvent commit;
            commit.setCommitString(longText);
            QApplication::sendEvent(box, &commit);
        } else if (road == u"commit"_s) {
            QInputMethodEvent commit;
            commit.setCommitString(longText);
            QApplication::sendEvent(box, &commit);
        } else {
            QApplication::clipboard()->setText(longText);
            QTest::keyClick(box, Qt::Key_V, Qt::ControlModifier);
        }
        QTRY_VERIFY(!told.isEmpty());
        QVERIFY2(told.first().contains(u"4文字まで"_s), qPrintable(told.first()));
        // The keys road is refused at its fifth key; the name stays whole
        // save for what was typed over it within the rule.
        if (road == u"keys"_s)
            QCOMPARE(box->text(), u"abcd"_s);
        else
            QCOMPARE(box->text(), u"家賃"_s);
        QCOMPARE(box->isModified(), road == u"keys"_s);
    }
    // A day typed into a cell is read as the journal's date cells read it,
    // or refused with 「無効な日付です。」, what was read and the dates the
    // cell takes; an empty text is neither.
    void cellDates_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QDate>("last"); // the cell's last day; the book's when invalid
        QTest::addColumn<QDate>("read"); // invalid: none
        QTest::addColumn<QString>("range"); // in the refusal; empty: no refusal
        const QString book = u"1980/01/01 から 2079/12/31"_s;
        QTest::newRow("short form") << u"26/01/07"_s << QDate() << QDate(2026, 1, 7) << QString();
        QTest::newRow("full year") << u"2026/1/7"_s << QDate() << QDate(2026, 1, 7) << QString();
        QTest::newRow("eight digits") << u"20260107"_s << QDate() << QDate(2026, 1, 7) << QString();
        QTest::newRow("full width") << u"２０２６/０１/０７"_s << QDate() << QDate(2026, 1, 7) << QString();
        QTest::newRow("empty") << u" "_s << QDate() << QDate() << QString();
        QTest::newRow("month 13") << u"26/13/01"_s << QDate() << QDate() << book;
        QTest::newRow("30 February") << u"26/02/30"_s << QDate() << QDate() << book;
        QTest::newRow("before the book") << u"1979/12/31"_s << QDate() << QDate() << book;
        QTest::newRow("letters") << u"abc"_s << QDate() << QDate() << book;
        QTest::newRow("a year alone") << u"2026"_s << QDate() << QDate() << book;
        QTest::newRow("after the cell's last day") << u"26/01/08"_s << QDate(2026, 1, 7) << QDate()
                                                   << u"1980/01/01 から 2026/01/07"_s;
    }
    void cellDates()
    {
        QFETCH(QString, typed);
        QFETCH(QDate, last);
        QFETCH(QDate, read);
        QFETCH(QString, range);
        QDate date(2000, 1, 1);
        const QString why = CellDateRefusal(typed, &date, QDate(), last);
        QCOMPARE(date, read);
        if (range.isEmpty()) {
            QVERIFY2(why.isEmpty(), qPrintable(why));
            return;
        }
        QVERIFY2(why.startsWith(u"無効な日付です。"_s) && why.contains(u"「%1」"_s.arg(typed)) && why.contains(range),
                 qPrintable(why));
    }
};

QTEST_MAIN(TestCellText)
#include "tst_celltext.moc"
