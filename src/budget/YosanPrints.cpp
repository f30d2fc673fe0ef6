/*
 * Runs the 予算 print through PrintReport, whose callback fills the preview it hands in from the
 * page's source and then executes it.
 */
#include "budget/YosanPrints.h"

#include "engine/Book.h"
#include "printing/ReportBudget.h"
#include "printing/ReportPreView.h"

void PrintYosanReport(QWidget *owner, const TBook &book, const TBudgetSource &source)
{
    PrintReport(book.reg, *book.caches, owner, lpYosan, {}, [&source](TFormLrpPreView &preview) {
        preview.BuildYosanReport(source);
        ExecReportPreview(preview);
    });
}
