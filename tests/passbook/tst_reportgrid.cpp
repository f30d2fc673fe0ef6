/*
 * Tests the printed reports of the passbook pages. Before each test, init builds a book from the
 * household template and fills it with a fixed set of cash purchases, and cleanup closes it
 * afterwards, so no test sees another's book. Each test feeds a report one of three sources: the
 * page's register grid, a snapshot of its overview tables, or a grid built in memory. The report
 * is then printed to a PDF in a temporary directory, and the test checks the page count, the text
 * read back from each page and whether a page has ink or red pixels. Two tests instead ask the
 * report to compute its page count or a ratio and never print.
 */
#include <QtTest>

#include <QPdfWriter>
#include <QStandardItemModel>
#include <QTableView>
#include <QTemporaryDir>

#include "BookFixture.h"
#include "JournalLine.h"
#include "PdfReader.h"
#include "PageContextFixture.h"
#include "controls/CurrencyGrid.h"
#include "controls/FrameBtn.h"
#include "controls/MyDBGrid.h"
#include "dialogs/EngineDialogs.h"
#include "platform/db/ClientDataSet.h"
#include "platform/db/DataSource.h"
#include <QRadioButton>
#include <QDateEdit>
#include "engine/HimokuCache.h"
#include "engine/Utils.h"
#include "engine/Vocabulary.h"
#include "passbook/FrameKouzaSyukei.h"
#include "passbook/KouzaRegister.h"
#include "platform/db/Database.h"
#include "printing/ReportBalanceSheet.h"
#include "printing/ReportGrid.h"

using namespace Qt::StringLiterals;

namespace {
// Account codes for the journal lines. Every purchase added in init debits Food and credits Cash.
enum Code { Cash = 100, Food = 107 };
}

// The automatic grid report of the passbook page's register, on a book from the
// shipped template, printed to PDF and read back with poppler.
class TestReportGrid : public QObject, public BookFixture::BookPlace
{
    Q_OBJECT

    int nextDataNo = 1000;
    // The open book's main database. It exists only after OpenBook has run in init.
    Database &db() { return dm->bookData().MainDatabase; }

    // Each call takes a fresh data number, so the first line gets 1001, and always uses line
    // number 0. Every line is therefore an entry of its own, with kari as the debit code and kasi
    // as the credit code.
    void addLine(const QDate &date, qint64 amount, int kari, int kasi)
    {
        InsertJournalLine(db(), {.dataNo = ++nextDataNo, .lineNo = 0, .date = date, .amount = double(amount),
                                 .debit = kari, .credit = kasi});
    }

private slots:
    void init()
    {
        openPlaceWithDialogs();
        const QString folder = makeBook(u"家計簿"_s);
        QVERIFY(!folder.isEmpty());
        QString f = folder;
        QVERIFY(dm->OpenBook(u"家計簿"_s, f));
        // With an opening cash balance of 5000 and purchases of 100, the 50 purchases of the first
        // five days use up the cash exactly. Every later line leaves a negative balance, which the
        // carry and red-ink checks rely on.
        db().exec(u"UPDATE Himoku SET SYOKIZAN = 5000 WHERE CODE = 100"_s);
        // Ten purchases a day from 1 to 15 February: the cash runs out on the 5th.
        db().exec(u"BEGIN"_s);
        // The 15 days times 10 purchases give the 150 lines that the register test expects to find
        // at least. BEGIN and COMMIT around the loop make them a single transaction.
        for (int day = 1; day <= 15; ++day)
            for (int i = 0; i < 10; ++i)
                addLine(QDate(2026, 2, day), 100, Food, Cash);
        db().exec(u"COMMIT"_s);
        // The caches are loaded only after the lines and the opening balance are committed, so
        // they are built from the finished data.
        BookFixture::loadCaches(book(), db());
        LoadHolidayList(*book().caches, db());
        book().values->IncludeReservedFlag = false;
        book().values->CurLockDate = QDate();
        book().values->CurSimeTuki = 12;
        book().values->CurShiftNendo = 0;
    }
    // Closing the place here lets the next init open a new one and build a new book.
    void cleanup() { closePlace(); }

