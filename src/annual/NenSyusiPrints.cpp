/*
 * Builds the two prints of the annual page from snapshots the page hands in: a grid report of the
 * detail list's lines, and a table preview of the four tables. The report goes through
 * PrintReport, which gets a readiness check and a builder that fills the captions and runs the
 * preview. The table preview is only set up and returned, with owner as its parent.
 */
#include "annual/NenSyusiPrints.h"

#include "engine/Book.h"
#include "platform/ui/Dialogs.h"
#include "printing/PrintPreViewHyou.h"
#include "printing/ReportBalanceSheet.h"
#include "printing/ReportBudget.h"
#include "printing/ReportGrid.h"
#include "printing/ReportPreView.h"
#include "printing/ReportPrint.h"
#include "printing/TablePrintShow.h"

using namespace Qt::StringLiterals;

void PrintNenSyukeiReport(QWidget *owner, const TBook &book, const TNenSyusiLines &lines)
{
    // The report is ready only when the detail list holds lines; HasRowsToPrint is given just that
    // yes or no.
    const auto ready = [&lines] { return HasRowsToPrint(lines.LineCount != 0); };
    PrintReport(book.reg, *book.caches, owner, lpNenSyukei, ready, [&lines](TFormLrpPreView &preview) {
        // The captions are filled only when a grid report could be built, but the preview is run
        // either way.
        if (TFrameAutoLightRep *report = preview.BuildGridReport(lines.List)) {
            QString period;
            // With month periods (Getudo), the total column reads "<Year> 年度" and a month column
            // reads "<Year>年 <ColumnTitle>度". With calendar months there is no year: the text is
            // "合計" or "<ColumnTitle>度".
            if (lines.Getudo)
                period = lines.TotalColumn ? lines.Year + QStringLiteral(" 年度")
                                           : QStringLiteral("%1年 %2度").arg(lines.Year, lines.ColumnTitle);
            else
                period = lines.TotalColumn ? QStringLiteral("合計") : QStringLiteral("%1度").arg(lines.ColumnTitle);
            report->ItTitle->SetText(lines.Title);
            report->ItSubTitle->SetText(QStringLiteral("年収支"));
            report->ItNenGetudo->SetText(period);
            report->ItBottomTitle->SetText(lines.Title);
            report->ItKikan->SetText(lines.Start.toString(QStringLiteral("yyyy年M月d日 ～ "))
                                     + lines.End.toString(QStringLiteral("yyyy年M月d日")));
        }
        ExecReportPreview(preview, lines.List);
    });
}

TFormPrintPreViewHyou *NewNenSyusiHyouPreview(QWidget *owner, const TBook &book, const TNenSyusiTables &tables,
                                              bool split)
{
    auto *preview = new TFormPrintPreViewHyou(book.reg, owner);
    const TGridSnapshot &iri = tables.IriHyou;
    if (tables.Getuji) {
        preview->SetHyouTitle(tables.Year + u"年 年間集計表"_s);
    } else {
        // Without Getuji, the title spans the income table's headings in row 0, from column 2 (or
        // the last column when there are fewer than three) to the last; a 14-column table gives
        // columns 2 and 13.
        const int last = iri.cols - 1;
        preview->SetHyouTitle(iri.shown(qMin(2, last), 0) + u" ～ "_s + iri.shown(last, 0) +
                              u" 年次集計表"_s);
    }
    // The subtitle joins the switches with full-width spaces: amount basis, the optional
    // year-on-year ratio, how months are counted, then the person and account when they are not
    // empty.
    QString sub = tables.Hassei ? u"期間発生額"_s : u"累計額"_s;
    if (tables.ZenNenHi)
        sub += u"　対前年度比"_s;
    sub += tables.Getudo ? u"　月度で集計"_s : u"　暦月で集計"_s;
    if (!tables.Person.isEmpty())
        sub += u"　使用者："_s + tables.Person;
    if (!tables.Kouza.isEmpty())
        sub += u"　口座："_s + tables.Kouza;
    preview->SetSubTitle(sub);
    preview->SaveSection = u"PreViewHyouFrameNenSyusi"_s;
    UsePrintFont(preview, iri.font);
    preview->SetColumnPages(split ? 2 : 1);
    const int last = iri.cols - 1;
    // The balance, income and expense grids are printed over the income table's columns 0..last;
    // only the account table uses its own width.
    preview->SetGrid1(tables.SyusiHyou, 0, last);
    preview->SetGrid2(iri, 0, last);
    preview->SetGrid3(tables.DeruHyou, 0, last);
    preview->SetGrid4(tables.KouzaHyou, 0, tables.KouzaHyou.cols - 1);
    return preview;
}
