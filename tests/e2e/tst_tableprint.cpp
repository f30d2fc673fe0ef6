#include <functional>
#include <memory>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QListView>
#include <QMenu>
#include <QTimer>
#include <QtTest>

#include "OpenWindows.h"
#include "DialogQueue.h"
#include "JournalLine.h"
#include "JournalPageDriver.h"
#include "PageContextFixture.h"
#include "journal/DeruLineActions.h"
#include "journal/DeruSelecterWiring.h"
#include "journal/DeruPeriodNavigator.h"
#include "PdfReader.h"
#include "WorkbookReader.h"
#include "annual/FrameNenSyusi.h"
#include "chooser/FrameSelecter.h"
#include "annual/NenSyusiPrints.h"
#include "budget/FrameYosan.h"
#include "chart/FrameChart.h"
#include "controls/ChartView.h"
#include "controls/CurrencyGrid.h"
#include "controls/FloatSpinEdit.h"
#include "controls/GridSnapshot.h"
#include "engine/MasterCodes.h"
#include "controls/FrameBtn.h"
#include "journal/DeruPrintMenu.h"
#include "journal/DeruPanelLayout.h"
#include "passbook/FrameKouzaSyukei.h"
#include "passbook/KouzaSyukeiPrints.h"
#include "printing/ExcelExport.h"
#include "printing/PageSetDlg.h"
#include "printing/PrintForm.h"
#include "printing/PrintPreViewChart.h"
#include "printing/PrintPreViewHyou.h"
#include "printing/ReportPreView.h"

using namespace Qt::StringLiterals;

namespace {

// Runs fn on the next modal window of type T once it is up; gives up (closing
// whatever is modal) after a few seconds so a missing window fails the test
// instead of hanging it.
// A click on a radio button's mark, where it takes the click.
void clickRadio(QAbstractButton *button)
{
    QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(8, button->height() / 2));
}

template <class T>
void whenModal(std::function<void(T *)> fn, bool *seen = nullptr)
{
    auto *timer = new QTimer;
    auto ticks = std::make_shared<int>(0);
    QObject::connect(timer, &QTimer::timeout, [timer, fn, ticks, seen] {
        QWidget *modal = QApplication::activeModalWidget();
        if (auto *w = qobject_cast<T *>(modal)) {
            timer->stop();
            timer->deleteLater();
            if (seen)
                *seen = true;
            fn(w);
        } else if (++*ticks > 500) {
            timer->stop();
            timer->deleteLater();
            if (modal)
                modal->close();
        }
    });
    timer->start(10);
}

const double kPtPerMm = 72.0 / 25.4;

} // namespace

// Printing what the pages show, as a user does it: the preview from the page's
// 印刷 menu, the print dialog with the PDF target, and the file read back with
// poppler's tools.
class TestTablePrint : public QObject, public JournalPageDriver
{
    Q_OBJECT

    QDate first;

    // 食費 (107) paid in cash twice this month: 1,000 on the 1st and 234 on the
    // 20th, so the category's total 1,234 is a text no day cell shows.
    void addExpenses()
    {
        first = QDate(QDate::currentDate().year(), QDate::currentDate().month(), 1);
        Database db;
        db.open(folder + u"/PomuZenitData.db"_s);
        const QList<std::pair<int, QDate>> lines{{1000, first}, {234, first.addDays(19)}};
        int no = 500;
        for (const auto &[amount, day] : lines)
            InsertJournalLine(db, {.dataNo = ++no, .lineNo = 0, .date = day.toString(Qt::ISODate), .amount = amount,
                                   .debit = 107, .credit = 100});
        db.exec(u"UPDATE AutoInc SET MAXNO = %1 WHERE NAME = 'master.db'"_s.arg(no));
    }

    TFrameDeru *startOnExpenses()
    {
        TFrameDeru *page = start();
        if (!page)
            return nullptr;
        const int row = page->table()->rowOfCode(107);
        if (!QTest::qWaitFor([&] { return page->attached() && page->Hyou->displayText(1, row) == u"1,234"_s; }, 5000))
            return nullptr;
        return page;
    }

    // Prints a preview that is shown to file, straight through its print run.
    static bool printShown(TFormPrintPreView *preview, const QString &file)
    {
        preview->show();
        NkPrinter().SelectPrinter(TNkPrinter::PdfTargetName());
        NkPrinter().SetPdfFile(file);
        preview->StartPage = 1;
        preview->EndPage = qMax(1, preview->PageCount);
        return preview->PrintPages() && QFile::exists(file);
    }

    // The overview's cash register, chosen in the assets table.
    static void openCashRegister(TFrameKouzaSyukei *page)
    {
        page->SetView(0);
        QTRY_VERIFY(page->PnlGaiyo->HyouSisan->rowCount() > 2);
        int cashRow = -1;
        for (int r = 2; r < page->PnlGaiyo->HyouSisan->rowCount(); ++r)
            if (page->PnlGaiyo->HyouSisan->cells(0, r).trimmed() == u"現金"_s)
                cashRow = r;
        QVERIFY(cashRow > 0);
        page->SelectOverviewCell(page->PnlGaiyo->HyouSisan, 1, cashRow);
        QTRY_VERIFY(page->Register->IsOpen());
    }

    // Shows the page as a user comes to print from it (a journal page on its
    // month table, 通帳 on the cash register), runs its print menu's entry and
    // prints every page of the preview that opens to file. The page, or
    // nullptr when something of that did not happen.
    QWidget *printFromPage(TPageNo pageNo, const QString &entry, const QString &file)
    {
        if (!window->SelectPage(pageNo))
            return nullptr;
        QWidget *frame = window->frameOf(pageNo);
        if (!frame || !frame->isVisible())
            return nullptr;
        if (auto *journal = qobject_cast<TFrameDeru *>(frame)) {
            if (!QTest::qWaitFor([journal] { return journal->attached(); }))
                return nullptr;
            if (journal->PnLeftStack->currentWidget() != journal->Hyou)
                showTable(journal);
        }
        if (auto *passbook = qobject_cast<TFrameKouzaSyukei *>(frame))
            openCashRegister(passbook);
        bool printed = false;
        whenModal<TFormPrintPreView>([&](TFormPrintPreView *preview) {
            printed = printShown(preview, file);
            preview->reject();
        });
        QAction *action = frame->findChild<QAction *>(entry);
        if (!action)
            return nullptr;
        action->trigger();
        return printed ? frame : nullptr;
    }

