/*
 * Starts the page's three prints. The two reports go through PrintReport with a builder that fills
 * the preview from its source and runs it, and the register report also passes a readiness check.
 * The table print only builds and configures a preview, which the caller then shows and frees.
 */
#include "passbook/KouzaSyukeiPrints.h"

#include "controls/GridSnapshot.h"
#include "engine/Book.h"
#include "platform/ui/Dialogs.h"
#include "printing/PrintPreViewHyou.h"
#include "printing/ReportBalanceSheet.h"
#include "printing/ReportGrid.h"
#include "printing/ReportPreView.h"
#include "printing/ReportPrint.h"
#include "printing/TablePrintShow.h"

using namespace Qt::StringLiterals;

void PrintSisanGaiyoReport(QWidget *parent, const TBook &book, const TBalanceSheetSource &source)
{
    // No readiness check is passed here, unlike the register report below.
    PrintReport(book.reg, *book.caches, parent, lpSisanGaiyo, {}, [&source](TFormLrpPreView &preview) {
        preview.BuildSisanGaiyoReport(source);
        ExecReportPreview(preview);
    });
}

void PrintTutyoReport(QWidget *parent, const TBook &book, const TTutyoPrintSource &source)
{
    const auto ready = [&source] { return HasRowsToPrint(source.hasRows); };
    PrintReport(book.reg, *book.caches, parent, lpTutyo, ready, [&source](TFormLrpPreView &preview) {
        // The headings are set only when a grid report was built; the preview is run with the list
        // either way.
        if (TFrameAutoLightRep *report =
                preview.BuildGridReport(source.list, source.balanceColumn, source.carryLabelColumn)) {
            report->ItTitle->SetText(source.title);
            report->ItBottomTitle->SetText(source.title);
            report->ItSubTitle->SetText(QStringLiteral("通帳"));
            report->ItNenGetudo->SetText(source.period);
            report->ItKikan->SetText(source.span);
        }
        ExecReportPreview(preview, source.list);
    });
}

TFormPrintPreViewHyou *NewKouzaSyukeiHyouPreview(QWidget *parent, const TBook &book, const TGridSnapshot &table,
                                                 const QString &periodHeader, const QString &subTitle, bool split)
{
    auto *preview = new TFormPrintPreViewHyou(book.reg, parent);
    // Each row is drawn three times the height the preview computes for it.
    preview->SetOnCalcRowHeight([](TFormPrintPreViewHyou *, int &rowHeight, int &) { rowHeight *= 3; });
    preview->TopRatio = 0.05;
    preview->SetPaperOrientation(nkOrLandScape);
    preview->SaveSection = u"PreViewHyouFrameKouzaSyukei"_s;
    UsePrintFont(preview, table.font);
    // Named as the other table prints are: the period, then what is printed.
    preview->SetHyouTitle(periodHeader + u" 口座詳細"_s);
    preview->SetSubTitle(subTitle);
    // The whole snapshot, from its first to its last column, is the one grid.
    preview->SetGrid1(table, 0, table.cols - 1);
    preview->SetColumnPages(split ? 2 : 1);
    return preview;
}
