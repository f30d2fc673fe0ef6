#include <QMainWindow>
#include <QProgressDialog>
#include <QPushButton>
#include <QtTest>

#include "DialogWindows.h"
#include "engine/WorkProgress.h"

// The program's bar of long work comes up only once the work has taken a moment, with
// its caption, follows the steps and goes with the work.
class TestWorkProgress : public QObject
{
    Q_OBJECT

    static QProgressDialog *visibleBar()
    {
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *d = qobject_cast<QProgressDialog *>(w); d && d->isVisible())
                return d;
        return nullptr;
    }

private slots:
    void showsOnlyForLongWork()
    {
        {
            WorkProgress quick(DialogWindows::shared(), QStringLiteral("自動バックアップ中"));
            quick.step(1, 2);
            quick.step(2, 2);
            QVERIFY(!quick.shown());
            QVERIFY(!visibleBar());
        }
        {
            WorkProgress slow(DialogWindows::shared(), QStringLiteral("自動バックアップ中"));
            QElapsedTimer timer;
            timer.start();
            QTRY_VERIFY((slow.step(250, 1000), slow.shown()));
            QVERIFY(timer.elapsed() >= WorkProgress::ShowAfterMs);
            QProgressDialog *bar = visibleBar();
            QVERIFY(bar);
            QCOMPARE(bar->windowTitle(), QStringLiteral("自動バックアップ中"));
            QCOMPARE(bar->labelText(), QStringLiteral("自動バックアップ中"));
            slow.step(1000, 1000);
            QCOMPARE(bar->value(), 1000);
        }
        QVERIFY(!visibleBar());
    }

    // The bar belongs to the program's window: it comes up over it also when
    // no window is active as the work starts (a book opening while the
    // window comes up, the close), names what is being worked on under its
    // caption, and offers キャンセル where the work can stop; pressed, the
    // work sees it, and the bar comes back when the work goes on.
    void barComesUpOverItsWindow()
    {
        QMainWindow window;
        window.setGeometry(500, 300, 700, 500);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QApplication::setActiveWindow(nullptr);
        QCOMPARE(QApplication::activeWindow(), nullptr);
        const int showAfter = WorkProgress::ShowAfterMs;
        WorkProgress::ShowAfterMs = 0;
        auto restore = qScopeGuard([showAfter] { WorkProgress::ShowAfterMs = showAfter; });

        WorkProgress work(DialogWindows::shared(), QStringLiteral("バックアップを新しいパスワードで書き直しています"), WorkProgress::Cancel::Offered);
        work.setText(QStringLiteral("家計簿_1.pbk（1 / 3）"));
        work.step(1, 3);
        QProgressDialog *bar = visibleBar();
        QVERIFY(bar);
        QCOMPARE(bar->parentWidget(), &window);
        QVERIFY2(window.frameGeometry().contains(bar->frameGeometry().center()),
                 qPrintable(QStringLiteral("bar at %1,%2").arg(bar->x()).arg(bar->y())));
        QCOMPARE(bar->labelText(), QStringLiteral("バックアップを新しいパスワードで書き直しています\n家計簿_1.pbk（1 / 3）"));

        QPushButton *cancel = bar->findChild<QPushButton *>();
        QVERIFY(cancel && cancel->isVisible());
        QCOMPARE(cancel->text(), QStringLiteral("キャンセル"));
        QVERIFY(!work.cancelRequested());
        QTest::mouseClick(cancel, Qt::LeftButton);
        QVERIFY(work.cancelRequested());
        work.resumeAfterCancel();
        QVERIFY(!work.cancelRequested());
        QVERIFY(bar->isVisible());
    }
};

QTEST_MAIN(TestWorkProgress)
#include "tst_workprogress.moc"
