#include <QLineEdit>
#include <QtTest>

#include "DialogQueue.h"
#include "controls/NumberSpin.h"

using namespace Qt::StringLiterals;

// The dialogs' number boxes as a user types into them: a number past the
// box's limits is refused whole with the limits named, never cut to its
// first digits, and the box shows the number it had before.
class TestNumberSpin : public QObject
{
    Q_OBJECT

private slots:
    void typedNumber_data()
    {
        QTest::addColumn<bool>("real");
        QTest::addColumn<double>("minimum");
        QTest::addColumn<double>("maximum");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("ends"); // the key or the move that ends the typing
        QTest::addColumn<double>("expected");
        QTest::addColumn<QString>("told"); // empty: taken
        QTest::newRow("backups: 25 of at most 20") << false << 0.0 << 20.0 << u"25"_s << u"Enter"_s << 10.0
                                                   << u"0から20までの数を入れてください。"_s;
        QTest::newRow("backups: 20") << false << 0.0 << 20.0 << u"20"_s << u"Enter"_s << 20.0 << QString();
        QTest::newRow("backups: 250, box left") << false << 0.0 << 20.0 << u"250"_s << u"Tab"_s << 10.0
                                                << u"0から20までの数を入れてください。"_s;
        QTest::newRow("backups: 25, taken by the owner") << false << 0.0 << 20.0 << u"25"_s << u"take"_s << 10.0
                                                         << u"0から20までの数を入れてください。"_s;
        QTest::newRow("month: 13") << false << 1.0 << 12.0 << u"13"_s << u"Enter"_s << 10.0
                                   << u"1から12までの数を入れてください。"_s;
        QTest::newRow("month: 0") << false << 1.0 << 12.0 << u"0"_s << u"Enter"_s << 10.0
                                  << u"1から12までの数を入れてください。"_s;
        QTest::newRow("year: four digits past") << false << 1980.0 << 2079.0 << u"3000"_s << u"Enter"_s << 2000.0
                                                << u"1980から2079までの数を入れてください。"_s;
        QTest::newRow("a long number does not wrap") << false << 0.0 << 20.0 << u"99999999999"_s << u"Enter"_s
                                                     << 10.0 << u"0から20までの数を入れてください。"_s;
        QTest::newRow("tax rate: 150") << true << 0.0 << 100.0 << u"150"_s << u"Enter"_s << 10.0
                                       << u"0から100までの数を入れてください。"_s;
        QTest::newRow("tax rate: 12.5") << true << 0.0 << 100.0 << u"12.5"_s << u"Enter"_s << 12.5 << QString();
    }
    void typedNumber()
    {
        QFETCH(bool, real);
        QFETCH(double, minimum);
        QFETCH(double, maximum);
        QFETCH(QString, typed);
        QFETCH(QString, ends);
        QFETCH(double, expected);
        QFETCH(QString, told);
        DialogQueue dialogs;
        if (!told.isEmpty())
            dialogs.answer(mrOk, told);
        QWidget window;
        auto *layout = new QVBoxLayout(&window);
        QAbstractSpinBox *box = nullptr;
        const double start = minimum > 1000 ? 2000 : 10;
        const auto value = [&] {
            return real ? static_cast<TSpinReal *>(box)->value() : double(static_cast<TSpinNumber *>(box)->value());
        };
        if (real) {
            auto *b = new TSpinReal(&window);
            b->setRange(minimum, maximum);
            b->setDecimals(2);
            b->setSuffix(u" %"_s);
            b->setValue(start);
            box = b;
        } else {
            auto *b = new TSpinNumber(&window);
            b->setRange(int(minimum), int(maximum));
            b->setValue(int(start));
            box = b;
        }
        layout->addWidget(box);
        auto *next = new QLineEdit(&window);
        layout->addWidget(next);
        window.show();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        box->setFocus();
        QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(box, typed);
        // Every key typed stays on screen until the typing ends.
        QVERIFY2(box->text().startsWith(typed), qPrintable(box->text()));
        if (ends == u"Enter") {
            QTest::keyClick(box, Qt::Key_Return);
        } else if (ends == u"Tab") {
            QTest::keyClick(box, Qt::Key_Tab);
        } else {
            const bool taken =
                real ? static_cast<TSpinReal *>(box)->TakeTyped() : static_cast<TSpinNumber *>(box)->TakeTyped();
            QCOMPARE(taken, told.isEmpty());
        }
        QVERIFY(dialogs.done());
        QCOMPARE(value(), expected);
        QCOMPARE(box->text(), real ? static_cast<TSpinReal *>(box)->textFromValue(expected) + u" %"_s
                                   : QString::number(expected));
    }

    // A window closing (cancelled) over a number past the limits says
    // nothing: nobody is there to read a message.
    void closingWindowSaysNothing()
    {
        DialogQueue dialogs; // none may come
        QWidget window;
        auto *layout = new QVBoxLayout(&window);
        auto *box = new TSpinNumber(&window);
        box->setRange(0, 20);
        box->setValue(10);
        layout->addWidget(box);
        window.show();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        box->setFocus();
        QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(box, u"25"_s);
        window.hide();
        QVERIFY(dialogs.done());
    }

    // Escape's first step: what was typed is given up and the number the box
    // had shows again; nothing typed, there is nothing to give up.
    void typingDropped()
    {
        QWidget window;
        auto *box = new TSpinNumber(&window);
        box->setRange(0, 20);
        box->setValue(10);
        window.show();
        box->setFocus();
        QVERIFY(!box->DropTyped());
        QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(box, u"7"_s);
        QCOMPARE(box->value(), 7);
        QVERIFY(box->DropTyped());
        QCOMPARE(box->value(), 10);
        QCOMPARE(box->text(), u"10"_s);
    }
};

QTEST_MAIN(TestNumberSpin)
#include "tst_numberspin.moc"