    // Words of a page that are exactly text.
    static int count(const PdfReader::Page &page, const QString &text)
    {
        int n = 0;
        for (const PdfReader::Word &w : page.words)
            n += w.text == text ? 1 : 0;
        return n;
    }

private slots:
    void init()
    {
        makeBook();
        addExpenses();
    }
    void cleanup() { dropWorld(); }

    // 表を印刷 and 表を印刷(2分割) from the expense page's menu: the preview comes
    // up, 印刷実行 with the PDF target writes the file, and the file holds the
    // title, the print date, every category caption and the category's total.
    void monthTable_data()
    {
        QTest::addColumn<QString>("entry");
        QTest::addColumn<int>("pages");
        QTest::newRow("two bands") << u"MenuPrintHyou"_s << 1;
        QTest::newRow("two pages") << u"MenuPrintHyouPart"_s << 2;
    }
    void monthTable()
    {
        QFETCH(QString, entry);
        QFETCH(int, pages);
        TFrameDeru *page = startOnExpenses();
        QVERIFY(page);
        QTemporaryDir dir;
        const QString file = dir.filePath(u"月間集計表.pdf"_s);
        // No desktop program for PDF files here: the user is told where the
        // file went instead.
        const QByteArray path = qgetenv("PATH");
        qputenv("PATH", QFile::encodeName(dir.path()));
        auto restorePath = qScopeGuard([&] { qputenv("PATH", path); });
        SetOpenExportedWorkbook(true);
        DialogQueue dialogs;
        dialogs.saveFile(file).answer(mrOk, u"「%1」に保存しました。"_s.arg(file));
        bool previewSeen = false, dialogSeen = false;
        whenModal<TFormPrintPreViewHyou>(
            [&](TFormPrintPreViewHyou *preview) {
                QCOMPARE(preview, OpenWindowOf<TFormPrintPreViewHyou>());
                whenModal<TNkPrintDialog>(
                    [](TNkPrintDialog *dialog) {
                        dialog->printerBox()->setCurrentText(TNkPrinter::PdfTargetName());
                        dialog->accept();
                    },
                    &dialogSeen);
                preview->PrintGoClick();
            },
            &previewSeen);
        QAction *action = page->findChild<QAction *>(entry);
        QVERIFY(action);
        action->trigger();
        restorePath.dismiss();
        qputenv("PATH", path);
        QVERIFY(previewSeen);
        QVERIFY(dialogSeen);
        QVERIFY(!OpenWindowOf<TFormPrintPreViewHyou>());
        QVERIFY2(dialogs.done(), qPrintable(dialogs.failures().join(u'\n')));
        QVERIFY(!NkPrinter().IsPrinting());

        const QList<PdfReader::Page> read = PdfReader::pages(file);
        QCOMPARE(read.size(), pages);
        QVERIFY(read[0].width > read[0].height);   // landscape
        const QString all = PdfReader::text(file);
        QVERIFY2(all.contains(u"%1年"_s.arg(page->navigator()->PeriodEnd.year())) && all.contains(u"月間集計表"_s), qPrintable(all));
        QVERIFY(all.contains(QDate::currentDate().toString(u"yyyy/MM/dd"_s)));
        QVERIFY(all.contains(u"印刷"_s));
        // Every category row's caption on every page; every amount as many
        // times as the table shows it, so column 1 (the totals) is not repeated
        // by the lower band or the second page.
        TCurrencyGrid *hyou = page->Hyou;
        const auto inGrid = [hyou](const QString &text) {
            int n = 0;
            for (int r = 0; r < hyou->rowCount(); ++r)
                for (int c = 0; c < hyou->colCount(); ++c)
                    n += hyou->displayText(c, r) == text ? 1 : 0;
            return n;
        };
        const auto inPdf = [&read](const QString &text) {
            int n = 0;
            for (const PdfReader::Page &p : read)
                n += count(p, text);
            return n;
        };
        int totals = 0;
        for (int r = hyou->fixedRows(); r < hyou->rowCount(); ++r) {
            const QStringList caption = hyou->displayText(0, r).split(QRegularExpression(u"\\s+"_s, QRegularExpression::UseUnicodePropertiesOption), Qt::SkipEmptyParts);
            for (const PdfReader::Page &p : read)
                for (const QString &part : caption)
                    QVERIFY2(p.find(part), qPrintable(part));
            const QString total = hyou->displayText(1, r);
            if (total.isEmpty())
                continue;
            ++totals;
            QCOMPARE(inPdf(total), inGrid(total));
            if (pages == 2)
                QCOMPARE(count(read[1], total), 0);
        }
        QVERIFY(totals >= 1);
        // The day amounts: the 1st in the first half, the 20th in the second.
        QCOMPARE(inPdf(u"1,000"_s), inGrid(u"1,000"_s));
        QCOMPARE(inPdf(u"234"_s), inGrid(u"234"_s));
        if (pages == 2) {
            QCOMPARE(count(read[0], u"234"_s), 0);
            QCOMPARE(count(read[1], u"1,000"_s), 0);
        }
    }

