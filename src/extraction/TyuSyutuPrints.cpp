/*
 * Prints one of the 抽出 page's result lists as a grid report. The report kind comes from the
 * result, and PrintReport is handed a check that there are rows. The grid is built from the list,
 * given a title for its kind and the period the pickers set, and then previewed.
 */
#include "extraction/TyuSyutuPrints.h"

#include "engine/Book.h"
#include "figures/TyuSyutuSql.h"
#include "platform/ui/Dialogs.h"
#include "printing/ReportGrid.h"
#include "printing/ReportPreView.h"
#include "printing/ReportPrint.h"

namespace {

QString periodText(const TTyuSyutuPrintSource &source)
{
    const auto day = [](const QDate &d) { return d.toString(QStringLiteral("yyyy年M月d日")); };
    // With both ends set, the text reads "start ～ end". With one end set, the other side stays
    // open. With neither, it reads 全期間.
    if (source.fromStart && source.toEnd)
        return day(source.start) + QStringLiteral(" ～ ") + day(source.end);
    if (source.toEnd)
        return QStringLiteral("～ ") + day(source.end);
    if (source.fromStart)
        return day(source.start) + QStringLiteral(" ～");
    return QStringLiteral("全期間");
}

} // namespace

void PrintTyuSyutuReport(QWidget *parent, const TBook &book, const TTyuSyutuPrintSource &source)
{
    // A null model counts as no rows.
    const auto ready = [&source] { return HasRowsToPrint(source.list.model && source.list.model->rowCount() != 0); };
    // Any result other than Iri or Deru takes the transfer kind.
    const int kind = source.result == TTyuSyutuSql::Iri    ? lpTyuSyutuIri
                     : source.result == TTyuSyutuSql::Deru ? lpTyuSyutuDeru
                                                           : lpTyuSyutuKouza;
    PrintReport(book.reg, *book.caches, parent, kind, ready, [&source, kind](TFormLrpPreView &preview) {
        // If no report is built, the preview still runs without these texts.
        if (TFrameAutoLightRep *report = preview.BuildGridReport(source.list)) {
            const QString title = kind == lpTyuSyutuIri ? QStringLiteral("収入")
                                  : kind == lpTyuSyutuDeru ? QStringLiteral("支出") : QStringLiteral("振替");
            report->ItTitle->SetText(title);
            report->ItBottomTitle->SetText(title);
            report->ItNenGetudo->SetText(QString());
            report->ItSubTitle->SetText(QStringLiteral("抽出"));
            report->ItKikan->SetText(periodText(source));
        }
        ExecReportPreview(preview, source.list);
    });
}
