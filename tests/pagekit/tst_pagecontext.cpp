#include <QApplication>
#include <QHeaderView>
#include <QSignalSpy>
#include <QtTest>

#include "PageContextFixture.h"
#include "controls/MyDBGrid.h"
#include "pagekit/PageContext.h"

// The context a page is handed: its navigator answers only through whoever
// listens (the window), and its look changes a widget only when the window
// gave it the common font.
class TestPageContext : public QObject
{
    Q_OBJECT

private slots:
    // A page made on its own asks and gets no: no jump, no pages, the journal
    // pages' defaults; and two such pages share nothing, so what one shows
    // never becomes where the next starts.
    void withoutWindowEveryQuestionAnswersNo()
    {
        const TPageContext first = StandalonePageContext(TBook());
        const TPageContext second = StandalonePageContext(TBook());
        QVERIFY(first.navigator && second.navigator);
        QVERIFY(!first.owner);
        QVERIFY(!first.look.hasCommonFont());
        QVERIFY(!first.navigator->canShowJournalLines());
        QVERIFY(!first.navigator->showJournalLine(1));
        QVERIFY(!first.navigator->hasPage(TPageNo::Deru));
        QVERIFY(first.navigator->allButtonsShown());
        QVERIFY(!first.navigator->shownDate().isValid());

        first.navigator->setShown(QDate(2024, 5, 1), 2024, 5);
        QCOMPARE(first.navigator->shownMonth(), 5);
        QVERIFY(!second.navigator->shownDate().isValid());
        QCOMPARE(second.navigator->shownYear(), 0);
    }

    // The answer is what the listener sets, returned when the signal returns;
    // the switch tells the listener only of a change.
    void answersComeFromTheListener()
    {
        TPageNavigator nav;
        QList<int> asked;
        connect(&nav, &TPageNavigator::journalLineWanted, this, [&](int dataNo, bool *shown) {
            asked << dataNo;
            *shown = dataNo == 7;
        });
        connect(&nav, &TPageNavigator::pageAsked, this,
                [](TPageNo page, bool *exists) { *exists = page == TPageNo::Iri; });
        QVERIFY(nav.canShowJournalLines());
        QVERIFY(nav.showJournalLine(7));
        QVERIFY(!nav.showJournalLine(8));
        QCOMPARE(asked, (QList<int>{7, 8}));
        QVERIFY(nav.hasPage(TPageNo::Iri));
        QVERIFY(!nav.hasPage(TPageNo::Chart));

        QSignalSpy switched(&nav, &TPageNavigator::allButtonsShownChanged);
        nav.setAllButtonsShown(true);
        nav.setAllButtonsShown(false);
        nav.setAllButtonsShown(false);
        QCOMPARE(switched.count(), 1);
        QCOMPARE(switched.at(0).at(0).toBool(), false);
    }

    // The look puts the common font on the grid and its header and its colour
    // on the text, read at each call; without a source the grid keeps its own.
    void lookAppliesTheCommonFontOnlyWhenGiven()
    {
        TMyDBGrid grid;
        const QFont own = grid.font();
        const QColor ownText = grid.palette().color(QPalette::Text);
        TPageLook plain;
        plain.applyCommonGridFont(&grid);
        QCOMPARE(grid.font(), own);
        QCOMPARE(grid.palette().color(QPalette::Text), ownText);

        QString family = QStringLiteral("Serif");
        TPageLook look;
        look.commonFont = [&](QFont &font, QColor &colour) {
            font = QFont(family, 17);
            colour = QColor(10, 20, 30);
        };
        look.applyCommonGridFont(&grid);
        QCOMPARE(grid.font().pointSize(), 17);
        QCOMPARE(grid.horizontalHeader()->font().pointSize(), 17);
        QCOMPARE(grid.palette().color(QPalette::Text), QColor(10, 20, 30));
        QCOMPARE(grid.palette().color(QPalette::WindowText), QColor(10, 20, 30));
        family = QStringLiteral("Sans");
        QFont later;
        look.applyCommonFont(later);
        QCOMPARE(later.family(), QFont(QStringLiteral("Sans")).family());
    }

    // A screen of 8 bits or less takes the system's colours for the shaded
    // entries; the entries without a system stand-in keep their colour.
    void lowDepthTakesSystemColours()
    {
        const TPagePalette low = TPagePalette::forDepth(8);
        const TPagePalette high = TPagePalette::forDepth(24);
        const QPalette system = QApplication::palette();
        QCOMPARE(low.incomeHeader, system.color(QPalette::Button));
        QCOMPARE(low.incomeOddRow, system.color(QPalette::Base));
        QCOMPARE(high.incomeHeader, QColor(200, 217, 254));
        QCOMPARE(low.extractionBackground, high.extractionBackground);
        QVERIFY(high.expenseHeader != high.incomeHeader);
        QCOMPARE(PaletteOr(TPagePalette().incomeHeader, Qt::red), QColor(Qt::red));
        QCOMPARE(PaletteOr(high.incomeHeader, Qt::red), high.incomeHeader);
    }
};

QTEST_MAIN(TestPageContext)
#include "tst_pagecontext.moc"
