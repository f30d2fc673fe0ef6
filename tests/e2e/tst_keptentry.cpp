#include <QtTest>

#include "DialogQueue.h"
#include "JournalPageDriver.h"
#include "annual/FrameNenSyusi.h"
#include "figures/NenSyukeiData.h"
#include "engine/HimokuCache.h"
#include "engine/MasterTotals.h"
#include "platform/db/Database.h"

using namespace Qt::StringLiterals;

// A line typed on the expense page and saved, then taken away again, in the
// running program on a book made from the template: the totals the book keeps
// of its journal follow at each save, nothing is left in their log, and the
// 集計 page shows the line's amount and then none.
class TestKeptEntry : public QObject, public JournalPageDriver
{
    Q_OBJECT

    // The year's 食費 as the 集計 page has just computed it.
    Currency annualFood(int food)
    {
        [&] { QVERIFY(window->SelectPage(TPageNo::Syukei)); }();
        const TNenSyukeiData &figures = qobject_cast<TFrameNenSyusi *>(window->frameOf(TPageNo::Syukei))->figures();
        for (const TNenSyukeiRec &r : figures.DeruRows)
            if (r.Code == food)
                return r.Kingaku[figures.ColCount];
        return Currency::fromInt(-1);
    }
    void keptAndFolded()
    {
        Database &db = dm->bookData().MainDatabase;
        QVERIFY(MasterTotals::InPlace(db, dm->Book().keptTrust));
        QCOMPARE(MasterTotals::CountDifferences(db), 0);
        QCOMPARE(MasterTotals::LoggedRows(db), qint64(0));
    }

private slots:
    void init() { makeBook(); }
    void cleanup() { dropWorld(); }

    void typedSavedAndDeleted()
    {
        DialogQueue dialogs;
        TFrameDeru *page = start();
        QVERIFY(page);
        QTRY_VERIFY(page->attached());
        const QDate today = QDate::currentDate();
        const int food = GetHimokuCodeByName(*book().caches, u"食費"_s, 2);
        int col = 0, row = 0;
        startLineInCell(page, food, today, col, row);
        if (QTest::currentTestFailed())
            return;
        TMeisaiClientDataSet *lines = MeisaiClt(dm->bookData());
        typeInto(page, u"HinmeiName"_s, u"キャベツ"_s, Qt::Key_Tab);
        typeInto(page, u"KINGAKU"_s, u"1200*2"_s, Qt::Key_Return);
        QTRY_COMPARE(page->Hyou->getValue(col, row), Currency::fromInt(2400));
        QVERIFY(page->SaveJournal());
        keptAndFolded();
        QCOMPARE(annualFood(food), Currency::fromInt(2400));

        QVERIFY(window->SelectPage(TPageNo::Deru));
        QVERIFY(page->LoadCell(food, -1, false, today));
        lines = MeisaiClt(dm->bookData());
        QTRY_COMPARE(lines->recordCount(), 1);
        lines->first();
        lines->remove();
        QVERIFY(page->SaveJournal());
        keptAndFolded();
        QCOMPARE(annualFood(food), Currency());
        QVERIFY(dialogs.done());
    }
};

QTEST_MAIN(TestKeptEntry)
#include "tst_keptentry.moc"
