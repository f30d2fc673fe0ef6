#include "annual/NenSyusiPrints.h"

#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QTableView>
#include <memory>

#include "annual/FrameNenSyusi.h"
#include "figures/NenSyukeiData.h"
#include "annual/NenSyusiMeisai.h"
#include "controls/CurrencyGrid.h"
#include "controls/FrameBtn.h"
#include "controls/MyDBGrid.h"
#include "controls/MyDateTimePicker.h"
#include "platform/ui/Dialogs.h"
#include "printing/PrintPreViewHyou.h"
#include "printing/ReportBalanceSheet.h"
#include "printing/ReportBudget.h"
#include "printing/ReportGrid.h"
#include "printing/ReportPreView.h"
#include "printing/ReportPrint.h"
#include "printing/TablePrintShow.h"

using namespace Qt::StringLiterals;

void PrintNenSyukeiReport(TFrameNenSyusi *page)
{
    if (FormLrpPreView)
        return;
    TMyDBGrid *grid = page->PnlMeisai->DbGridMeisai;
    if (page->PnlMeisai->lineCount() == 0) {
        MessageDlg(ReportNothingToPrintText(), MsgDlgType::Warning, mbOK);
        return;
    }
    TFormLrpPreView preview(page, lpNenSyukei);
    if (TFrameAutoLightRep *report = preview.BuildGridReport(grid)) {
        // Named after the cell whose lines are listed, which a click on the
        // balance row leaves in the list.
        TCurrencyGrid *table = page->listedTable();
        const int row = table && page->listedRow() >= 0 ? page->listedRow() : 0;
        const int col = page->listedCol();
        const QString title = table ? table->cells(0, row).trimmed() : QString();
        const QString columnTitle = table && col > 1 ? table->cells(col, 0).trimmed() : QString();
        const QString year = page->CmbBoxYear->currentText();
        QString period;
        if (page->switches().Getudo)
            period = col <= 1 ? year + QStringLiteral(" 年度") : QStringLiteral("%1年 %2度").arg(year, columnTitle);
        else
            period = col <= 1 ? QStringLiteral("合計") : QStringLiteral("%1度").arg(columnTitle);
        report->ItTitle->SetText(title);
        report->ItSubTitle->SetText(QStringLiteral("年収支"));
        report->ItNenGetudo->SetText(period);
        report->ItBottomTitle->SetText(title);
        report->ItKikan->SetText(page->detailStart().toString(QStringLiteral("yyyy年M月d日 ～ "))
                                 + page->detailEnd().toString(QStringLiteral("yyyy年M月d日")));
    }
    // The list stays still while its pages print.
    grid->setEnabled(false);
    ExecReportPreview(preview);
    grid->setEnabled(true);
}

TFormPrintPreViewHyou *NewNenSyusiHyouPreview(TFrameNenSyusi *page, bool split)
{
    auto *preview = new TFormPrintPreViewHyou(page);
    const TNenSyukeiSwitches &d = page->switches();
    TCurrencyGrid *iri = page->IriHyou;
    if (d.Getuji) {
        preview->SetHyouTitle(page->CmbBoxYear->currentText() + u"年 年間集計表"_s);
    } else {
        const int last = iri->colCount() - 1;
        preview->SetHyouTitle(iri->displayText(qMin(2, last), 0) + u" ～ "_s + iri->displayText(last, 0) +
                              u" 年次集計表"_s);
    }
    QString sub = d.Hassei ? u"期間発生額"_s : u"累計額"_s;
    if (d.ZenNenHi)
        sub += u"　対前年度比"_s;
    sub += d.Getudo ? u"　月度で集計"_s : u"　暦月で集計"_s;
    sub += FilterText(u"　使用者："_s, page->CmbBoxPerson);
    sub += FilterText(u"　口座："_s, page->CmbBoxKouza);
    preview->SetSubTitle(sub);
    preview->SaveSection = u"PreViewHyouFrameNenSyusi"_s;
    UsePrintFont(preview, iri->font());
    preview->SetPageCount(split ? 2 : 1);
    const int last = iri->colCount() - 1;
    preview->SetGrid1(page->SyusiHyou, 0, last);
    preview->SetGrid2(iri, 0, last);
    preview->SetGrid3(page->DeruHyou, 0, last);
    preview->SetGrid4(page->KouzaHyou, 0, page->KouzaHyou->colCount() - 1);
    return preview;
}
