#include <QApplication>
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
};

QTEST_MAIN(TestCellText)
#include "tst_celltext.moc"
