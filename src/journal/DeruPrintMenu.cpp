/*
 * Builds a journal page's 印刷 button with its popup menu, and the two print paths the menu drives.
 * The table entries go through NewDeruHyouPreview, which sets up a table preview from one snapshot
 * of the page's Hyou grid and the navigator's period end. 明細を印刷 goes through
 * PrintDeruMeiseiReport, which lays the detail grid's lines into a grid report whose titles depend
 * on the input mode and the page kind. The two spreadsheet entries fill an export record and hand
 * it to RunExcelExport. Each click of the button recomputes which table entries show, then pops
 * the menu up.
 */
#include "journal/DeruSlipSide.h"
#include "journal/DeruPrintMenu.h"

#include <QBoxLayout>
#include <QLabel>
#include <QMenu>
#include <memory>

#include "controls/CurrencyGrid.h"
#include "controls/FrameBtn.h"
#include "controls/GridSnapshot.h"
#include "journal/FrameDeru.h"
#include "journal/DeruPeriodNavigator.h"
#include "journal/MeisaiGrid.h"
#include "journal/SlipPanel.h"
#include "platform/ui/Dialogs.h"
#include "printing/ExcelExport.h"
#include "printing/PrintPreViewHyou.h"
#include "printing/ReportGrid.h"
#include "printing/ReportPreView.h"
#include "printing/ReportPrint.h"
#include <QComboBox>

using namespace Qt::StringLiterals;

namespace {

// The page's name in its table's print and export titles ("収入の月間集計表").
QString tableOwnerName(const TFrameDeru *page)
{
    // Only Income and Transfer have their own names; every other kind, Expense included, gets 支出.
    switch (page->kind()) {
    case TFrameKind::Income: return u"収入"_s;
    case TFrameKind::Transfer: return u"口座"_s;
    default: return u"支出"_s;
    }
}

} // namespace

TFormPrintPreViewHyou *NewDeruHyouPreview(TFrameDeru *page, bool split)
{
    auto *preview = new TFormPrintPreViewHyou(page->pageContext().book.reg, page);
    preview->SetPaperOrientation(nkOrLandScape);
    preview->SaveSection = u"PreViewHyou"_s + page->settings().section();
    preview->PrintFont = page->Hyou->font();
    preview->PrintFont.setFamily(PrintMinchoFamily());
    // The title's year and month come from the period's last day, so a period closing on the 20th
    // that runs into March is titled as March.
    const QDate end = page->navigator()->PeriodEnd;
    preview->SetHyouTitle(u"%1年 %2月 %3の月間集計表"_s.arg(end.year()).arg(end.month()).arg(tableOwnerName(page)));
    preview->SetSubTitle(QString());
    // One snapshot serves both bands, so they cannot disagree about the grid's columns.
    const TGridSnapshot hyou = GridSnapshotOf(*page->Hyou);
    const int cols = hyou.cols;
    // Example with 13 columns: split puts columns 0..12 on the page and spreads them over two
    // column pages; otherwise cols / 2 = 6, so band 1 takes 0..6 and band 2 takes 7..12, with no
    // column lost or repeated.
    if (split) {
        preview->SetGrid1(hyou, 0, cols - 1);
        preview->SetColumnPages(2);
    } else {
        preview->SetGrid1(hyou, 0, cols / 2);
        preview->SetGrid2(hyou, cols / 2 + 1, cols - 1);
        preview->LowerBandSkipsColumn1 = true;
        preview->BandsShareRows = true;
        preview->SetColumnPages(1);
    }
    return preview;
}

void PrintDeruMeiseiReport(TFrameDeru *page)
{
    TMeisaiGrid *grid = page->MyDbGridMeisai;
    // The check reads the model when it runs: no model, or a model with zero rows, passes false to
    // HasRowsToPrint.
    const auto ready = [grid] { return HasRowsToPrint(grid->model() && grid->model()->rowCount() != 0); };
    const TBook &book = page->pageContext().book;
    PrintReport(book.reg, *book.caches, page, lpDeruMeisei, ready, [page, grid](TFormLrpPreView &preview) {
        const TListPrint list = ListPrintOf(*grid);
        // When BuildGridReport gives null, the titles are left unset but the preview still runs on
        // the list.
        if (TFrameAutoLightRep *report = preview.BuildGridReport(list)) {
            const TInputMode mode = inputModeOf(page->inputMode());
            const TFrameKind kind = page->kind();
            // Table mode titles the report with the combo's category; receipt mode uses the slip's
            // date and shop joined by a space; other modes leave the title as built.
            if (mode == TInputMode::Table)
                report->ItTitle->SetText(page->navigator()->CmbHimoku->currentText());
            else if (mode == TInputMode::Receipt)
                report->ItTitle->SetText(page->slipSide()->SlipPanel->DBEditDate->text() + u' ' + page->slipSide()->SlipPanel->DBEditShop->text());
            report->ItSubTitle->SetText(kind == TFrameKind::Income     ? u"収入"_s
                                        : kind == TFrameKind::Transfer ? u"振替"_s
                                                                       : u"支出"_s);
            report->ItBottomTitle->SetText(report->ItTitle->Text());
            // Table mode shows the page's current date in full; the slip modes show the
            // navigator's fiscal year and month instead.
            report->ItNenGetudo->SetText(mode == TInputMode::Table
                                             ? page->curDate().toString(u"yyyy年M月d日"_s)
                                             : QString::asprintf("%d年度 %d月分", page->navigator()->ShownYear, page->navigator()->ShownMonth));
            report->ItKikan->SetText(QString());
        }
        // The lines stay still while their pages print.
        ExecReportPreview(preview, list);
    });
}

