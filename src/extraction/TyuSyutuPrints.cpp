#include "extraction/TyuSyutuPrints.h"

#include <QScopeGuard>

#include "controls/MyDBGrid.h"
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
    if (source.fromStart && source.toEnd)
        return day(source.start) + QStringLiteral(" ～ ") + day(source.end);
    if (source.toEnd)
        return QStringLiteral("～ ") + day(source.end);
    if (source.fromStart)
        return day(source.start) + QStringLiteral(" ～");
    return QStringLiteral("全期間");
}

// Builds the report from the list with its columns at their designed widths,
// and gives the list back the widths it was shown with.
TFrameAutoLightRep *buildAtDesignedWidths(TFormLrpPreView &preview, const TTyuSyutuPrintSource &source)
{
    TMyDBGrid *grid = source.list;
    const QList<TMyDBGridColumn> shown = grid->columns();
    const auto restore = qScopeGuard([&] {
        for (int c = 0; c < shown.size(); ++c)
            if (grid->columns().at(c).width != shown[c].width)
                grid->setColumn(c, shown[c]);
    });
    for (int c = 0; c < shown.size() && c < source.designedWidths.size(); ++c) {
        if (shown[c].width == source.designedWidths[c])
            continue;
        TMyDBGridColumn column = shown[c];
        column.width = source.designedWidths[c];
        grid->setColumn(c, column);
    }
    return preview.BuildGridReport(grid);
}

} // namespace

void PrintTyuSyutuReport(QWidget *parent, const TBook &book, const TTyuSyutuPrintSource &source)
{
    if (FormLrpPreView)
        return;
    TMyDBGrid *grid = source.list;
    if (!grid || !grid->model() || grid->model()->rowCount() == 0) {
        MessageDlg(ReportNothingToPrintText(), MsgDlgType::Warning, mbOK);
        return;
    }
    const int kind = source.result == TTyuSyutuSql::Iri    ? lpTyuSyutuIri
                     : source.result == TTyuSyutuSql::Deru ? lpTyuSyutuDeru
                                                           : lpTyuSyutuKouza;
    TFormLrpPreView preview(book.reg, *book.caches, parent, kind);
    if (TFrameAutoLightRep *report = buildAtDesignedWidths(preview, source)) {
        const QString title = kind == lpTyuSyutuIri ? QStringLiteral("収入")
                              : kind == lpTyuSyutuDeru ? QStringLiteral("支出") : QStringLiteral("振替");
        report->ItTitle->SetText(title);
        report->ItBottomTitle->SetText(title);
        report->ItNenGetudo->SetText(QString());
        report->ItSubTitle->SetText(QStringLiteral("抽出"));
        report->ItKikan->SetText(periodText(source));
    }
    // The list stays still while its pages print.
    grid->setEnabled(false);
    ExecReportPreview(preview);
    grid->setEnabled(true);
}
