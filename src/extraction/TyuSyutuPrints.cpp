#include "extraction/TyuSyutuPrints.h"

#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QTableView>

#include "controls/CurrencyGrid.h"
#include "controls/FrameBtn.h"
#include "controls/MyDBGrid.h"
#include "controls/MyDateTimePicker.h"
#include "extraction/FrameTyuSyutu.h"
#include "extraction/TyuSyutuSql.h"
#include "platform/ui/Dialogs.h"
#include "printing/ReportBalanceSheet.h"
#include "printing/ReportBudget.h"
#include "printing/ReportGrid.h"
#include "printing/ReportPreView.h"
#include "printing/ReportPrint.h"

void PrintTyuSyutuReport(TFrameTyuSyutu *page, int result)
{
    if (FormLrpPreView)
        return;
    TMyDBGrid *grid = page->Grid(result);
    if (!grid || !grid->model() || grid->model()->rowCount() == 0) {
        MessageDlg(ReportNothingToPrintText(), MsgDlgType::Warning, mbOK);
        return;
    }
    const int kind = result == TTyuSyutuSql::Iri ? lpTyuSyutuIri : result == TTyuSyutuSql::Deru ? lpTyuSyutuDeru
                                                                                                : lpTyuSyutuKouza;
    TFormLrpPreView preview(page, kind);
    // The paper lays out the columns as designed, not as a narrow window
    // squeezed the names.
    TFrameAutoLightRep *report = nullptr;
    page->withDesignedWidths([&] { report = preview.BuildGridReport(grid); });
    if (report) {
        const QString title = kind == lpTyuSyutuIri ? QStringLiteral("収入")
                              : kind == lpTyuSyutuDeru ? QStringLiteral("支出") : QStringLiteral("振替");
        const auto day = [](const QDate &d) { return d.toString(QStringLiteral("yyyy年M月d日")); };
        const bool from = page->DTPStart->checked(), to = page->DTPEnd->checked();
        QString span;
        if (from && to)
            span = day(page->DTPStart->date()) + QStringLiteral(" ～ ") + day(page->DTPEnd->date());
        else if (to)
            span = QStringLiteral("～ ") + day(page->DTPEnd->date());
        else if (from)
            span = day(page->DTPStart->date()) + QStringLiteral(" ～");
        else
            span = QStringLiteral("全期間");
        report->ItTitle->SetText(title);
        report->ItBottomTitle->SetText(title);
        report->ItNenGetudo->SetText(QString());
        report->ItSubTitle->SetText(QStringLiteral("抽出"));
        report->ItKikan->SetText(span);
    }
    // The list stays still while its pages print.
    grid->setEnabled(false);
    ExecReportPreview(preview);
    grid->setEnabled(true);
}