    // The cash register over three pages: the carry row empty on page 1 and
    // bringing the balance after page 1's last line to page 2, red when
    // negative; each date once per run and again at the top of a page; the
    // page numbers and the title in the footer; no blank page.
    void passbookRegisterOverPages()
    {
        TFrameKouzaSyukei page(StandalonePageContext(dm->Book()));
        page.resize(1200, 700);
        page.PnlGaiyo->DTPGaiyoSimeBi->setDate(QDate(2026, 2, 15));
        page.CmBoxGetudo->setCurrentIndex(0);
        // The page's data is set to calendar months in addition to the combo box.
        page.Data.GetudoMode = false;
        page.show();
        // InitPage runs only after the date, month mode and show(), so it builds the tables from
        // those settings.
        page.InitPage();
        int cashRow = -1;
        // The search starts at row 2, past the table's two heading rows. Account rows are indented
        // by two spaces, so the cash account's row reads "  現金".
        for (int r = 2; r < page.PnlGaiyo->HyouSisan->rowCount(); ++r)
            if (page.PnlGaiyo->HyouSisan->cells(0, r) == u"  現金"_s)
                cashRow = r;
        QVERIFY(cashRow > 0);
        // Selecting the amount cell of the cash row opens its register. QTRY_VERIFY polls until
        // both the open register and the code are seen, or until it times out.
        page.SelectOverviewCell(page.PnlGaiyo->HyouSisan, 1, cashRow);
        QTRY_VERIFY(page.Register->IsOpen() && page.RegisterCode == Cash);
        const QList<TRegisterRow> rows = page.Register->Rows();
        QVERIFY(rows.size() >= 150);

        TFrameAutoLightRep report(*dm->Book().caches);
        // The balance is read from the register's balance column, and the carry label is printed
        // in its item-name column.
        report.BalanceField = registerSection(TRegisterCol::ZanGaku);
        report.CarryLabelField = registerSection(TRegisterCol::Hinmei);
        // The font is set before the grid is handed to the report. With the existing formula, 1123
        // - 150 = 973, 973 div 15 = 64, and 64 - 2 gives the 62 rows per page checked next.
        QFont font = page.PnlMeisai->DBGridMeisai->font();
        font.setPixelSize(12);
        page.PnlMeisai->DBGridMeisai->setFont(font);
        report.SetDBGrid(page.PnlMeisai->DBGridMeisai);
        QCOMPARE(report.RowsPerPage(), 62);   // (1123 - 40 - 40 - 16 - 54) div 15 - 2
        report.ItTitle->SetText(u"現金 の明細"_s);
        report.ItNenGetudo->SetText(u"2026年2月"_s);

        QTemporaryDir dir;
        const QString file = dir.filePath(u"register.pdf"_s);
        QString why;
        QVERIFY2(report.PrintToPdf(file, &why), qPrintable(why));
        // Rounding-up division, so a partly filled last page counts and no empty page is added.
        // For 150 rows, (150 + 61) / 62 = 3.
        const int pages = (int(rows.size()) + 61) / 62;
        QCOMPARE(report.PageCount, pages);
        QCOMPARE(PdfPageCount(file), pages);

        const QString one = PdfPageText(file, 1);
        const QString two = PdfPageText(file, 2);
        QVERIFY2(one.contains(u"現金 の明細"_s), qPrintable(one));
        // The carry line appears only from page 2 on, because page 1 has no balance to bring
        // forward.
        QVERIFY(!one.contains(u"前ページより繰越"_s));
        // The footer reads "- page/pages -". The optional spaces allow for the text extraction
        // keeping or dropping them.
        QVERIFY(one.contains(QRegularExpression(u"- ?1/%1 ?-"_s.arg(pages))));
        QVERIFY(two.contains(QRegularExpression(u"- ?2/%1 ?-"_s.arg(pages))));
        QVERIFY(two.contains(QRegularExpression(u"2026年2月 +現金 の明細"_s)));
        QVERIFY2(one.contains(QDate::currentDate().toString(u"yyyy/MM/dd"_s) + u" 印刷"_s), qPrintable(one));

        // The carried balance is the one after the last line of page 1, and it
        // stands on the carry line.
        const QString carried = KingakuToStr(rows.at(61).Balance);
        QVERIFY(rows.at(61).Balance < Currency());
        QString carryLine;
        for (const QString &line : two.split(u'\n'))
            if (line.contains(u"前ページより繰越"_s))
                carryLine = line;
        QVERIFY2(carryLine.contains(carried), qPrintable(carryLine + u" / "_s + carried));
        // Red pixels on page 2 come from its negative amounts, the carried balance among them.
        QVERIFY(PdfPageRedPixels(file, 2) > 0);

        // Dates: printed where they change, and again at the top of page 2.
        auto dateText = [&](int row) {
            return page.Register->data(page.Register->index(row, registerSection(TRegisterCol::Date))).toString();
        };
        int firstOfDay3 = -1;
        for (int r = 0; r < rows.size() && firstOfDay3 < 0; ++r)
            if (rows.at(r).RecDate == QDate(2026, 2, 3))
                firstOfDay3 = r;
        // The 3rd's ten lines all lie before row 62, so page 1 shows that date once, at the first
        // of the ten.
        QVERIFY(firstOfDay3 > 0 && firstOfDay3 + 10 < 62);   // ten lines of the 3rd, all on page 1
        QCOMPARE(one.count(dateText(firstOfDay3)), 1);
        // Row 62 is the first row of page 2. Its date is printed there even when row 61 has the
        // same date, and in that case only once, at the top of the page.
        const QString top2 = dateText(62);
        QVERIFY(two.contains(top2));
        if (dateText(61) == top2)
            QCOMPARE(two.count(top2), 1);
        // Every page up to the counted total has ink, so none of them is blank.
        for (int p = 1; p <= pages; ++p)
            QVERIFY2(PdfPageHasInk(file, p), qPrintable(QString::number(p)));
    }

