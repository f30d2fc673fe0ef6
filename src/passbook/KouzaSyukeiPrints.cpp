#include "passbook/KouzaSyukeiPrints.h"

#include "controls/GridSnapshot.h"
#include "engine/Book.h"
#include "passbook/KouzaDetailPanel.h"
#include "passbook/KouzaRegister.h"
#include "passbook/KouzaRegisterPanel.h"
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
    if (FormLrpPreView)
        return;
    TFormLrpPreView preview(book.reg, *book.caches, parent, lpSisanGaiyo);
    preview.BuildSisanGaiyoReport(source);
    ExecReportPreview(preview);
}

void PrintTutyoReport(QWidget *parent, const TBook &book, const TTutyoPrintSource &source)
{
    if (FormLrpPreView)
        return;
    if (!source.hasRows) {
        MessageDlg(ReportNothingToPrintText(), MsgDlgType::Warning, mbOK);
        return;
    }
    TKouzaRegisterPanel *panel = source.panel;
    TFormLrpPreView preview(book.reg, *book.caches, parent, lpTutyo);
    TFrameAutoLightRep *report = nullptr;
    panel->WithPrintWidths([&] {
        report = preview.BuildGridReport(panel->DBGridMeisai, TKouzaRegister::ColZanGaku, TKouzaRegister::ColHinmei);
    });
    if (report) {
        report->ItTitle->SetText(source.title);
        report->ItBottomTitle->SetText(source.title);
        report->ItSubTitle->SetText(QStringLiteral("通帳"));
        report->ItNenGetudo->SetText(source.period);
        report->ItKikan->SetText(source.span);
    }
    // The register stays still while its pages print.
    panel->DBGridMeisai->setEnabled(false);
    ExecReportPreview(preview);
    panel->DBGridMeisai->setEnabled(true);
}

TFormPrintPreViewHyou *NewKouzaSyukeiHyouPreview(QWidget *parent, const TBook &book, const TGridSnapshot &table,
                                                 const QString &periodHeader, const QString &subTitle, bool split)
{
    auto *preview = new TFormPrintPreViewHyou(book.reg, parent);
    preview->SetOnCalcRowHeight([](TFormPrintPreViewHyou *, int &rowHeight, int &) { rowHeight *= 3; });
    preview->TopRatio = 0.05;
    preview->SetPaperOrientation(nkOrLandScape);
    preview->SaveSection = u"PreViewHyouFrameKouzaSyukei"_s;
    UsePrintFont(preview, table.font);
    preview->SetHyouTitle(periodHeader);
    preview->SetSubTitle(subTitle);
    preview->SetGrid1(table, 0, table.cols - 1);
    preview->SetPageCount(split ? 2 : 1);
    return preview;
}