    // A book of many categories and accounts (160 expense categories more
    // than the template's, 75 accounts more): each table print carries its
    // rows on over sheets instead of squeezing them onto one, the bands
    // across the sheet as ever. Every row's name is on paper, no name is
    // printed below 6 pt, and every sheet has the print's title and the
    // table's column titles above its rows.
    void manyRowsGoOnOverSheets_data()
    {
        QTest::addColumn<int>("page");
        QTest::addColumn<QString>("entry");
        QTest::addColumn<QString>("title");
        QTest::newRow("支出 表を印刷") << int(TPageNo::Deru) << u"MenuPrintHyou"_s << u"支出の月間集計表"_s;
        QTest::newRow("支出 表を印刷(2分割)") << int(TPageNo::Deru) << u"MenuPrintHyouPart"_s << u"支出の月間集計表"_s;
        QTest::newRow("振替 表を印刷") << int(TPageNo::Kouza) << u"MenuPrintHyou"_s << u"口座の月間集計表"_s;
        QTest::newRow("振替 表を印刷(2分割)") << int(TPageNo::Kouza) << u"MenuPrintHyouPart"_s << u"口座の月間集計表"_s;
        QTest::newRow("集計 表を印刷") << int(TPageNo::Syukei) << u"MenuPrintHyou"_s << u"年間集計表"_s;
        QTest::newRow("予算 表を印刷") << int(TPageNo::Yosan) << u"MenuPrintHyou"_s << u"予算"_s;
        QTest::newRow("通帳 表を印刷") << int(TPageNo::Tutyo) << u"MenuPrintHyou"_s << u"わが家のバランスシート"_s;
    }
    void manyRowsGoOnOverSheets()
    {
        QFETCH(int, page);
        QFETCH(QString, entry);
        QFETCH(QString, title);
        QStringList expenses, accounts;
        {
            Database db;
            db.open(folder + u"/PomuZenitData.db"_s);
            const int first = db.scalar(u"SELECT MAX(CODE) FROM Himoku"_s).toInt() + 1;
            int code = first;
            for (int i = 1; i <= 160; ++i, ++code) {
                expenses << u"費目%1"_s.arg(i, 3, 10, QChar(u'0'));
                BookFixture::addHimoku(db, {.code = code, .pos = 300 + i, .name = expenses.last(), .bunrui = 2});
            }
            for (int i = 1; i <= 75; ++i, ++code) {
                accounts << u"口座%1"_s.arg(i, 2, 10, QChar(u'0'));
                BookFixture::addHimoku(db, {.code = code, .pos = 500 + i, .name = accounts.last(), .bunrui = 5});
            }
            db.exec(u"UPDATE AutoInc SET MAXNO = %1 WHERE NAME = 'himoku.db'"_s.arg(code - 1));
        }
        QVERIFY(start());
        DialogQueue dialogs;
        if (page == int(TPageNo::Syukei))
            dialogs.answer(mrOk, u"収支金額 と 資産合計 は一致しません"_s);
        QTemporaryDir dir;
        const QString file = dir.filePath(u"table.pdf"_s);
        QWidget *frame = printFromPage(TPageNo(page), entry, file);
        QVERIFY(frame);

        const QList<PdfReader::Page> read = PdfReader::pages(file);
        QVERIFY2(read.size() > 1, qPrintable(QString::number(read.size())));
        if (entry == u"MenuPrintHyouPart")
            QCOMPARE(read.size() % 2, 0);
        const QStringList wanted = page == int(TPageNo::Deru) || page == int(TPageNo::Yosan) ? expenses
                                   : page == int(TPageNo::Syukei)                            ? expenses + accounts
                                                                                             : accounts;
        // A word's box is as tall as the face's line at the type's size.
        QFont face(PrintMinchoFamily());
        face.setPixelSize(1000);
        const QFontMetricsF metrics(face);
        const double line = (metrics.ascent() + metrics.descent()) / 1000;
        for (const QString &name : wanted) {
            const PdfReader::Word *found = nullptr;
            for (const PdfReader::Page &p : read)
                if (!found)
                    found = p.find(name);
            QVERIFY2(found, qPrintable(name));
            QVERIFY2(found->box.height() / line >= 5.95, qPrintable(u"%1: %2 pt"_s.arg(name).arg(found->box.height() / line)));
        }
        // Each sheet under the title and the print date, and over its rows
        // the column titles as the tables on screen have them.
        QStringList headings;
        const auto titlesOf = [&headings](TCurrencyGrid *table, int from) {
            static const QRegularExpression blanks(u"\\s+"_s, QRegularExpression::UseUnicodePropertiesOption);
            for (int c = from; c < table->colCount(); ++c)
                headings << table->displayText(c, 0).split(blanks, Qt::SkipEmptyParts).value(0);
        };
        int enough = 5;
        if (auto *annual = qobject_cast<TFrameNenSyusi *>(frame)) {
            titlesOf(annual->SyusiHyou, 2);
        } else if (auto *journal = qobject_cast<TFrameDeru *>(frame)) {
            titlesOf(journal->Hyou, 2);
        } else if (auto *budget = qobject_cast<TFrameYosan *>(frame)) {
            titlesOf(budget->YosanHyou, 1);
            titlesOf(budget->JissekiHyou, 0);
            enough = 3;
        } else {
            auto *passbook = qobject_cast<TFrameKouzaSyukei *>(frame);
            // The side that goes on; the other has ended.
            headings << passbook->PnlGaiyo->HyouSisan->displayText(0, 0) + u"の部"_s;
            enough = 1;
        }
        const QString today = QDate::currentDate().toString(u"yyyy/MM/dd"_s);
        for (int i = 0; i < read.size(); ++i) {
            const PdfReader::Page &sheet = read[i];
            const QString where = u"sheet %1: "_s.arg(i + 1) + sheet.text();
            QVERIFY2(sheet.find(title) && sheet.find(today) && sheet.find(u"印刷"_s), qPrintable(where));
            int titled = 0;
            for (const QString &heading : std::as_const(headings))
                titled += count(sheet, heading) > 0 ? 1 : 0;
            QVERIFY2(titled >= enough, qPrintable(headings.join(u' ') + u" / "_s + where));
        }
        QVERIFY(dialogs.done());
    }