    // The balance sheet of the account totals page: both tables with every row
    // and their totals, then the household's capital and its ratio.
    void balanceSheetOfTheOverview()
    {
        TFrameKouzaSyukei page(StandalonePageContext(dm->Book()));
        page.resize(1200, 700);
        page.PnlGaiyo->DTPGaiyoSimeBi->setDate(QDate(2026, 2, 15));
        page.CmBoxGetudo->setCurrentIndex(0);
        page.Data.GetudoMode = false;
        page.show();
        page.InitPage();
        // View 0 is the view that the page count test below treats as the asset view.
        QCOMPARE(page.View, 0);
        TBalanceSheetSource source;
        // The report gets a copy of the two tables' cells together with the page's date controls
        // and caption, not the live widgets.
        source.HyouSisan = GridSnapshotOf(*page.PnlGaiyo->HyouSisan);
        source.HyouFusai = GridSnapshotOf(*page.PnlGaiyo->HyouFusai);
        source.View = page.View;
        source.SyukeiBi = page.PnlGaiyo->RBtnGaiyoSyukeiBi->isChecked();
        source.GaiyoSimeBi = page.PnlGaiyo->DTPGaiyoSimeBi->date();
        source.AllGakuCaption = page.PnlGaiyo->FrBtnAllGaku->text();
        TFrameLrpSisanGaiyo report;
        report.SetSource(source);
        QTemporaryDir dir;
        const QString file = dir.filePath(u"balance.pdf"_s);
        QString why;
        QVERIFY2(report.PrintToPdf(file, &why), qPrintable(why));
        QCOMPARE(PdfPageCount(file), 1);
        const QString text = PdfPageText(file, 1);
        QVERIFY2(text.contains(u"わが家のバランスシート"_s), qPrintable(text));
        for (const QString &head : {u"資産の部"_s, u"負債の部"_s, u"資本の部"_s, u"わが家の資本"_s, u"(自己資本比率)"_s})
            QVERIFY2(text.contains(head), qPrintable(head));
        // Row 0 is each table's heading, so the check starts at row 1. The names are trimmed
        // because account rows are indented by spaces.
        for (TCurrencyGrid *table : {page.PnlGaiyo->HyouSisan, page.PnlGaiyo->HyouFusai})
            for (int r = 1; r < table->rowCount(); ++r)
                QVERIFY2(text.contains(table->displayText(0, r).trimmed()), qPrintable(table->displayText(0, r)));
        // Row 1, column 1 of each table holds its total. Capital is assets minus liabilities, and
        // the ratio is computed by the report itself.
        const Currency assets = page.PnlGaiyo->HyouSisan->getValue(1, 1);
        const Currency liabilities = page.PnlGaiyo->HyouFusai->getValue(1, 1);
        QVERIFY(text.contains(KingakuToStr(assets)));
        QVERIFY(text.contains(KingakuToStr(assets - liabilities)));
        QVERIFY(text.contains(TFrameLrpSisanGaiyo::RatioText(assets, liabilities)));
        QVERIFY(PdfPageHasInk(file, 1));
    }