void InstallDeruPrintMenu(TFrameDeru *page, QBoxLayout *bar)
{
    auto *button = new TFrameBtn(page);
    button->setObjectName(u"FrBtnPrint"_s);
    button->setText(u"印刷"_s);
    button->setMinimumSize(QSize(64, 26));
    bar->addWidget(button);
    auto *menu = new QMenu(button);
    QAction *hyou = menu->addAction(u"表を印刷"_s);
    hyou->setObjectName(u"MenuPrintHyou"_s);
    QAction *hyouPart = menu->addAction(u"表を印刷(2分割)"_s);
    hyouPart->setObjectName(u"MenuPrintHyouPart"_s);
    QAction *hyouExcel = menu->addAction(u"表をエクセルへ"_s);
    hyouExcel->setObjectName(u"MenuPrintHyouExcel"_s);
    QAction *meisaiPrint = menu->addAction(u"明細を印刷"_s);
    meisaiPrint->setObjectName(u"MenuPrintMeisei"_s);
    QObject::connect(meisaiPrint, &QAction::triggered, page, [page] { PrintDeruMeiseiReport(page); });
    QAction *meisaiExcel = menu->addAction(u"明細をエクセルへ"_s);
    meisaiExcel->setObjectName(u"MenuPrintMeiseiExcel"_s);

    // Both table entries share one handler; the split flag captured for each action picks the
    // layout.
    for (QAction *action : {hyou, hyouPart}) {
        const bool split = action == hyouPart;
        QObject::connect(action, &QAction::triggered, page, [page, split] {
            // The preview is parented to the page, but the unique_ptr deletes it once exec
            // returns, so no preview piles up under the page.
            std::unique_ptr<TFormPrintPreViewHyou> preview(NewDeruHyouPreview(page, split));
            preview->exec();
        });
    }
    QObject::connect(hyouExcel, &QAction::triggered, page, [page] {
        TCurrencyGridExcelExport ex;
        ex.Grid[0] = page->Hyou;
        ex.SheetName = tableOwnerName(page) + u"の月間集計表"_s;
        // Expense pages always get their own fixed colour; other kinds take the fixed colour from
        // the Hyou model.
        ex.FixedColor[0] = page->kind() == TFrameKind::Expense ? QColor(0xFF, 0xBD, 0xCD)
                                                                                 : page->Hyou->model()->fixedColor();
        ex.RowOddColor = QColor(0xF7, 0xF1, 0xE3);
        // The header is the caption text, or an empty string when the caption label was never
        // made.
        ex.Header = page->navigator()->LbSyori ? page->navigator()->LbSyori->text() : QString();
        RunExcelExport(ex, ex.SheetName, page->pageContext().book.reg);
    });
    QObject::connect(meisaiExcel, &QAction::triggered, page, [page] {
        TDBGridExcelExport ex;
        ex.DBGrid = page->MyDbGridMeisai;
        ex.SheetName = tableOwnerName(page) + u"の明細"_s;
        RunExcelExport(ex, ex.SheetName, page->pageContext().book.reg);
    });
    // Visibility is set at every click, so a change of input mode between clicks is always
    // reflected.
    QObject::connect(button, &QAbstractButton::clicked, page, [page, button, menu, hyou, hyouPart, hyouExcel] {
        // The table entries only where the monthly table is shown.
        for (QAction *a : {hyou, hyouPart, hyouExcel})
            a->setVisible(inputModeOf(page->inputMode()) == TInputMode::Table);
        // The menu opens at the button's bottom-left corner.
        menu->popup(button->mapToGlobal(QPoint(0, button->height())));
    });
}
