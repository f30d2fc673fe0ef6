#include <QAction>
#include <QApplication>
#include <QPdfWriter>
#include <QTimer>
#include <QTemporaryDir>
#include <QtTest>

#include "JournalPageDriver.h"
#include "PageContextFixture.h"
#include "PdfReader.h"
#include "PreviewPrint.h"
#include "controls/BevelLabel.h"
#include "diary/FrameMemoList.h"
#include "engine/HimokuCache.h"
#include "platform/db/Field.h"
#include "platform/db/Table.h"
#include "printing/ReportDiary.h"
#include "printing/ReportPreView.h"

using namespace Qt::StringLiterals;

// The diary report of the diary page, on a book from the template, in the
// calendar and the list form, printed to PDF and read back with poppler.
class TestReportDiary : public QObject, private JournalPageDriver
{
    Q_OBJECT

    TFrameMemoList *openDiary()
    {
        if (!start() || !window->SelectPage(TPageNo::Nikki))
            return nullptr;
        return qobject_cast<TFrameMemoList *>(window->frameOf(TPageNo::Nikki));
    }

    void addDay(const QDate &date, const QString &text)
    {
        Table &t = *dm->bookData().MemoTbl;
        t.append();
        t.fieldByName(u"RECDATE"_s)->setAsDate(date);
        t.fieldByName(u"MEMO"_s)->setAsString(text);
        t.post();
    }

    static TDiarySource sourceOf(TFrameMemoList *page)
    {
        TDiarySource s;
        for (const auto &row : page->MemoClt())
            s.MemoClt.append({row.RECDATE, row.MEMO});
        s.First = page->firstDate();
        s.Last = page->lastDate();
        return s;
    }

    // The page on the day in the view, every page printed through its 印刷;
    // typed, when given, is typed at the end of the day's text just before.
    static PreviewPrint printDay(TFrameMemoList *page, const QDate &day, int view, const QString &file,
                                 const QString &typed = QString())
    {
        page->ShowDate(day);
        page->SetView(TFrameMemoList::TMemoView(view));
        page->RefreshPage();
        if (!typed.isEmpty()) {
            QTest::keyClick(page->DBMemo1, Qt::Key_End, Qt::ControlModifier);
            QTest::keyClicks(page->DBMemo1, typed);
        }
        return PrintThroughPreview(page->ActionPrint, file, true);
    }

    // The first holiday the book knows in the month (the template ships them).
    QDate holidayIn(int year, int month)
    {
        for (QDate d(year, month, 1); d.month() == month; d = d.addDays(1))
            if (!GetHolidayName(*book().caches, d).isEmpty())
                return d;
        return QDate();
    }

private slots:
    void init() { makeBook(); }
    void cleanup() { dropWorld(); }

    // A month as a calendar: seven columns, the page's weeks as rows, the
    // neighbouring months' days included, the holiday's name after a blank,
    // the diary texts, red for Sundays and holidays, one page numbered - 1 -.
    void monthAsCalendar()
    {
        TFrameMemoList *page = openDiary();
        QVERIFY(page);
        addDay(QDate(2026, 5, 10), u"花を贈る"_s);
        addDay(QDate(2026, 5, 20), u"歯医者"_s);
        page->ShowDate(QDate(2026, 5, 10));
        page->RefreshPage();
        QCOMPARE(page->view(), TFrameMemoList::mvMonth);
        const QDate holiday = holidayIn(2026, 5);
        QVERIFY2(holiday.isValid(), "the template book lists no holiday in May 2026");

        TFrameLrpMemoList report(*book().caches);
        report.SetSource(sourceOf(page));
        report.SetTitle(u"2026年 5月"_s);
        report.SetColCount(7);
        report.SetRowCount(int(page->MemoClt().size()) / 7);
        report.Relayout();
        QCOMPARE(report.LRGridPnlMain->width() % 7, 0);
        QTemporaryDir dir;
        const QString file = dir.filePath(u"calendar.pdf"_s);
        QString why;
        QVERIFY2(report.PrintToPdf(file, &why), qPrintable(why));
        QCOMPARE(PdfPageCount(file), 1);
        const QString text = PdfPageText(file, 1);
        QVERIFY2(text.contains(u"2026年 5月"_s), qPrintable(text));
        QVERIFY(text.contains(u"10日(日)"_s));
        QVERIFY(text.contains(u"26日(日)"_s));   // 26 April opens the first week
        QVERIFY(text.contains(u"花を贈る"_s));
        QVERIFY(text.contains(u"歯医者"_s));
        const QLocale ja(QLocale::Japanese);
        QVERIFY(text.contains(u"%1日(%2) %3"_s.arg(holiday.day())
                                  .arg(ja.dayName(holiday.dayOfWeek(), QLocale::ShortFormat),
                                       GetHolidayName(*book().caches, holiday))));
        QVERIFY(text.contains(QRegularExpression(u"- ?1 ?-"_s)));
        QVERIFY(PdfPageRedPixels(file, 1) > 0);
    }

