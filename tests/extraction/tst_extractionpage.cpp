#include <QtTest>

#include <QApplication>
#include <QTemporaryDir>
#include <QTimer>

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QPlainTextEdit>
#include <QStackedWidget>

#include "BookFixture.h"
#include "DialogQueue.h"
#include "JournalLine.h"
#include "JournalPageDriver.h"
#include "PageContextFixture.h"
#include "PdfReader.h"
#include "PreviewPrint.h"
#include "WorkbookReader.h"
#include "controls/FrameBtn.h"
#include "controls/MyDBGrid.h"
#include "controls/MyDateTimePicker.h"
#include "controls/MySpeedButton.h"
#include "engine/MyMemIniFile.h"
#include "extraction/FrameTyuSyutu.h"
#include "journal/FrameDeru.h"
#include "platform/db/Query.h"
#include "printing/ExcelExport.h"
#include "printing/ReportPreView.h"

using namespace Qt::StringLiterals;

namespace {

constexpr int Salary = 101, Food = 107, Daily = 108, Cash = 100; // of the template
constexpr int Shop = 301, Other = 302, Odd = 303;
constexpr int Milk = 301, Bread = 302;

QList<int> listed(Query *q)
{
    QList<int> out;
    if (!q->isActive())
        return out;
    for (q->first(); !q->eof(); q->next())
        out << q->fieldByName(u"DATANO"_s)->asInteger();
    std::sort(out.begin(), out.end());
    return out;
}

} // namespace

// The extraction page as a user meets it: the program started on a book from
// the template, the page picked by its tab, conditions chosen, 抽出開始 clicked.
class TestExtractionPage : public QObject, public JournalPageDriver
{
    Q_OBJECT

    Database &db() { return dm->bookData().MainDatabase; }

    void addMaster(const QString &table, int code, const QString &name)
    {
        Statement st(db(), u"INSERT INTO %1 (CODE, NAME) VALUES (?, ?)"_s.arg(table));
        st.bind(1, code);
        st.bind(2, name);
        st.exec();
    }

    void addLine(int dataNo, const QDate &date, int kari, int kasi, double amount, double quantity, int item, int shop,
                 int origin)
    {
        InsertJournalLine(db(), {.dataNo = dataNo, .lineNo = 0, .date = date, .amount = amount, .quantity = quantity,
                                 .shop = shop, .item = item, .person = 101, .debitSide = 1, .debit = kari,
                                 .credit = kasi, .origin = frameKindOf(origin)});
    }

    int m_year = QDate::currentDate().year();

    TFrameTyuSyutu *openPage()
    {
        if (!window->SelectPage(TPageNo::Tyusyutu))
            return nullptr;
        return qobject_cast<TFrameTyuSyutu *>(window->frameOf(TPageNo::Tyusyutu));
    }

private slots:
    void init()
    {
        makeBook();
        QVERIFY(start());
        addMaster(u"ShopMast"_s, Shop, u"丸正"_s);
        addMaster(u"ShopMast"_s, Other, u"丸の内店"_s);
        addMaster(u"ShopMast"_s, Odd, u"O'Neil; DROP TABLE Master"_s);
        addMaster(u"HinmeiMast"_s, Milk, u"牛乳"_s);
        addMaster(u"HinmeiMast"_s, Bread, u"パン"_s);
        // This year: three lines at 丸正, one at 丸の内店, one at the odd shop,
        // a salary; last year one more at 丸正.
        addLine(900001, QDate(m_year, 2, 3), Food, Cash, 300, 2, Milk, Shop, 2);
        addLine(900002, QDate(m_year, 5, 6), Food, Cash, 200, 1, Milk, Shop, 2);
        addLine(900003, QDate(m_year, 7, 8), Daily, Cash, 500, 0, Bread, Shop, 2);
        addLine(900004, QDate(m_year, 7, 9), Food, Cash, 900, 3, Bread, Other, 2);
        addLine(900005, QDate(m_year, 8, 1), Food, Cash, 70, 1, Milk, Odd, 2);
        addLine(900006, QDate(m_year, 4, 25), Cash, Salary, 1000, 0, 0, 0, 1);
        addLine(900007, QDate(m_year - 1, 12, 31), Food, Cash, 400, 1, Milk, Shop, 2);
    }
    void cleanup() { dropWorld(); }

