#include "budget/YosanPrints.h"

#include "printing/ReportBudget.h"
#include "printing/ReportPreView.h"

void PrintYosanReport(QWidget *owner, const TBudgetSource &source)
{
    if (FormLrpPreView)
        return;
    TFormLrpPreView preview(owner, lpYosan);
    preview.BuildYosanReport(source);
    ExecReportPreview(preview);
}
