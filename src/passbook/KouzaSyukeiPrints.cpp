#include "passbook/KouzaSyukeiPrints.h"

#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QTableView>
#include <memory>

#include "controls/CurrencyGrid.h"
#include "controls/FrameBtn.h"
#include "controls/MyDBGrid.h"
#include "controls/MyDateTimePicker.h"
#include "passbook/FrameKouzaSyukei.h"
#include "platform/ui/Dialogs.h"
#include "printing/PrintPreViewHyou.h"
#include "printing/ReportBalanceSheet.h"
#include "printing/ReportBudget.h"
#include "printing/ReportGrid.h"
#include "printing/ReportPreView.h"
#include "printing/ReportPrint.h"
#include "printing/TablePrintShow.h"

using namespace Qt::StringLiterals;

void PrintSisanGaiyoReport(TFrameKouzaSyukei *page)
{
    if (FormLrpPreView)
        return;
    TFormLrpPreView preview(page, lpSisanGaiyo);
    TBalanceSheetSource source;
    source.HyouSisan = page->PnlGaiyo->HyouSisan;
    source.HyouFusai = page->PnlGaiyo->HyouFusai;
    source.View = page->View;
    source.SyukeiBi = page->PnlGaiyo->RBtnGaiyoSyukeiBi->isChecked();
    source.GaiyoSimeBi = page->PnlGaiyo->DTPGaiyoSimeBi->date();
    source.AllGakuCaption = page->PnlGaiyo->FrBtnAllGaku->text();
    preview.BuildSisanGaiyoReport(source);
    ExecReportPreview(preview);
}

void PrintTutyoReport(TFrameKouzaSyukei *page)
{
    if (FormLrpPreView)
        return;
    if (!page->Register->IsOpen() || page->Register->Rows().isEmpty()) {
        MessageDlg(ReportNothingToPrintText(), MsgDlgType::Warning, mbOK);
        return;
    }
    TFormLrpPreView preview(page, lpTutyo);
    TFrameAutoLightRep *report = nullptr;
    page->PnlMeisai->WithPrintWidths([&] {
        report = preview.BuildGridReport(page->PnlMeisai->DBGridMeisai, TKouzaRegister::ColZanGaku,
                                         TKouzaRegister::ColHinmei);
    });
    if (report) {
        const QString title = page->PnlMeisai->LbKouzaName->text();
        report->ItTitle->SetText(title);
        report->ItBottomTitle->SetText(title);
        report->ItSubTitle->SetText(QStringLiteral("通帳"));
        report->ItNenGetudo->SetText(page->MonthlyRegister
                                         ? QString::asprintf("%d年 %d月分", page->RegisterNendo, page->RegisterGetudo)
                                         : QString::asprintf("%d年分", page->RegisterNendo));
        report->ItKikan->SetText(page->RegisterStart.toString(QStringLiteral("yyyy年M月d日 ～ "))
                                 + page->RegisterEnd.toString(QStringLiteral("yyyy年M月d日")));
    }
    // The register stays still while its pages print.
    page->PnlMeisai->DBGridMeisai->setEnabled(false);
    ExecReportPreview(preview);
    page->PnlMeisai->DBGridMeisai->setEnabled(true);
}

TFormPrintPreViewHyou *NewKouzaSyukeiHyouPreview(TFrameKouzaSyukei *page, bool split)
{
    auto *preview = new TFormPrintPreViewHyou(page);
    preview->SetOnCalcRowHeight([](TFormPrintPreViewHyou *, int &rowHeight, int &) { rowHeight *= 3; });
    preview->TopRatio = 0.05;
    preview->SetPaperOrientation(nkOrLandScape);
    preview->SaveSection = u"PreViewHyouFrameKouzaSyukei"_s;
    UsePrintFont(preview, page->ClrTabCntHyou->HyouSyousai->font());
    preview->SetHyouTitle(page->ClrTabCntHyou->PeriodHeader());
    preview->SetSubTitle(page->CmBoxGetudo->currentText());
    preview->SetGrid1(page->ClrTabCntHyou->HyouSyousai, 0, page->ClrTabCntHyou->HyouSyousai->colCount() - 1);
    preview->SetGrid2(nullptr, 0, 0);
    preview->SetGrid3(nullptr, 0, 0);
    preview->SetPageCount(split ? 2 : 1);
    return preview;
}
