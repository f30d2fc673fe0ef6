/*
 * Prints the data-operation form's shown grid, or exports it to a workbook. ShownPrintTarget picks
 * the grid, the report kind and the title from the current page. The choice-list page gives an
 * empty target, so both menu actions do nothing there. Before either output, the journal page's
 * listing is read to its end.
 */
#include <QLabel>
#include <QMenu>
#include <QStackedWidget>
#include <QTableView>

#include "books/DataOpJournalPage.h"
#include "books/DataOpMasterPage.h"
#include "books/DataOpSqlPage.h"
#include "books/FormDataOperation.h"
#include "platform/ui/Dialogs.h"
#include "printing/ExcelExport.h"
#include "printing/ReportGrid.h"
#include "printing/ReportPreView.h"
#include "printing/ReportPrint.h"

using namespace Qt::StringLiterals;

TFormDataOperation::PrintTarget TFormDataOperation::ShownPrintTarget() const
{
    QWidget *page = Pages->currentWidget();
    if (page == TabMain)
        return {TabMain->DBGridMain, lpOpeMain, u"家計簿データ一括修正"_s};
    if (page == TabMaster)
        return {TabMaster->DBGridMast, lpOpeMast, TabMaster->LbMastTitle->text()};
    if (page == TabSQL)
        return {TabSQL->MyDBGridSql, lpOpeSQL, u"SQL"_s};
    return {};
}

bool TFormDataOperation::CompleteShownGrid()
{
    // The journal's grid reads its lines as they are shown: a print or a
    // workbook takes every line of the listing, so the rest is read first.
    return Pages->currentWidget() != TabMain || TabMain->CompleteListing();
}

void TFormDataOperation::MenuPrintMeisaiClick()
{
    const PrintTarget target = ShownPrintTarget();
    if (!target.grid)
        return;
    const auto ready = [this, &target] {
        // HasRowsToPrint receives whether the grid has a model with at least one row, and this is
        // checked only after the listing has been completed.
        return CompleteShownGrid()
            && HasRowsToPrint(target.grid->model() && target.grid->model()->rowCount() != 0);
    };
    PrintReport(m_book.reg, *m_book.caches, this, target.kind, ready, [&target](TFormLrpPreView &preview) {
        const TListPrint list = ListPrintOf(*target.grid);
        if (TFrameAutoLightRep *report = preview.BuildGridReport(list)) {
            // The title goes at the top and the bottom of the report. The subtitle and period
            // fields are blanked because this grid has none.
            report->ItTitle->SetText(target.title);
            report->ItSubTitle->SetText(QString());
            report->ItBottomTitle->SetText(target.title);
            report->ItNenGetudo->SetText(QString());
            report->ItKikan->SetText(QString());
        }
        // The lines stay still while their pages print.
        ExecReportPreview(preview, list);
    });
}

void TFormDataOperation::MenuPrintMeiseiExcelClick()
{
    const PrintTarget target = ShownPrintTarget();
    // A cancelled completion ends here, before any workbook is made.
    if (!target.grid || !CompleteShownGrid())
        return;
    TTableViewExcelExport ex;
    ex.View = target.grid;
    ex.SheetName = target.title;
    RunExcelExport(ex, target.title, m_book.reg);
}