    // Every print says of itself in one form: the print date as
    // "yyyy/MM/dd 印刷" and the program's title as the PDF's title; each
    // journal page's table print is titled with its own page's table.
    void everyPrintInOneForm_data()
    {
        QTest::addColumn<int>("page");
        QTest::addColumn<QString>("entry");
        QTest::addColumn<QString>("title");   // on paper, when the print has one of its own
        QTest::newRow("収入 表を印刷") << int(TPageNo::Iri) << u"MenuPrintHyou"_s << u"収入の月間集計表"_s;
        QTest::newRow("振替 表を印刷") << int(TPageNo::Kouza) << u"MenuPrintHyou"_s << u"口座の月間集計表"_s;
        QTest::newRow("通帳 明細を印刷") << int(TPageNo::Tutyo) << u"MenuPrintMeisai"_s << QString();
        QTest::newRow("通帳 グラフを印刷") << int(TPageNo::Tutyo) << u"MenuPrintChart"_s << QString();
        QTest::newRow("予算 表を印刷") << int(TPageNo::Yosan) << u"MenuPrintHyou"_s << QString();
        QTest::newRow("日記 印刷") << int(TPageNo::Nikki) << u"ActionPrint"_s << QString();
    }
    void everyPrintInOneForm()
    {
        QFETCH(int, page);
        QFETCH(QString, entry);
        QFETCH(QString, title);
        QVERIFY(start());
        QTemporaryDir dir;
        const QString file = dir.filePath(u"print.pdf"_s);
        QVERIFY(printFromPage(TPageNo(page), entry, file));
        QCOMPARE(PdfTitle(file), u"ぽむぬろ君v3 Zenit"_s);
        const QString text = PdfReader::text(file);
        QVERIFY2(text.contains(QDate::currentDate().toString(u"yyyy/MM/dd"_s) + u" 印刷"_s), qPrintable(text));
        QVERIFY2(!text.contains(u"Print"_s), qPrintable(text));
        if (!title.isEmpty())
            QVERIFY2(text.contains(u"%1月 %2"_s.arg(QDate::currentDate().month()).arg(title)), qPrintable(text));
    }

    // ページ設定 moves the table: a left margin 30 mm wider moves the captions
    // 30 mm right; たて turns the sheet, and the stored margins turn with it.
    void pageSetupMovesTheTable()
    {
        TFrameDeru *page = startOnExpenses();
        QVERIFY(page);
        QTemporaryDir dir;
        const auto captionX = [](const QString &file) {
            const QList<PdfReader::Page> read = PdfReader::pages(file);
            const PdfReader::Word *w = read.isEmpty() ? nullptr : read[0].find(u"食費"_s);
            return w ? w->box.left() : -1.0;
        };
        std::unique_ptr<TFormPrintPreViewHyou> preview(NewDeruHyouPreview(page, false));
        QVERIFY(printShown(preview.get(), dir.filePath(u"a.pdf"_s)));
        const double before = captionX(dir.filePath(u"a.pdf"_s));
        QVERIFY(before > 0);

        whenModal<TPageSetDlg>([](TPageSetDlg *dlg) {
            dlg->LeftMrg->SetValue(dlg->LeftMrg->GetValue() + 30);
            QTest::mouseClick(dlg->OKBtn, Qt::LeftButton);
        });
        preview->PageSeteiClick();
        QVERIFY(printShown(preview.get(), dir.filePath(u"b.pdf"_s)));
        QVERIFY(qAbs(captionX(dir.filePath(u"b.pdf"_s)) - before - 30 * kPtPerMm) < 1.5);

        // Portrait: the sheet turns and the old top margin (20 mm) becomes the left.
        double turnedLeft = 0;
        whenModal<TPageSetDlg>([&turnedLeft](TPageSetDlg *dlg) {
            clickRadio(dlg->RdBtnTate);
            turnedLeft = dlg->LeftMrg->GetValue();
            QTest::mouseClick(dlg->OKBtn, Qt::LeftButton);
        });
        preview->PageSeteiClick();
        QCOMPARE(turnedLeft, 20.0);
        QVERIFY(printShown(preview.get(), dir.filePath(u"c.pdf"_s)));
        const QList<PdfReader::Page> read = PdfReader::pages(dir.filePath(u"c.pdf"_s));
        QCOMPARE(read.size(), 1);
        QVERIFY(read[0].width < read[0].height);
        QVERIFY(qAbs(captionX(dir.filePath(u"c.pdf"_s)) - 20 * kPtPerMm) < 5);
        QVERIFY(read[0].find(u"1,234"_s));
        // The turned settings are what the next preview of this page starts from.
        QCOMPARE(book().reg->ReadOrWriteBool(u"PreViewHyouFrameDeru"_s, u"Portrait"_s, false), true);
        QCOMPARE(book().reg->ReadOrWriteFloat(u"PreViewHyouFrameDeru"_s, u"PrintLeftMrg"_s, 0), 20.0);
    }

    // The 通帳 page's balance chart prints as a picture filling the body of the
    // page and nothing outside it but the footer.
    void chartPrintsInsideTheBody()
    {
        QVERIFY(start());
        QVERIFY(window->SelectPage(TPageNo::Tutyo));
        auto *page = qobject_cast<TFrameKouzaSyukei *>(window->frameOf(TPageNo::Tutyo));
        QVERIFY(page);
        QTRY_VERIFY(page->PnlMeisai->NenkanChart && page->PnlMeisai->NenkanChart->isVisible());
        openCashRegister(page);
        QTemporaryDir dir;
        const QString file = dir.filePath(u"chart.pdf"_s);
        {
            TFormPrintPreViewChart preview(book().reg, page);
            preview.Chart = page->PnlMeisai->NenkanChart;
            QVERIFY(printShown(&preview, file));
        }
        // Defaults of the chart section: margins 10/30/10/10 mm, footer 8 mm.
        QCOMPARE(book().reg->ReadOrWriteFloat(u"PreViewHyouFrameChart"_s, u"PrintTopMrg"_s, 0), 30.0);
        const int dpi = 36;
        const QImage img = PdfReader::render(file, 1, dpi);
        QVERIFY(!img.isNull());
        QVERIFY(img.width() > img.height());
        const double px = dpi / 25.4;
        const QRect body(int(10 * px) + 1, int(30 * px) + 1, img.width() - int(20 * px) - 2,
                         img.height() - int(48 * px) - 2);
        int inside = 0, outside = 0;
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x) {
                if (qGray(img.pixel(x, y)) > 245)
                    continue;
                if (body.contains(x, y))
                    ++inside;
                else if (!body.adjusted(-2, -2, 2, 2).contains(x, y) && y < body.bottom())
                    ++outside;   // the footer's date sits below the body
            }
        QVERIFY2(inside > body.width() * body.height() / 50, qPrintable(QString::number(inside)));
        QCOMPARE(outside, 0);
        // The print date as every print writes it, as the text layer holds it.
        const QString printed = PdfReader::text(file);
        QVERIFY2(printed.contains(QDate::currentDate().toString(u"yyyy/MM/dd"_s) + u" 印刷"_s), qPrintable(printed));
        const QString footer = printed.simplified();
        // The chart's own texts are text on paper: its title, the first day
        // under the bottom axis and the date line's note.
        const TChartFigures &drawn = page->PnlMeisai->NenkanChart->Figures();
        QVERIFY(!drawn.title.isEmpty());
        QVERIFY(drawn.marker.shown);
        for (const QString &text : {drawn.title, drawn.xAxis.LabelOf(drawn.xAxis.min), drawn.marker.text})
            QVERIFY2(footer.contains(text.simplified()), qPrintable(text + u" in "_s + footer));

