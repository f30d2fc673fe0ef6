#include <QtTest>

#include <QApplication>
#include <QLineEdit>
#include <QTimer>
#include <QTemporaryDir>

#include "JournalLine.h"
#include "JournalPageDriver.h"
#include "PdfReader.h"
#include "PreviewPrint.h"
#include "budget/FrameYosan.h"
#include "figures/YosanJissekiData.h"
#include "controls/CurrencyGrid.h"
#include "controls/FrameBtn.h"
#include "engine/HimokuCache.h"
#include "engine/Utils.h"
#include "platform/db/Database.h"
#include "printing/ReportBudget.h"
#include "printing/ReportPreView.h"

using namespace Qt::StringLiterals;

// The budget report of the budget page, in the program started on a book
// from the template, printed to PDF and read back with poppler.
class TestReportBudget : public QObject, public JournalPageDriver
{
    Q_OBJECT

private slots:
    void init()
    {
        makeBook();
        QVERIFY(start());
    }
    void cleanup() { dropWorld(); }

    // Both sides of the shown month with the summary above; the page is left
    // on the expense side.
    void monthOfBothSides()
    {
        const QDate month(QDate::currentDate().year(), QDate::currentDate().month(), 1);
        InsertJournalLine(dm->bookData().MainDatabase, {.dataNo = 900001, .lineNo = 0, .date = month, .amount = 45678,
                                             .debitSide = 1, .debit = 107, .credit = 100});
        QVERIFY(window->SelectPage(TPageNo::Yosan));
        auto *p = qobject_cast<TFrameYosan *>(window->frameOf(TPageNo::Yosan));
        QVERIFY(p);
        p->RefreshPage();
        p->SetSide(1);
        const TBudgetSource source = p->BudgetSource();
        TFrameLrpYosan report;
        report.SetSource(source);
        QTemporaryDir dir;
        const QString file = dir.filePath(u"budget.pdf"_s);
        QString why;
        QVERIFY2(report.PrintToPdf(file, &why), qPrintable(why));
        QCOMPARE(int(p->Side), 2);
        QCOMPARE(PdfPageCount(file), 1);
        const QString text = PdfPageText(file, 1);
        QVERIFY2(text.contains(QRegularExpression(u"予算 と 実績 +%1年度 %2月分"_s.arg(source.ImaNen, source.ImaTuki))),
                 qPrintable(text));
        QVERIFY(text.contains(u"収　入"_s) || text.contains(u"収 入"_s));
        QVERIFY(text.contains(u"支　出"_s) || text.contains(u"支 出"_s));
        QVERIFY(text.contains(u"食費"_s));
        QVERIFY(text.contains(u"45,678"_s));
        QVERIFY(text.contains(u"実績-予算"_s));
        QVERIFY(text.contains(p->SyusiHyou->displayText(0, 1).trimmed()));
        QVERIFY(PdfPageHasInk(file, 1));
    }

    // 表を印刷 on the page's print menu: the report preview of one page,
    // printed to PDF with the shown month, and the page back on the expense side.
    void throughThePrintMenu()
    {
        QVERIFY(window->SelectPage(TPageNo::Yosan));
        auto *p = qobject_cast<TFrameYosan *>(window->frameOf(TPageNo::Yosan));
        QVERIFY(p);
        p->RefreshPage();
        p->SetSide(1);
        QTemporaryDir dir;
        const QString file = dir.filePath(u"budget.pdf"_s);
        const PreviewPrint shown = PrintThroughPreview(p->findChild<QAction *>(u"MenuPrintHyou"_s), file);
        QVERIFY(shown.printed);
        QCOMPARE(shown.pages, 1);
        QVERIFY(!TFormLrpPreView::Open());
        QCOMPARE(int(p->Side), 2);
        QVERIFY(p->FrBtnDeru->down());
        const QString text = PdfPageText(file, 1);
        QVERIFY2(text.contains(QRegularExpression(u"予算 と 実績 +%1年度 %2月分"_s.arg(p->Edit_ImaNen->text(),
                                                                                       p->Edit_ImaTuki->text()))),
                 qPrintable(text));
        QVERIFY(text.contains(u"食費"_s));
        QVERIFY(PdfPageHasInk(file, 1));
    }


};

QTEST_MAIN(TestReportBudget)
#include "tst_reportbudget.moc"
