#include "budget/YosanPrints.h"

#include "engine/Book.h"
#include "printing/ReportBudget.h"
#include "printing/ReportPreView.h"

void PrintYosanReport(QWidget *owner, const TBook &book, const TBudgetSource &source)
{
    if (FormLrpPreView)
        return;
    TFormLrpPreView preview(book.reg, *book.caches, owner, lpYosan);
    preview.BuildYosanReport(source);
    ExecReportPreview(preview);
}