    // 支出を印刷: the listed lines as a grid report titled 支出 under 抽出,
    // with the period of the pickers (only the start ticked: "start ～").
    void printsTheListedLines()
    {
        TFrameTyuSyutu *p = openPage();
        QVERIFY(p);
        p->CmbDeruShop->setEditText(u"丸正"_s);
        QTest::mouseClick(p->FrBtnExecute, Qt::LeftButton);
        QCOMPARE(p->DBGridDeru->model()->rowCount(), 3);
        p->DTPStart->setChecked(true);
        p->DTPStart->setDate(QDate(2025, 4, 1));
        p->DTPEnd->setChecked(false);
        QTemporaryDir dir;
        const QString file = dir.filePath(u"extract.pdf"_s);
        const PreviewPrint shown = PrintThroughPreview(p->findChild<QAction *>(u"MenuDeruPrint"_s), file);
        QVERIFY(shown.printed);
        QVERIFY(!TFormLrpPreView::Open());
        QVERIFY2(shown.caption.startsWith(u"抽出"_s), qPrintable(shown.caption));
        QVERIFY(p->DBGridDeru->isEnabled());
        const QString text = PdfPageText(file, 1);
        QVERIFY2(text.contains(u"支出"_s) && text.contains(u"抽出"_s), qPrintable(text));
        // The wave dash reads back from the PDF as either of its two codes.
        QVERIFY2(text.contains(QRegularExpression(u"2025年4月1日 [～〜]"_s)), qPrintable(text));
        QVERIFY(!text.contains(u"全期間"_s));
        QCOMPARE(text.count(u"丸正"_s), 3);
        QVERIFY(PdfPageHasInk(file, 1));
    }

    // In a window of 1059×600 the lists are narrow: the names give way, so
    // every amount shows whole inside its list without scrolling; a wider
    // window gives the names their room back; and the paper is laid out the
    // same from either window.
    void amountsStayWholeInASmallWindow()
    {
        addLine(900011, QDate(m_year, 9, 1), Food, Cash, 12345678, 0, Milk, Shop, 2);
        addLine(900012, QDate(m_year, 9, 2), Daily, Cash, -9876543, 0, Bread, Other, 2);
        window->resize(1059, 600);
        TFrameTyuSyutu *p = openPage();
        QVERIFY(p);
        QTest::mouseClick(p->FrBtnExecute, Qt::LeftButton);
        TMyDBGrid *grid = p->DBGridDeru;
        QCOMPARE(grid->model()->rowCount(), 7);
        int amount = -1, item = -1;
        for (int c = 0; c < grid->columns().size(); ++c) {
            if (grid->columns().at(c).fieldName == u"KINGAKU"_s)
                amount = c;
            if (grid->columns().at(c).fieldName == u"HINMEICODE"_s)
                item = c;
        }
        QVERIFY(amount > item && item > 0);
        const QFontMetrics fm(grid->font());
        QString widest;
        for (int r = 0; r < grid->model()->rowCount(); ++r) {
            const QString text = grid->model()->data(grid->model()->index(r, amount)).toString();
            if (fm.horizontalAdvance(text) > fm.horizontalAdvance(widest))
                widest = text;
        }
        QCOMPARE(widest, u"12,345,678"_s);
        // The cell draws its text 5 pixels narrower than the column.
        const auto whole = [&] {
            return fm.horizontalAdvance(widest) <= grid->columnWidth(amount) - 5
                   && grid->columnViewportPosition(amount) + grid->columnWidth(amount) <= grid->viewport()->width();
        };
        QTRY_VERIFY2(whole(), qPrintable(u"金額 %1 px at %2 in a list of %3 px"_s.arg(grid->columnWidth(amount))
                                              .arg(grid->columnViewportPosition(amount))
                                              .arg(grid->viewport()->width())));
        const int narrowItem = grid->columnWidth(item);

        QTemporaryDir dir;
        const QString small = dir.filePath(u"small.pdf"_s), wide = dir.filePath(u"wide.pdf"_s);
        QVERIFY(PrintThroughPreview(p->findChild<QAction *>(u"MenuDeruPrint"_s), small).printed);
        QVERIFY(whole());

        window->resize(1500, 950);
        QTRY_VERIFY(grid->columnWidth(item) > narrowItem);
        QVERIFY(whole());
        QVERIFY(PrintThroughPreview(p->findChild<QAction *>(u"MenuDeruPrint"_s), wide).printed);
        const auto amountHead = [](const QString &file) {
            // The word points into its page, which must outlive it.
            const PdfReader::Page page = PdfReader::pages(file).value(0);
            const PdfReader::Word *w = page.find(u"金額"_s);
            return w ? w->box.left() : -1.0;
        };
        QVERIFY(amountHead(wide) > 0);
        QCOMPARE(qRound(amountHead(small)), qRound(amountHead(wide)));
    }