    // The month as a list of a week per page: seven rows of one column, the
    // holiday's name on its own line, numbered - n/5 -; the last page's cells
    // after the last day are framed and empty, not missing.
    void monthAsListOverPages()
    {
        TFrameMemoList *page = openDiary();
        QVERIFY(page);
        addDay(QDate(2026, 5, 31), u"月末の記録"_s);
        page->ShowDate(QDate(2026, 5, 10));
        page->RefreshPage();
        TDiarySource source = sourceOf(page);
        // Only the month's own days, as the list prints them.
        source.MemoClt.erase(std::remove_if(source.MemoClt.begin(), source.MemoClt.end(),
                                            [](const TDiarySource::Day &d) { return d.RECDATE.month() != 5; }),
                             source.MemoClt.end());
        QCOMPARE(source.MemoClt.size(), 31);
        TFrameLrpMemoList report(*book().caches);
        report.SetSource(source);
        report.SetColCount(1);
        report.SetRowCount(7);
        report.Relayout();
        QTemporaryDir dir;
        const QString file = dir.filePath(u"list.pdf"_s);
        QString why;
        QVERIFY2(report.PrintToPdf(file, &why), qPrintable(why));
        QCOMPARE(PdfPageCount(file), 5);
        const QString first = PdfPageText(file, 1);
        QVERIFY2(first.contains(u"1日(金)"_s), qPrintable(first));
        QVERIFY(first.contains(u"7日(木)"_s));
        QVERIFY(!first.contains(u"8日(金)"_s));
        QVERIFY(first.contains(QRegularExpression(u"- ?1/5 ?-"_s)));
        const QDate holiday = holidayIn(2026, 5);
        if (holiday.isValid() && holiday.day() <= 7) {
            const QStringList lines = first.split(u'\n');
            const QString name = GetHolidayName(*book().caches, holiday);
            bool onItsOwnLine = false;
            for (const QString &line : lines)
                if (line.contains(name) && !line.contains(u"日("_s))
                    onItsOwnLine = true;
            QVERIFY2(onItsOwnLine, qPrintable(first));
        }
        const QString last = PdfPageText(file, 5);
        QVERIFY(last.contains(u"31日(日)"_s));
        QVERIFY(last.contains(u"月末の記録"_s));
        QVERIFY(last.contains(QRegularExpression(u"- ?5/5 ?-"_s)));
        for (int p = 1; p <= 5; ++p)
            QVERIFY(PdfPageHasInk(file, p));
    }