    // Thirty rows a side a page, the head of each side on every page: the
    // pages are those of the longer side, the capital's five rows counted on
    // the right of the asset view.
    void balanceSheetPages_data()
    {
        QTest::addColumn<int>("assets");
        QTest::addColumn<int>("liabilities");
        QTest::addColumn<int>("view");
        QTest::addColumn<int>("pages");
        // Thirty fit on one side: 25 liabilities plus the capital's five rows make 30, so one
        // page.
        QTest::newRow("both fit") << 30 << 25 << 0 << 1;
        // 26 plus 5 makes 31, one more than a page holds, so the capital carries over to a second
        // page.
        QTest::newRow("the capital goes on") << 30 << 26 << 0 << 2;
        QTest::newRow("assets longer") << 40 << 20 << 1 << 2;
        // The longer side has 80 rows, and 80 over 30 a page rounds up to 3 pages.
        QTest::newRow("seventy-five accounts") << 80 << 20 << 0 << 3;
    }
    void balanceSheetPages()
    {
        QFETCH(int, assets);
        QFETCH(int, liabilities);
        QFETCH(int, view);
        QFETCH(int, pages);
        // Builds an empty table with a given number of rows: two columns, two fixed rows, one
        // stack flag per row and rows times 2 blank cells. The page count needs only these sizes.
        const auto table = [](int rows) {
            TGridSnapshot t;
            t.cols = 2;
            t.rows = rows;
            t.fixedRows = 2;
            t.colWidths = {100, 100};
            t.rowStack.assign(size_t(rows), false);
            t.cells.resize(size_t(rows) * 2);
            return t;
        };
        TBalanceSheetSource source;
        source.HyouSisan = table(assets);
        source.HyouFusai = table(liabilities);
        source.View = view;
        TFrameLrpSisanGaiyo report;
        report.SetSource(source);
        QCOMPARE(report.ComputePageCount(), pages);
    }

    void capitalRatio()
    {
        // The ratio is printed with one decimal and a percent sign.
        QCOMPARE(TFrameLrpSisanGaiyo::RatioText(Currency::fromInt(300000), Currency::fromInt(100000)), u"50.0%"_s);
        // Liabilities of -5000 against assets of 5000 give no figure, only "---".
        QCOMPARE(TFrameLrpSisanGaiyo::RatioText(Currency::fromInt(5000), Currency::fromInt(-5000)), u"---"_s);
        // Liabilities equal to assets leave no capital, so 0.0%.
        QCOMPARE(TFrameLrpSisanGaiyo::RatioText(Currency::fromInt(700), Currency::fromInt(700)), u"0.0%"_s);
    }