    // The first showing builds the SQL and lists nothing until 抽出開始; then
    // a year of one shop's lines with their total and the balance.
    void listsAYearOfOneShop()
    {
        TFrameTyuSyutu *p = openPage();
        QVERIFY(p);
        QVERIFY(p->isVisible());
        QVERIFY(!p->Sql()->Results[TTyuSyutuSql::Deru].sql.isEmpty());
        QVERIFY(!p->ListQuery(TTyuSyutuSql::Deru)->isActive());
        QVERIFY(p->FrBtnPrint->isVisible());
        QVERIFY(!p->GBNext->isEnabled());
        QVERIFY(p->MemoDeruSQL->isReadOnly());
        // Lines by date at first: the date title carries the arrow.
        QCOMPARE(p->DBGridDeru->column(0).caption, u"日付   ↑"_s);
        QVERIFY(p->DBGridDeru->column(0).titleBold);

        p->CmbDeruShop->setEditText(u"丸正"_s);
        QTest::mouseClick(p->FrBtnExecute, Qt::LeftButton);
        QCOMPARE(listed(p->ListQuery(TTyuSyutuSql::Deru)), (QList<int>{900001, 900002, 900003}));
        QCOMPARE(p->DBGridDeru->model()->rowCount(), 3);
        QCOMPARE(p->Sql()->Results[TTyuSyutuSql::Deru].total, Currency::fromInt(1000));
        QVERIFY(p->BvlLbDeruGoukei->text().contains(u"1,000"_s));
        {
            // 支出をエクセルへ writes the listed lines, read back as the grid shows them.
            SetOpenExportedWorkbook(false);
            QTemporaryDir dir;
            const QString file = dir.filePath(u"抽出.xlsx"_s);
            DialogQueue dialogs;
            dialogs.saveFile(file);
            p->findChild<QAction *>(u"MenuDeruExcel"_s)->trigger();
            QVERIFY(dialogs.done());
            QString skip;
            const QList<QStringList> rows = ReadWorkbooks({file}, &skip).value(u"抽出"_s);
            if (skip.isEmpty()) {
                QCOMPARE(rows.size() - (rows.last() == QStringList{QString()} ? 1 : 0), 4);
                QString all;
                for (const QStringList &r : rows)
                    all += r.join(u'|') + u'\n';
                QCOMPARE(all.count(u"丸正"_s), 3);
            }
        }
        // Income: the salary; the balance is income minus expense, here 0.
        QCOMPARE(listed(p->ListQuery(TTyuSyutuSql::Iri)), (QList<int>{900006}));
        QVERIFY(p->BvlLbSyusi->text().endsWith(u" 0"_s));
        QVERIFY(p->GBNext->isEnabled());

        // Narrow to 牛乳: two lines; a negative balance is drawn red.
        p->RGNext->button(2)->click();
        p->CmbDeruShop->setEditText(u"すべて"_s);
        p->CmbDeruHinmei->setEditText(u"牛乳"_s);
        QTest::mouseClick(p->FrBtnExecute, Qt::LeftButton);
        QCOMPARE(listed(p->ListQuery(TTyuSyutuSql::Deru)), (QList<int>{900001, 900002}));
        QVERIFY(p->BvlLbSyusi->text().contains(u"500"_s));
        QVERIFY(!p->BvlLbSyusi->styleSheet().contains(u"red"_s));
        p->CmbIriHimoku->setEditText(u"賞与"_s);
        QTest::mouseClick(p->FrBtnExecute, Qt::LeftButton);
        QVERIFY(p->BvlLbSyusi->styleSheet().contains(u"red"_s));
    }

