#include <QComboBox>
#include <QtTest>

#include "DialogQueue.h"
#include "controls/NumberListKeys.h"

using namespace Qt::StringLiterals;

// A list of days with 月末 beside them, typed into by keys: closed with the
// focus on it, and opened. A number no item holds keeps the item and is
// refused naming the list's range and its word; a number it holds is chosen
// once the typing ends (Tab, Enter), and nothing is chosen on the way.
class TestNumberListKeys : public QObject
{
    Q_OBJECT

    struct Days
    {
        QWidget window;
        QComboBox *list = new QComboBox(&window);
        int activated = 0;
        Days()
        {
            for (int d = 1; d <= 30; ++d)
                list->addItem(QString::number(d));
            list->addItem(u"月末"_s);
            TNumberListKeys::Install(list, u"日"_s);
            QObject::connect(list, &QComboBox::activated, list, [this] { ++activated; });
            list->setCurrentIndex(14);
            window.show();
            list->setFocus();
        }
        void type(const char *digits, bool opened)
        {
            QWidget *target = list;
            if (opened) {
                list->showPopup();
                QTRY_VERIFY(list->view()->isVisible());
                target = list->view();
            }
            for (const char *c = digits; *c; ++c)
                QTest::keyClick(target, *c);
            QTest::keyClick(target, opened ? Qt::Key_Return : Qt::Key_Tab);
        }
    };

private slots:
    void typedNumbers_data()
    {
        QTest::addColumn<bool>("opened");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("shown"); // empty: refused, 15 kept
        for (bool opened : {false, true}) {
            const char *road = opened ? " in the open list" : "";
            QTest::addRow("32%s", road) << opened << u"32"_s << QString();
            QTest::addRow("31%s", road) << opened << u"31"_s << QString();
            QTest::addRow("0%s", road) << opened << u"0"_s << QString();
            QTest::addRow("7%s", road) << opened << u"7"_s << u"7"_s;
            QTest::addRow("07%s", road) << opened << u"07"_s << u"7"_s;
            QTest::addRow("30%s", road) << opened << u"30"_s << u"30"_s;
        }
    }
    void typedNumbers()
    {
        QFETCH(bool, opened);
        QFETCH(QString, typed);
        QFETCH(QString, shown);
        // The keys of a run come however slowly the machine runs the test.
        const int interval = QApplication::keyboardInputInterval();
        QApplication::setKeyboardInputInterval(60000);
        const auto restore = qScopeGuard([interval] { QApplication::setKeyboardInputInterval(interval); });
        Days days;
        DialogQueue dialogs;
        if (shown.isEmpty())
            dialogs.answer(mrOk, u"「%1」日はありません。1から30までの日を入れてください。月末は一覧から選んでください。"_s.arg(typed));
        days.type(qPrintable(typed), opened);
        QTRY_VERIFY(!days.list->view()->isVisible());
        QVERIFY(dialogs.done());
        QCOMPARE(days.list->currentText(), shown.isEmpty() ? u"15"_s : shown);
        QCOMPARE(days.activated, shown.isEmpty() ? 0 : 1);
    }
};

QTEST_MAIN(TestNumberListKeys)
#include "tst_numberlistkeys.moc"