    // An entry longer than its cell is never cut unsaid, in any view: the
    // cell shows its first lines and "（続きは n ページ）", and page n, after the
    // days, titled "（続き）", has the entry whole under its day. Every line of
    // it is on paper.
    void longEntryGoesOn_data()
    {
        QTest::addColumn<int>("view");
        QTest::newRow("month") << int(TFrameMemoList::mvMonth);
        QTest::newRow("week") << int(TFrameMemoList::mvWeek);
        QTest::newRow("day") << int(TFrameMemoList::mvDay);
    }
    void longEntryGoesOn()
    {
        QFETCH(int, view);
        TFrameMemoList *page = openDiary();
        QVERIFY(page);
        QStringList lines;
        for (int i = 1; i <= 120; ++i)
            lines << u"記録%1 買い物と家計のメモ"_s.arg(i, 3, 10, QChar(u'0'));
        addDay(QDate(2026, 5, 13), lines.join(u'\n'));
        addDay(QDate(2026, 5, 14), u"短い日記"_s);
        QTemporaryDir dir;
        const QString file = dir.filePath(u"diary.pdf"_s);
        const PreviewPrint shown = printDay(page, QDate(2026, 5, 13), view, file);
        QVERIFY(shown.printed);
        QCOMPARE(PdfPageCount(file), shown.pages);
        const QString all = PdfReader::text(file);
        for (const QString &line : std::as_const(lines))
            QVERIFY2(all.contains(line.section(u' ', 0, 0)), qPrintable(line));
        if (view != TFrameMemoList::mvDay)
            QVERIFY(all.contains(u"短い日記"_s));
        // The cell's mark names the page the entry goes on.
        const QRegularExpression mark(u"（続きは (\\d+) ページ）"_s);
        const QRegularExpressionMatch found = mark.match(all);
        QVERIFY2(found.hasMatch(), qPrintable(all));
        const int on = found.captured(1).toInt();
        QVERIFY(on > 1 && on <= shown.pages);
        const QString rest = PdfPageText(file, on);
        QVERIFY2(rest.contains(u"（続き）"_s) && rest.contains(u"5月13日(水)"_s) && rest.contains(u"記録001"_s),
                 qPrintable(rest));
        QVERIFY(PdfPageText(file, shown.pages).contains(u"記録120"_s));
        // Only the long entry goes on.
        QCOMPARE(all.count(mark), 1);
    }

    // 印刷 on the page's tool bar: the report kind follows the view (the
    // month as the calendar, a week as a list of seven days), one preview,
    // printed to PDF with the page's title and the diary text as typed.
    void printAction_data()
    {
        QTest::addColumn<int>("view");
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("notShown");
        QTest::newRow("calendar") << int(TFrameMemoList::mvMonth) << int(lpNikkiAMonth) << QString();
        QTest::newRow("week") << int(TFrameMemoList::mvWeek) << int(lpNikkiAWeek) << u"20日(水)"_s;
    }
    void printAction()
    {
        QFETCH(int, view);
        QFETCH(int, kind);
        QFETCH(QString, notShown);
        TFrameMemoList *page = openDiary();
        QVERIFY(page);
        addDay(QDate(2026, 5, 11), u"花を贈る"_s);
        QTemporaryDir dir;
        const QString file = dir.filePath(u"diary.pdf"_s);
        const PreviewPrint shown = printDay(page, QDate(2026, 5, 11), view, file, u" and a card"_s);
        QVERIFY(shown.printed);
        QCOMPARE(shown.kind, kind);
        QVERIFY(!TFormLrpPreView::Open());
        QCOMPARE(page->DTPicker->date(), QDate(2026, 5, 11));
        const QString text = PdfPageText(file, 1);
        QVERIFY2(text.contains(page->LbYearMonth->text().trimmed()), qPrintable(text));
        QVERIFY(text.contains(u"11日(月)"_s));
        // What was typed into the day a moment before is on paper too.
        QVERIFY2(text.simplified().contains(u"花を贈る and a card"_s), qPrintable(text));
        if (!notShown.isEmpty())
            QVERIFY(!text.contains(notShown));
        QVERIFY(PdfPageHasInk(file, 1));
    }
};

QTEST_MAIN(TestReportDiary)
#include "tst_reportdiary.moc"