    // 予約 brings the scheduled lines into what is found; it is the book's
    // own setting, in its values and its store.
    void reserveSwitchFindsScheduledLines()
    {
        InsertJournalLine(db(), {.dataNo = 900008, .lineNo = 0, .date = QDate(m_year, 3, 3), .amount = 50,
                                 .shop = Shop, .item = Milk, .person = 101, .debitSide = 1, .debit = Food,
                                 .credit = Cash, .reserved = true});
        TFrameTyuSyutu *p = openPage();
        QVERIFY(p);
        p->CmbDeruShop->setEditText(u"丸正"_s);
        QTest::mouseClick(p->FrBtnExecute, Qt::LeftButton);
        QCOMPARE(listed(p->ListQuery(TTyuSyutuSql::Deru)), (QList<int>{900001, 900002, 900003}));
        QTest::mouseClick(p->SpBtnReserve, Qt::LeftButton);
        QVERIFY(p->SpBtnReserve->down());
        QVERIFY(book().values->IncludeReservedFlag);
        QVERIFY(BookIniOf(book())->readBool(u"State"_s, u"IncludeReseved"_s, false));
        QTest::mouseClick(p->FrBtnExecute, Qt::LeftButton);
        QCOMPARE(listed(p->ListQuery(TTyuSyutuSql::Deru)), (QList<int>{900001, 900002, 900003, 900008}));
    }

