#include "budget/YosanPrints.h"

#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QTableView>

#include "budget/FrameYosan.h"
#include "figures/YosanJissekiData.h"
#include "controls/CurrencyGrid.h"
#include "controls/FrameBtn.h"
#include "controls/MyDBGrid.h"
#include "controls/MyDateTimePicker.h"
#include "platform/ui/Dialogs.h"
#include "printing/ReportBalanceSheet.h"
#include "printing/ReportBudget.h"
#include "printing/ReportGrid.h"
#include "printing/ReportPreView.h"
#include "printing/ReportPrint.h"

void PrintYosanReport(TFrameYosan *page)
{
    if (FormLrpPreView)
        return;
    TFormLrpPreView preview(page, lpYosan);
    TBudgetSource source;
    source.SyusiHyou = page->SyusiHyou;
    source.YosanHyou = page->YosanHyou;
    source.JissekiHyou = page->JissekiHyou;
    source.ShowSide = [page](bool income) { page->SetSide(income ? 1 : 2); };
    source.ImaNen = page->Edit_ImaNen->text();
    source.ImaTuki = page->Edit_ImaTuki->text();
    source.IncomeRows = YosanJissekiData.RowCount(0);
    source.ExpenseRows = YosanJissekiData.RowCount(1);
    preview.BuildYosanReport(source);
    ExecReportPreview(preview);
    page->SetSide(2);
}