        // グラフを印刷 on the page's menu opens the same preview on that chart.
        bool seen = false;
        whenModal<TFormPrintPreViewChart>(
            [page](TFormPrintPreViewChart *preview) {
                QCOMPARE(preview->Chart.data(), static_cast<QWidget *>(page->PnlMeisai->NenkanChart));
                preview->close();
            },
            &seen);
        page->findChild<QAction *>(u"MenuPrintChart"_s)->trigger();
        QVERIFY(seen);
        QVERIFY(!OpenWindowOf<TFormPrintPreViewChart>());
    }

    // グラフ: 印刷 opens the chart preview on the page's own chart, which
    // prints as a picture.
    void chartPage()
    {
        QVERIFY(start());
        QVERIFY(window->SelectPage(TPageNo::Chart));
        auto *page = qobject_cast<TFrameChart *>(window->frameOf(TPageNo::Chart));
        QVERIFY(page);
        QVERIFY(page->FrBtnPrint->isVisibleTo(page));
        bool seen = false;
        QString caption;
        whenModal<TFormPrintPreViewChart>(
            [page, &caption](TFormPrintPreViewChart *preview) {
                QCOMPARE(preview->Chart.data(), static_cast<QWidget *>(page->NenkanChart));
                caption = preview->windowTitle();
                preview->close();
            },
            &seen);
        QTest::mouseClick(page->FrBtnPrint, Qt::LeftButton);
        // Named by what it prints, as the other previews are.
        QCOMPARE(caption, u"グラフ  1/1"_s);
        QVERIFY(seen);
        QVERIFY(!OpenWindowOf<TFormPrintPreViewChart>());

        QTemporaryDir dir;
        const QString file = dir.filePath(u"chart.pdf"_s);
        {
            TFormPrintPreViewChart preview(book().reg, page);
            preview.Chart = page->NenkanChart;
            QVERIFY(printShown(&preview, file));
        }
        const QImage img = PdfReader::render(file, 1, 36);
        QVERIFY(!img.isNull());
        int drawn = 0;
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x)
                drawn += qGray(img.pixel(x, y)) < 200;
        QVERIFY2(drawn > 200, qPrintable(QString::number(drawn)));
        // Searchable as on the screen: the title's words, the months under
        // the bars, the legend's categories and the value axis's figures,
        // each as the characters drawn.
        const TChartFigures &figures = page->NenkanChart->Figures();
        QStringList wanted = figures.title.split(QChar(0x3000), Qt::SkipEmptyParts);
        wanted << figures.categories.first() << figures.categories.last() << page->NenkanChart->LegendEntries();
        for (double tick : figures.valueAxis.Ticks())
            wanted << figures.valueAxis.LabelOf(tick);
        QVERIFY(wanted.contains(u"食費"_s));
        QVERIFY(wanted.contains(u"12月"_s));
        const QString text = PdfReader::text(file);
        for (const QString &word : std::as_const(wanted))
            QVERIFY2(text.contains(word.trimmed()), qPrintable(word + u" in "_s + text));
        QVERIFY2(text.contains(QDate::currentDate().toString(u"yyyy/MM/dd"_s) + u" 印刷"_s), qPrintable(text));
    }

    // 通帳, detail view: the detail table under the period's title with rows
    // three times the computed height; 表を印刷(2分割) only in that view.
    void passbookDetail()
    {
        QVERIFY(start());
        QVERIFY(window->SelectPage(TPageNo::Tutyo));
        auto *page = qobject_cast<TFrameKouzaSyukei *>(window->frameOf(TPageNo::Tutyo));
        QVERIFY(page);
        page->SetView(2);
        QTRY_VERIFY(page->ClrTabCntHyou->HyouSyousai->colCount() > 1);
        QTemporaryDir dir;
        const QString file = dir.filePath(u"syousai.pdf"_s);
        std::unique_ptr<TFormPrintPreViewHyou> preview(
            NewKouzaSyukeiHyouPreview(page, book(), GridSnapshotOf(*page->ClrTabCntHyou->HyouSyousai),
                                      page->ClrTabCntHyou->PeriodHeader(), page->CmBoxGetudo->currentText(), false));
        QVERIFY(printShown(preview.get(), file));
        const int rowHeight = preview->RowHeight, fontHeight = preview->FontHeight;
        QVERIFY(rowHeight >= 3 * fontHeight);
        const QString all = PdfReader::text(file);
        QVERIFY2(all.contains(page->ClrTabCntHyou->CmbYear->currentText() + page->ClrTabCntHyou->LbNendo->text()), qPrintable(all));
        QVERIFY(all.contains(u"現金"_s));
        QVERIFY(all.contains(u"1,234"_s));
        // The menu offers the table prints here and not in the overview.
        QMenu *menu = page->PnlMeisai->FrBtnPrint->findChild<QMenu *>();
        QTest::mouseClick(page->PnlMeisai->FrBtnPrint, Qt::LeftButton);
        QVERIFY(page->findChild<QAction *>(u"MenuPrintHyou2Part"_s)->isVisible());
        menu->close();
        page->SetView(0);
        QTest::mouseClick(page->PnlMeisai->FrBtnPrint, Qt::LeftButton);
        QVERIFY(!page->findChild<QAction *>(u"MenuPrintHyou2Part"_s)->isVisible());
        menu->close();
    }

    // 通帳, 口座詳細 of a book of 75 accounts more than the template's: the
    // accounts go on over further sheets instead of being squeezed onto one,
    // each sheet under the print's title with the row titles beside its
    // accounts, every account on paper and no word of the table below 6 pt.
    void manyAccountsGoOnOverSheets_data()
    {
        QTest::addColumn<QString>("entry");
        QTest::newRow("表を印刷") << u"MenuPrintHyou"_s;
        QTest::newRow("表を印刷(2分割)") << u"MenuPrintHyou2Part"_s;
    }
    void manyAccountsGoOnOverSheets()
    {
        QFETCH(QString, entry);
        QStringList accounts;
        {
            Database db;
            db.open(folder + u"/PomuZenitData.db"_s);
            int code = db.scalar(u"SELECT MAX(CODE) FROM Himoku"_s).toInt() + 1;
            for (int i = 1; i <= 75; ++i, ++code) {
                accounts << u"口座%1"_s.arg(i, 2, 10, QChar(u'0'));
                BookFixture::addHimoku(db, {.code = code, .pos = 500 + i, .name = accounts.last(), .bunrui = 5});
            }
            db.exec(u"UPDATE AutoInc SET MAXNO = %1 WHERE NAME = 'himoku.db'"_s.arg(code - 1));
        }
        QVERIFY(start());
        QVERIFY(window->SelectPage(TPageNo::Tutyo));
        auto *page = qobject_cast<TFrameKouzaSyukei *>(window->frameOf(TPageNo::Tutyo));
        QVERIFY(page);
        QTest::mouseClick(page->FrBtnSyousai, Qt::LeftButton);
        TCurrencyGrid *table = page->ClrTabCntHyou->HyouSyousai;
        QTRY_VERIFY(table->colCount() > 75);
        QTemporaryDir dir;
        const QString file = dir.filePath(u"syousai.pdf"_s);
        bool printed = false;
        whenModal<TFormPrintPreView>([&](TFormPrintPreView *preview) {
            printed = printShown(preview, file);
            preview->reject();
        });
        QAction *action = page->findChild<QAction *>(entry);
        QVERIFY(action);
        action->trigger();
        QVERIFY(printed);

        const QList<PdfReader::Page> read = PdfReader::pages(file);
        QVERIFY2(read.size() > 2, qPrintable(QString::number(read.size())));
        QFont face(PrintMinchoFamily());
        face.setPixelSize(1000);
        const QFontMetricsF metrics(face);
        const double line = (metrics.ascent() + metrics.descent()) / 1000;
        // Every text of the table that is on paper is printed at 6 pt or more.
        QSet<QString> texts;
        for (int r = 0; r < table->rowCount(); ++r)
            for (int c = 0; c < table->colCount(); ++c)
                texts << table->displayText(c, r).trimmed();
        texts.remove(QString());
        int measured = 0;
        for (const PdfReader::Page &sheet : read) {
            for (const PdfReader::Word &w : sheet.words) {
                if (!texts.contains(w.text))
                    continue;
                ++measured;
                QVERIFY2(w.box.height() / line >= 5.95, qPrintable(u"%1: %2 pt"_s.arg(w.text).arg(w.box.height() / line)));
            }
        }
        QVERIFY(measured > 75);
        for (const QString &name : std::as_const(accounts)) {
            int on = 0;
            for (const PdfReader::Page &sheet : read)
                on += count(sheet, name);
            QVERIFY2(on == 1, qPrintable(u"%1 on %2 sheets"_s.arg(name).arg(on)));
        }
        // Each sheet names the print and its period, and has the row titles.
        // (A spaced-out title, 締 め 日, is words of their own on paper.)
        static const QRegularExpression blanks(u"\\s+"_s, QRegularExpression::UseUnicodePropertiesOption);
        QStringList titles;
        for (int r = table->fixedRows(); r < table->rowCount(); ++r)
            titles << table->displayText(0, r).split(blanks, Qt::SkipEmptyParts);
        QVERIFY(!titles.isEmpty());
        const QStringList heading = (page->ClrTabCntHyou->PeriodHeader() + u" 口座詳細"_s).split(u' ');
        for (int i = 0; i < read.size(); ++i) {
            const PdfReader::Page &sheet = read[i];
            const QString where = u"sheet %1: "_s.arg(i + 1) + sheet.text();
            for (const QString &word : heading)
                QVERIFY2(count(sheet, word) >= 1, qPrintable(word + u" / "_s + where));
            for (const QString &title : std::as_const(titles))
                QVERIFY2(count(sheet, title) >= 1, qPrintable(title + u" / "_s + where));
        }
    }

    // 支出, table mode: 明細を印刷 prints the lines of the chosen cell as a grid
    // report under the category's name, the expense subtitle and the day.
    void expenseLines()
    {
        TFrameDeru *page = startOnExpenses();
        QVERIFY(page);
        clickCell(page, page->table()->columnOfDate(first), page->table()->rowOfCode(107));
        QTRY_VERIFY(page->MyDbGridMeisai->model() && page->MyDbGridMeisai->model()->rowCount() >= 1);
        QTemporaryDir dir;
        const QString file = dir.filePath(u"lines.pdf"_s);
        bool seen = false, printed = false, gridLocked = false;
        QString caption;
        whenModal<TFormLrpPreView>(
            [&](TFormLrpPreView *preview) {
                caption = preview->windowTitle();
                gridLocked = !page->MyDbGridMeisai->isEnabled();
                printed = printShown(preview, file);
                preview->reject();
            },
            &seen);
        page->findChild<QAction *>(u"MenuPrintMeisei"_s)->trigger();
        QVERIFY(seen);
        QVERIFY(printed);
        QVERIFY(gridLocked);
        QVERIFY(page->MyDbGridMeisai->isEnabled());
        QVERIFY2(caption.startsWith(u"家計簿の明細"_s), qPrintable(caption));
        const QString text = PdfPageText(file, 1);
        QVERIFY2(text.contains(page->navigator()->CmbHimoku->currentText()), qPrintable(text));
        QVERIFY(text.contains(u"支出"_s));
        QVERIFY(text.contains(page->curDate().toString(u"yyyy年M月d日"_s)));
        QVERIFY(text.contains(u"1,000"_s));
        QVERIFY(PdfPageHasInk(file, 1));
    }

    // The journal grid's new-entry row is no line, whether made with Down and
    // left untouched or left by Enter after a typed line and then 登録 or a
    // click on a column's button (it holds the new line's defaults, 現金 and
    // 内税): 明細を印刷 and 明細をエクセルへ give the real lines only (their
    // credit 現金 once each).
    void newEntryRowIsNoLine_data()
    {
        QTest::addColumn<QString>("after");
        QTest::newRow("made with Down") << QString();
        QTest::newRow("a typed line and 登録") << u"登録"_s;
        QTest::newRow("a typed line and 店名") << u"店名"_s;
    }
    void newEntryRowIsNoLine()
    {
        QFETCH(QString, after);
        TFrameDeru *page = startOnExpenses();
        QVERIFY(page);
        SetOpenExportedWorkbook(false);
        clickCell(page, page->table()->columnOfDate(first), page->table()->rowOfCode(107));
        TMeisaiGrid *grid = page->MyDbGridMeisai;
        QTRY_VERIFY(grid->model() && grid->model()->rowCount() == 1);
        QTRY_VERIFY(!page->cellLoadPending());
        newLine(page);
        QCOMPARE(grid->model()->rowCount(), 2);
        TMeisaiClientDataSet *lines = MeisaiClt(dm->bookData());
        QStringList amounts{u"1,000"_s};
        if (!after.isEmpty()) {
            typeInto(page, u"HinmeiName"_s, u"パン"_s, Qt::Key_Tab);
            typeInto(page, u"KINGAKU"_s, u"500"_s, Qt::Key_Return);
            QTRY_COMPARE(grid->model()->rowCount(), 3);
            amounts << u"500"_s;
            QWidget *button = nullptr;
            if (after == u"店名") {
                QVERIFY(AddShopListItem(dm->bookData(), 107, -1, u"八百屋"_s));
                button = page->ToolBar1->widgetForAction(page->selecterWiring()->columnButton(TSelectorKind::Shop));
            } else {
                if (!page->lineActions()->DataSetPost1->isVisible())
                    QTest::mouseClick(page->panelLayout()->SpBtnControl, Qt::LeftButton);
                button = page->lineActions()->TlBarDBNav->widgetForAction(page->lineActions()->DataSetPost1);
            }
            QVERIFY(button && button->isVisible());
            QTest::mouseClick(button, Qt::LeftButton);
        }

        QTemporaryDir dir;
        const QString pdf = dir.filePath(u"lines.pdf"_s);
        bool printed = false;
        whenModal<TFormLrpPreView>([&](TFormLrpPreView *preview) {
            printed = printShown(preview, pdf);
            preview->reject();
        });
        page->findChild<QAction *>(u"MenuPrintMeisei"_s)->trigger();
        QVERIFY(printed);
        const QList<PdfReader::Page> read = PdfReader::pages(pdf);
        QCOMPARE(read.size(), 1);
        QCOMPARE(count(read[0], u"現金"_s), int(amounts.size()));
        QCOMPARE(count(read[0], u"内税"_s), 0);
        for (const QString &amount : std::as_const(amounts))
            QCOMPARE(count(read[0], amount), 1);

        const QString book = dir.filePath(u"lines.xlsx"_s);
        DialogQueue dialogs;
        dialogs.saveFile(book);
        page->findChild<QAction *>(u"MenuPrintMeiseiExcel"_s)->trigger();
        QVERIFY2(dialogs.done(), qPrintable(dialogs.failures().join(u'\n')));
        if (after != u"登録") {
            // The new row is still there for the user to type into.
            QVERIFY(lines->state() == DataSetState::Insert);
            QCOMPARE(grid->model()->rowCount(), int(amounts.size()) + 1);
        }
        if (after == u"店名") {
            // And the shop chosen next goes into it, not into the line above.
            TFrameSelecter *sel = page->FrSelecter;
            QVERIFY(sel->LocateName(u"八百屋"_s));
            QListView *tiles = sel->DBCtlGridSelecter;
            QTest::mouseClick(sel->RGKakiKata->button(1), Qt::LeftButton);
            QCOMPARE(int(sel->WriteMode), 1);
            QTest::mouseClick(tiles->viewport(), Qt::LeftButton, {}, tiles->visualRect(tiles->currentIndex()).center());
            QTRY_COMPARE(lineText(2, "ShopName"), u"八百屋"_s);
            QCOMPARE(lineText(1, "ShopName"), QString());
            QCOMPARE(lineText(1, "KINGAKU"), u"500"_s);
        }
        QString skip;
        const QList<QStringList> rows = ReadWorkbooks({book}, &skip).value(u"lines"_s);
        if (!skip.isEmpty())
            QSKIP(qPrintable(skip));
        QCOMPARE(rows.size(), 1 + amounts.size());   // the titles and the real lines
        for (int i = 0; i < amounts.size(); ++i)
            QVERIFY2(rows.value(1 + i).contains(amounts[i]), qPrintable(rows.value(1 + i).join(u'|')));
    }

    // 通帳, overview: 表を印刷 opens the balance-sheet report, which prints
    // every row of both tables and the assets' total to one PDF page.
    void passbookBalanceSheet()
    {
        QVERIFY(start());
        QVERIFY(window->SelectPage(TPageNo::Tutyo));
        auto *page = qobject_cast<TFrameKouzaSyukei *>(window->frameOf(TPageNo::Tutyo));
        QVERIFY(page);
        page->SetView(0);
        QTRY_VERIFY(page->PnlGaiyo->HyouSisan->rowCount() > 2);
        QTemporaryDir dir;
        const QString file = dir.filePath(u"balance.pdf"_s);
        bool seen = false, printed = false;
        int pages = 0;
        whenModal<TFormLrpPreView>(
            [&](TFormLrpPreView *preview) {
                pages = preview->PageCount;
                printed = printShown(preview, file);
                preview->reject();
            },
            &seen);
        page->findChild<QAction *>(u"MenuPrintHyou"_s)->trigger();
        QVERIFY(seen);
        QVERIFY(printed);
        QCOMPARE(pages, 1);
        QVERIFY(!TFormLrpPreView::Open());
        QCOMPARE(PdfPageCount(file), 1);
        const QString text = PdfPageText(file, 1);
        QVERIFY2(text.contains(u"わが家のバランスシート"_s), qPrintable(text));
        for (int r = 1; r < page->PnlGaiyo->HyouSisan->rowCount(); ++r)
            QVERIFY2(text.contains(page->PnlGaiyo->HyouSisan->displayText(0, r).trimmed()), qPrintable(page->PnlGaiyo->HyouSisan->displayText(0, r)));
        QVERIFY(text.contains(page->PnlGaiyo->HyouSisan->displayText(1, 1).trimmed()));
        QVERIFY(PdfPageHasInk(file, 1));
    }

    // 通帳: 明細を印刷 prints the cash register as a grid report under the
    // account's title, with the month's lines and the running balance.
    void passbookRegister()
    {
        QVERIFY(start());
        QVERIFY(window->SelectPage(TPageNo::Tutyo));
        auto *page = qobject_cast<TFrameKouzaSyukei *>(window->frameOf(TPageNo::Tutyo));
        QVERIFY(page);
        openCashRegister(page);
        QTRY_VERIFY(page->Register->IsOpen() && page->Register->Rows().size() >= 2);
        QTemporaryDir dir;
        const QString file = dir.filePath(u"register.pdf"_s);
        bool seen = false, printed = false, gridLocked = false;
        whenModal<TFormLrpPreView>(
            [&](TFormLrpPreView *preview) {
                gridLocked = !page->PnlMeisai->DBGridMeisai->isEnabled();
                printed = printShown(preview, file);
                preview->reject();
            },
            &seen);
        page->findChild<QAction *>(u"MenuPrintMeisai"_s)->trigger();
        QVERIFY(seen);
        QVERIFY(printed);
        QVERIFY(gridLocked);
        QVERIFY(page->PnlMeisai->DBGridMeisai->isEnabled());
        const QString text = PdfPageText(file, 1);
        QVERIFY2(text.contains(page->PnlMeisai->LbKouzaName->text()), qPrintable(text));
        QVERIFY(text.contains(u"通帳"_s));
        QVERIFY(text.contains(u"1,000"_s));
        QVERIFY(text.contains(u"234"_s));
        QVERIFY(text.contains(u"%1年 %2月分"_s.arg(page->RegisterNendo).arg(page->RegisterGetudo)));
        QVERIFY(PdfPageHasInk(file, 1));
    }

    // 集計: the four tables on one page under the year's title, the food row's
    // year total among them.
    void annualTables()
    {
        QVERIFY(start());
        DialogQueue dialogs;
        dialogs.answer(mrOk, u"収支金額 と 資産合計 は一致しません"_s);
        QVERIFY(window->SelectPage(TPageNo::Syukei));
        auto *page = qobject_cast<TFrameNenSyusi *>(window->frameOf(TPageNo::Syukei));
        QVERIFY(page);
        QTRY_VERIFY(dialogs.done());
        QTemporaryDir dir;
        const QString file = dir.filePath(u"nen.pdf"_s);
        std::unique_ptr<TFormPrintPreViewHyou> preview(NewNenSyusiHyouPreview(page, book(), page->printTables(), false));
        QVERIFY(printShown(preview.get(), file));
        const QString all = PdfReader::text(file);
        QVERIFY2(all.contains(page->CmbBoxYear->currentText() + u"年 年間集計表"_s), qPrintable(all));
        QVERIFY(all.contains(u"期間発生額"_s));
        QVERIFY(all.contains(u"1,234"_s));
        QVERIFY(all.contains(u"食費"_s));
    }

    // A figure too wide for its cell is drawn smaller, whole and clear of
    // the cell's lines: none of its strokes lies under a line (an 8 under
    // the line reads as 3, a minus vanishes). Measured on the rendered page:
    // white between each line and the figure's first ink, on every row of it.
    void figuresStayClearOfTheLines()
    {
        {
            Database db;
            db.open(folder + u"/PomuZenitData.db"_s);
            InsertJournalLine(db, {.dataNo = 600, .lineNo = 0, .date = first.addDays(2).toString(Qt::ISODate),
                                   .amount = 1234567890, .debit = 107, .credit = 100});
            db.exec(u"UPDATE AutoInc SET MAXNO = 600 WHERE NAME = 'master.db'"_s);
        }
        TFrameDeru *page = start();
        QVERIFY(page);
        QTRY_VERIFY(page->attached() && page->Hyou->displayText(1, page->table()->rowOfCode(107)) == u"1,234,569,124"_s);
        QTemporaryDir dir;
        const QString file = dir.filePath(u"month.pdf"_s);
        std::unique_ptr<TFormPrintPreViewHyou> preview(NewDeruHyouPreview(page, false));
        QVERIFY(printShown(preview.get(), file));
        const int dpi = 300;
        const QImage img = PdfReader::render(file, 1, dpi).convertToFormat(QImage::Format_RGB32);
        QVERIFY(!img.isNull());
        const double px = dpi / 72.0;
        const auto isLine = [](QRgb c) { return qBlue(c) > qRed(c) + 40; };
        const auto isInk = [](QRgb c) { return qGray(c) < 140 && qBlue(c) <= qRed(c) + 40; };
        int figures = 0;
        for (const PdfReader::Word &w : PdfReader::pages(file).value(0).words) {
            if (w.text != u"1,234,567,890"_s && w.text != u"1,234,569,124"_s)
                continue;
            ++figures;
            int narrowest = INT_MAX;
            for (int y = int(w.box.top() * px); y < int(w.box.bottom() * px); ++y) {
                // The cell's left line: the nearest line pixel left of the word.
                int line = int(w.box.left() * px) + 2;
                while (line > 0 && !isLine(img.pixel(line, y)))
                    --line;
                int ink = line;
                while (ink < img.width() && isLine(img.pixel(ink, y)))
                    ++ink;
                const int clear = ink;
                while (ink < int(w.box.right() * px) && !isInk(img.pixel(ink, y)))
                    ++ink;
                if (ink < int(w.box.right() * px))
                    narrowest = qMin(narrowest, ink - clear);
            }
            QVERIFY2(narrowest >= 2, qPrintable(u"%1: %2 px"_s.arg(w.text).arg(narrowest)));
        }
        QVERIFY(figures >= 3);
    }
};

QTEST_MAIN(TestTablePrint)
#include "tst_tableprint.moc"