    // Names with quotes, semicolons and pattern characters find themselves
    // and change nothing in the book.
    void oddNamesFindThemselves_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("like");
        QTest::addColumn<QList<int>>("expected");
        QTest::newRow("exact") << u"O'Neil; DROP TABLE Master"_s << 0 << QList<int>{900005};
        QTest::newRow("contains quote") << u"'Neil;"_s << 2 << QList<int>{900005};
        QTest::newRow("starts with") << u"丸"_s << 1 << QList<int>{900001, 900002, 900003, 900004};
        QTest::newRow("percent") << u"%"_s << 1 << QList<int>{};
        QTest::newRow("underscore") << u"_"_s << 2 << QList<int>{};
    }
    void oddNamesFindThemselves()
    {
        QFETCH(QString, typed);
        QFETCH(int, like);
        QFETCH(QList<int>, expected);
        TFrameTyuSyutu *p = openPage();
        QVERIFY(p);
        p->RGLike->button(like)->click();
        p->CmbDeruShop->setEditText(typed);
        QTest::mouseClick(p->FrBtnExecute, Qt::LeftButton);
        QCOMPARE(listed(p->ListQuery(TTyuSyutuSql::Deru)), expected);
        QCOMPARE(db().scalar(u"SELECT COUNT(*) FROM Master"_s).toInt(), 8);
    }

    // Statistics per item, sorted by a title click, per unit too.
    void statisticsSortedByTitle()
    {
        TFrameTyuSyutu *p = openPage();
        QVERIFY(p);
        p->ChkBoxTakane->setChecked(true);
        QVERIFY(p->ChkBoxShop->isEnabled());
        QTest::mouseClick(p->FrBtnExecute, Qt::LeftButton);
        Query *q = p->StatsQuery(TTyuSyutuSql::Deru);
        QVERIFY(q->isActive());
        QCOMPARE(q->recordCount(), 2); // パン, 牛乳 by name
        QCOMPARE(p->DBGridDeru->model()->rowCount(), 2);
        int maxColumn = -1;
        for (int c = 0; c < p->DBGridDeru->columnCount(); ++c)
            if (p->DBGridDeru->column(c).fieldName == u"MAXVALUE")
                maxColumn = c;
        QVERIFY(maxColumn >= 0);
        p->SortByColumn(TTyuSyutuSql::Deru, maxColumn);
        p->SortByColumn(TTyuSyutuSql::Deru, maxColumn); // again: highest first
        QVERIFY(p->DBGridDeru->column(maxColumn).caption.endsWith(u"↓"_s));
        q->first();
        QCOMPARE(q->fieldByName(u"HINMEICODE"_s)->asInteger(), Bread);
        QCOMPARE(q->fieldByName(u"MAXVALUE"_s)->asFloat(), 900.0);
        // Per unit, sorted by item name (the join of the item master): パン
        // counts only its line with a quantity.
        p->ChkBoxQuantity->setChecked(true);
        p->ChkBoxTakane->setChecked(false);
        p->ChkBoxTakane->setChecked(true);
        QTest::mouseClick(p->FrBtnExecute, Qt::LeftButton);
        q = p->StatsQuery(TTyuSyutuSql::Deru);
        QVERIFY(q->locate(u"HINMEICODE"_s, Bread));
        QCOMPARE(q->fieldByName(u"COUNTVALUE"_s)->asInteger(), 1);
        QCOMPARE(q->fieldByName(u"MAXVALUE"_s)->asFloat(), 300.0);
        // The total stays the raw amounts of the lines covered.
        QCOMPARE(p->Sql()->Results[TTyuSyutuSql::Deru].total, Currency::fromInt(300 + 200 + 900 + 70));
    }

    // The total under a grid is the sum of the lines the run covers, however
    // they are sorted or grouped, and follows a line added to the book.
    void totalsFollowTheRun_data()
    {
        QTest::addColumn<int>("result");
        QTest::addColumn<bool>("statistics");
        QTest::addColumn<bool>("byShop");
        QTest::addColumn<bool>("byAmount");
        QTest::addColumn<bool>("wholePeriod");
        QTest::addColumn<int>("expected");
        // This year's expense lines: 300 + 200 + 500 + 900 + 70.
        QTest::newRow("list by date") << int(TTyuSyutuSql::Deru) << false << false << false << false << 1970;
        QTest::newRow("list by amount, highest first")
            << int(TTyuSyutuSql::Deru) << false << false << true << false << 1970;
        QTest::newRow("statistics per item") << int(TTyuSyutuSql::Deru) << true << false << false << false << 1970;
        QTest::newRow("statistics per item and shop")
            << int(TTyuSyutuSql::Deru) << true << true << false << false << 1970;
        QTest::newRow("income") << int(TTyuSyutuSql::Iri) << false << false << false << false << 1000;
        // Every line of every year, the salary and last year's line too.
        QTest::newRow("transfers, whole period")
            << int(TTyuSyutuSql::Kouza) << false << false << false << true << 3370;
    }
    void totalsFollowTheRun()
    {
        QFETCH(int, result);
        QFETCH(bool, statistics);
        QFETCH(bool, byShop);
        QFETCH(bool, byAmount);
        QFETCH(bool, wholePeriod);
        QFETCH(int, expected);
        TFrameTyuSyutu *p = openPage();
        QVERIFY(p);
        if (result == TTyuSyutuSql::Kouza)
            QTest::mouseClick(p->FrBtnHuri, Qt::LeftButton);
        if (wholePeriod) {
            p->DTPStart->setChecked(false);
            p->DTPEnd->setChecked(false);
        }
        p->ChkBoxTakane->setChecked(statistics);
        p->ChkBoxShop->setChecked(byShop);
        QTest::mouseClick(p->FrBtnExecute, Qt::LeftButton);
        if (byAmount) {
            int amount = -1;
            for (int c = 0; c < p->Grid(result)->columnCount(); ++c)
                if (p->Grid(result)->column(c).fieldName == u"KINGAKU")
                    amount = c;
            QVERIFY(amount >= 0);
            p->SortByColumn(result, amount);
            p->SortByColumn(result, amount);
            Query *q = p->ListQuery(result);
            q->first();
            QCOMPARE(q->fieldByName(u"KINGAKU"_s)->asCurrency(), Currency::fromInt(900));
        }
        QCOMPARE(p->Sql()->Results[result].total, Currency::fromInt(expected));
        QLabel *label = result == TTyuSyutuSql::Iri    ? p->BvlLbIriGoukei
                        : result == TTyuSyutuSql::Deru ? p->BvlLbDeruGoukei
                                                       : p->BvlLbKouzaGoukei;
        QVERIFY2(label->text().contains(QLocale(QLocale::Japanese).toString(expected)), qPrintable(label->text()));

        // A line added to the book counts at the next run.
        const int kari = result == TTyuSyutuSql::Iri ? Cash : Food;
        const int kasi = result == TTyuSyutuSql::Iri ? Salary : Cash;
        addLine(900100, QDate(m_year, 3, 3), kari, kasi, 45, 1, Milk, Shop, result == TTyuSyutuSql::Iri ? 1 : 2);
        QTest::mouseClick(p->FrBtnExecute, Qt::LeftButton);
        QCOMPARE(p->Sql()->Results[result].total, Currency::fromInt(expected + 45));
    }

    // Switching the mode empties the SQL texts; the next run builds them again.
    void modeSwitchRebuildsOnRun()
    {
        TFrameTyuSyutu *p = openPage();
        QVERIFY(p);
        QTest::mouseClick(p->FrBtnHuri, Qt::LeftButton);
        for (const TTyuSyutuResult &r : p->Sql()->Results)
            QVERIFY(r.sql.isEmpty());
        QVERIFY(p->DBGridKouza->isVisible());
        QVERIFY(!p->DBGridDeru->isVisible());
        QTest::mouseClick(p->FrBtnExecute, Qt::LeftButton);
        QVERIFY(!p->Sql()->Results[TTyuSyutuSql::Kouza].sql.isEmpty());
        // Every line of this year, the book's line 0 left out.
        QCOMPARE(listed(p->ListQuery(TTyuSyutuSql::Kouza)).size(), 6);
    }

    // A start date typed as a day that does not exist says so and keeps the
    // date it had; it never turns into another day (02/30 into 02/03).
    void impossibleStartDateIsRefused()
    {
        TFrameTyuSyutu *p = openPage();
        QVERIFY(p);
        DialogQueue dialogs;
        QDateEdit *edit = p->DTPStart->dateEdit();
        const QDate before = edit->date();
        edit->setFocus();
        QTest::keyClick(edit, Qt::Key_Home);
        QTest::keyClicks(edit, u"2026/02/30"_s);
        QCOMPARE(edit->text(), u"2026/02/30"_s);
        dialogs.answer(mrOk, u"無効な日付です。"_s);
        QTest::keyClick(edit, Qt::Key_Return);
        QVERIFY(dialogs.done());
        QCOMPARE(p->DTPStart->date(), before);
        QCOMPARE(edit->text(), before.toString(u"yyyy/MM/dd"_s));
        // A real day is taken.
        QTest::keyClick(edit, Qt::Key_Home);
        QTest::keyClicks(edit, u"2026/02/28"_s);
        QTest::keyClick(edit, Qt::Key_Return);
        QCOMPARE(p->DTPStart->date(), QDate(2026, 2, 28));
        QVERIFY(dialogs.done());
    }

    // Dates typed into the period boxes and not left: 抽出開始 takes no focus
    // from the box, so it reads what is typed there first.
    void typedPeriodIsTakenByTheButton()
    {
        TFrameTyuSyutu *p = openPage();
        QVERIFY(p);
        p->DTPStart->setChecked(true);
        p->DTPEnd->setChecked(true);
        for (TMyDateTimePicker *picker : {p->DTPStart, p->DTPEnd}) {
            QDateEdit *edit = picker->dateEdit();
            edit->setFocus();
            QTest::keyClick(edit, Qt::Key_Home);
            QTest::keyClicks(edit, QDate(m_year, 8, 1).toString(u"yyyy/MM/dd"_s));
        }
        QVERIFY(p->DTPEnd->dateEdit()->hasFocus());
        QTest::mouseClick(p->FrBtnExecute, Qt::LeftButton);
        QCOMPARE(p->DTPEnd->date(), QDate(m_year, 8, 1));
        QCOMPARE(listed(p->ListQuery(TTyuSyutuSql::Deru)), (QList<int>{900005}));
    }

    // A period whose start lies after its end is refused with a message and
    // the lines of the last run stay listed.
    void reversedPeriodIsRefused()
    {
        TFrameTyuSyutu *p = openPage();
        QVERIFY(p);
        p->CmbDeruShop->setEditText(u"丸正"_s);
        QTest::mouseClick(p->FrBtnExecute, Qt::LeftButton);
        const QList<int> before = listed(p->ListQuery(TTyuSyutuSql::Deru));
        QCOMPARE(before, (QList<int>{900001, 900002, 900003}));
        p->DTPStart->setChecked(true);
        p->DTPEnd->setChecked(true);
        p->DTPStart->setDate(QDate(m_year, 8, 1));
        p->DTPEnd->setDate(QDate(m_year, 2, 1));
        {
            DialogQueue dialogs;
            dialogs.answer(mrOk, u"期間の開始日が終了日より後になっています。\n開始日か終了日を直してください。"_s);
            QTest::mouseClick(p->FrBtnExecute, Qt::LeftButton);
            QVERIFY(dialogs.done());
        }
        QCOMPARE(listed(p->ListQuery(TTyuSyutuSql::Deru)), before);
        // The same day at both ends is a period.
        p->DTPEnd->setDate(QDate(m_year, 8, 1));
        p->CmbDeruShop->setEditText(u"すべて"_s);
        QTest::mouseClick(p->FrBtnExecute, Qt::LeftButton);
        QCOMPARE(listed(p->ListQuery(TTyuSyutuSql::Deru)), (QList<int>{900005}));
    }

    // The jump opens an expense line on the expense page; income lines are
    // offered too, now that their page exists.
    void jumpOpensTheEntry()
    {
        TFrameTyuSyutu *p = openPage();
        QVERIFY(p);
        QTest::mouseClick(p->FrBtnExecute, Qt::LeftButton);
        p->DBGridIri->setFocus();
        QTRY_VERIFY(p->DBGridIri->hasFocus());
        QTRY_VERIFY(p->ActionEdit->isEnabled()); // income: the income page takes it
        p->DBGridDeru->setFocus();
        QTRY_VERIFY(p->ActionEdit->isEnabled());
        QVERIFY(p->ListQuery(TTyuSyutuSql::Deru)->locate(u"DATANO"_s, 900004));
        p->ActionEdit->trigger();
        QCOMPARE(window->currentPageNo(), int(TPageNo::Deru));
        // The journal page shows the line in the view the user left it in:
        // its monthly table, not the list of the line's first column.
        auto *deru = qobject_cast<TFrameDeru *>(window->frameOf(TPageNo::Deru));
        QVERIFY(deru);
        QCOMPARE(deru->PnLeftStack->currentWidget(), deru->Hyou);
        QCOMPARE(MeisaiClt(dm->bookData())->fieldByName(u"DATANO"_s)->asInteger(), 900004);
        // Coming back lists the same lines again, at the remembered line.
        p = openPage();
        QVERIFY(p);
        QCOMPARE(p->ListQuery(TTyuSyutuSql::Deru)->fieldByName(u"DATANO"_s)->asInteger(), 900004);
    }

    // A click on ジャンプ goes through the page's navigator to the window,
    // which shows the income page with the line current.
    void jumpClickLandsOnTheIncomePage()
    {
        TFrameTyuSyutu *p = openPage();
        QVERIFY(p);
        QTest::mouseClick(p->FrBtnExecute, Qt::LeftButton);
        QVERIFY(p->ListQuery(TTyuSyutuSql::Iri)->locate(u"DATANO"_s, 900006));
        p->DBGridIri->setFocus();
        QTRY_VERIFY(p->FrBtnEdit->isEnabled());
        QTest::mouseClick(p->FrBtnEdit, Qt::LeftButton);
        QCOMPARE(window->currentPageNo(), int(TPageNo::Iri));
        QCOMPARE(MeisaiClt(dm->bookData())->fieldByName(u"DATANO"_s)->asInteger(), 900006);
    }

    // The same page made on its own, beside the running window: nobody answers
    // its navigator, so the jump is not offered and asking anyway leaves the
    // window where it was.
    void pageWithoutWindowOffersNoJump()
    {
        QVERIFY(openPage());
        TFrameTyuSyutu page(StandalonePageContext(dm->Book()));
        page.InitPage();
        QTest::mouseClick(page.FrBtnExecute, Qt::LeftButton);
        QCOMPARE(listed(page.ListQuery(TTyuSyutuSql::Deru)), (QList<int>{900001, 900002, 900003, 900004, 900005}));
        QVERIFY(page.ListQuery(TTyuSyutuSql::Deru)->locate(u"DATANO"_s, 900004));
        page.resize(900, 600);
        page.show();
        page.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&page));
        page.DBGridDeru->setFocus();
        QTRY_VERIFY(page.DBGridDeru->hasFocus());
        QVERIFY(!page.CanJump());
        QVERIFY(!page.FrBtnEdit->isEnabled());
        page.JumpToLine();
        QCOMPARE(window->currentPageNo(), int(TPageNo::Tyusyutu));
    }
};

QTEST_MAIN(TestExtractionPage)
#include "tst_extractionpage.moc"