    // A data grid: its visible columns with a field, in the order shown; the
    // date column's Sunday and the negative amount print red, the positive
    // amount and the weekday black.
    void dataGridColumnsAndColours()
    {
        ClientDataSet ds;
        // An in-memory dataset with two records. The second has a negative amount on 8 March, so
        // both red cases fall on one record.
        ds.setFieldDefs({{u"HIDUKE"_s, FieldType::Date}, {u"NAME"_s, FieldType::String, 40},
                         {u"KINGAKU"_s, FieldType::Currency}, {u"DATANO"_s, FieldType::Integer}});
        ds.createDataSet();
        const struct { QDate d; const char *name; int amount; } rows[] = {
            {QDate(2026, 3, 2), "にんじん", 198}, {QDate(2026, 3, 8), "払い戻し", -72000}};
        for (const auto &r : rows) {
            ds.append();
            ds["HIDUKE"].setAsDate(r.d);
            ds["NAME"].setAsString(QString::fromUtf8(r.name));
            ds["KINGAKU"].setAsCurrency(Currency::fromInt(r.amount));
            ds["DATANO"].setAsInteger(1);
            ds.post();
        }
        DataSource source(&ds);
        TMyDBGrid grid;
        grid.setDataSource(&source);
        // "NOSUCH" names no field, and column 3 (DATANO) is hidden next. Only the three visible
        // columns with a field become headings.
        grid.setColumns({{u"HIDUKE"_s, u"日付"_s}, {u"NOSUCH"_s, u"無い"_s}, {u"NAME"_s, u"品名"_s},
                         {u"DATANO"_s, u"番号"_s}, {u"KINGAKU"_s, u"金額"_s}});
        TMyDBGridColumn hidden = grid.column(3);
        hidden.visible = false;
        grid.setColumn(3, hidden);
        QFont font = grid.font();
        font.setPixelSize(12);
        grid.setFont(font);
        TFrameAutoLightRep report(*dm->Book().caches);
        report.SetDBGrid(&grid);
        QStringList heads;
        for (TLRItem *h : report.HeadItems)
            heads << h->Text();
        QCOMPARE(heads, (QStringList{u"日付"_s, u"品名"_s, u"金額"_s}));
        // One row more than the register report's 62, since no carry label field is set here.
        QCOMPARE(report.RowsPerPage(), 63);   // no carry row
        QCOMPARE(report.Kinds, (QList<TFrameAutoLightRep::ColumnKind>{TFrameAutoLightRep::ckDate,
                                                                     TFrameAutoLightRep::ckText,
                                                                     TFrameAutoLightRep::ckAmount}));
        // Colours as the cells print, record by record.
        report.DataSet().row = 1;
        // GetText is called for its side effect: each call sets the item's FontColor for the
        // current record.
        QCOMPARE(report.DataItems[0]->GetText().isEmpty(), false);
        QCOMPARE(report.DataItems[0]->FontColor, QColor(0xFF, 0, 0));   // 8 March 2026, a Sunday
        report.DataItems[2]->GetText();
        QCOMPARE(report.DataItems[2]->FontColor, QColor(0xFF, 0, 0));
        report.DataSet().row = 0;
        // The remembered date text is cleared, as at the start of a run, so row 0's date is
        // handled as a new date. 2 March 2026 is a Monday, hence black.
        report.LastDateText.clear();
        report.DataItems[0]->GetText();
        QCOMPARE(report.DataItems[0]->FontColor, QColor(Qt::black));
        report.DataItems[2]->GetText();
        QCOMPARE(report.DataItems[2]->FontColor, QColor(Qt::black));

        QTemporaryDir dir;
        const QString file = dir.filePath(u"lines.pdf"_s);
        QString why;
        QVERIFY2(report.PrintToPdf(file, &why), qPrintable(why));
        const QString text = PdfPageText(file, 1);
        // The negative amount is printed with a thousands separator.
        QVERIFY2(text.contains(u"にんじん"_s) && text.contains(u"-72,000"_s), qPrintable(text));
        QVERIFY(!text.contains(u"無い"_s));
        QVERIFY(!text.contains(u"前ページより繰越"_s));   // no carry row asked for
        // This footer shows only the page number, with no page total after a slash.
        QVERIFY(text.contains(QRegularExpression(u"- ?1 ?-"_s)));
    }

    // A grid with no records prints nothing and says so.
    void emptyGridRefused()
    {
        // A plain table view with an empty model, not a data grid. The report must refuse it with
        // its message rather than print.
        QTableView view;
        QStandardItemModel model(0, 2);
        view.setModel(&model);
        TFrameAutoLightRep report(*dm->Book().caches);
        report.SetDBGrid(&view);
        QTemporaryDir dir;
        QPdfWriter pdf(dir.filePath(u"empty.pdf"_s));
        QString why;
        QVERIFY(!report.Print(pdf, &why));
        QCOMPARE(why, u"印刷するものがありません。"_s);
    }
};

// QTEST_MAIN creates a QApplication, which the page widgets and grids in these tests need.
QTEST_MAIN(TestReportGrid)
#include "tst_reportgrid.moc"
