// Printing a year's lines as the automatic grid report to PDF: the report
// engine (bands, items, masks, colours, carry and page events) next to Qt
// drawing the same texts into the same cells of a PDF by itself.
#include "BenchParts.h"

#include <cstdio>

#include <QDate>
#include <QFile>
#include <QPainter>
#include <QPdfWriter>

#include "GenerateBook.h"
#include "controls/MyDBGrid.h"
#include "platform/db/DataSetModel.h"
#include "platform/db/DataSource.h"
#include "platform/db/Database.h"
#include "platform/db/Query.h"
#include "printing/ReportGrid.h"

using namespace Qt::StringLiterals;

namespace {

// The same texts at the same places, one page per page of the report.
void bareWrite(const QAbstractItemModel &model, const TFrameAutoLightRep &report, const QString &path)
{
    QPdfWriter pdf(path);
    pdf.setResolution(600);
    // Pages take the report's own layout at 600 dpi; s turns the report's units into the PDF's
    // pixels, so its 12-unit font becomes 12 × s pixels.
    pdf.setPageLayout(report.LightRep.pageLayout());
    QPainter p(&pdf);
    const double s = double(pdf.width()) / report.LightRep.width();
    QFont font = ReportFont(12);
    font.setPixelSize(qRound(12 * s));
    p.setFont(font);
    const int perPage = report.RowsPerPage();
    const int rowHeight = qRound(15 * s);
    const int top = qRound(130 * s);
    for (int row = 0; row < model.rowCount(); ++row) {
        // A new page starts every RowsPerPage rows, as the report breaks them: with 40 rows per
        // page, row 40 opens page two at the top again.
        if (row > 0 && row % perPage == 0)
            pdf.newPage();
        const int y = top + (row % perPage) * rowHeight;
        for (int i = 0; i < report.DataItems.size(); ++i) {
            const TLRDBItem *item = report.DataItems[i];
            // Each item keeps its left and width from the report, shifted by 78 units, and is
            // drawn with its own alignment and centred vertically.
            const QRect cell(qRound((78 + item->left()) * s), y, qRound(item->width() * s), rowHeight);
            p.drawText(cell, int(item->Alignment) | Qt::AlignVCenter,
                       model.data(model.index(row, item->Column)).toString());
        }
    }
}

} // namespace

BenchPart benchReport()
{
    BenchPart part;
    part.name = u"report"_s;
    part.measure = [](const BenchChild &child) {
        Database db;
        db.open(GenerateBook::databasePath(child.book));
        // The year with the most lines (DATANO <> 0); a book with no lines falls back to the
        // current year.
        const QString busiest = db.scalar(u"SELECT substr(RECDATE, 1, 4) FROM Master WHERE DATANO <> 0 "
                                          "GROUP BY 1 ORDER BY COUNT(*) DESC LIMIT 1"_s).toString();
        const int year = busiest.isEmpty() ? QDate::currentDate().year() : busiest.toInt();
        Query q(db);
        q.SQL << u"SELECT RECDATE, KARICODE, KASICODE, KINGAKU, DATANO FROM Master"_s
              << u"WHERE RECDATE BETWEEN '%1-01-01' AND '%1-12-31' ORDER BY RECDATE"_s.arg(year);
        q.open();
        DataSource source(&q);
        // The grid carries the five fields with their captions and a 12-pixel font, which the
        // report is then given through SetDBGrid.
        TMyDBGrid grid;
        grid.setDataSource(&source);
        QList<TMyDBGridColumn> columns;
        for (const auto &[field, caption] : {std::pair{u"RECDATE"_s, u"日付"_s}, {u"KARICODE"_s, u"借方"_s},
                                             {u"KASICODE"_s, u"貸方"_s}, {u"KINGAKU"_s, u"金額"_s},
                                             {u"DATANO"_s, u"番号"_s}}) {
            TMyDBGridColumn column;
            column.fieldName = field;
            column.caption = caption;
            columns.append(column);
        }
        grid.setColumns(columns);
        QFont font = grid.font();
        font.setPixelSize(12);
        grid.setFont(font);
        TFrameAutoLightRep rep(*benchBook().caches);
        rep.SetDBGrid(&grid);
        rep.ItTitle->SetText(u"明細"_s);
        // The row count is taken before printing and reported as the report's size.
        const int rows = rep.RecordCount();
        const QString layer = child.work + u"/report.pdf"_s;
        const QString bare = child.work + u"/bare.pdf"_s;
        QString why;
        const double layerMs = warmThenTime([&] {
            QElapsedTimer t;
            t.start();
            // A failed print is only written to stderr, and only when there were rows; its time is
            // reported either way.
            if (!rep.PrintToPdf(layer, &why) && rows > 0)
                std::fprintf(stderr, "report failed: %s\n", qPrintable(why));
            return elapsedMs(t);
        });
        const double bareMs = warmThenTime([&] {
            QElapsedTimer t;
            t.start();
            bareWrite(*grid.dataModel(), rep, bare);
            return elapsedMs(t);
        });
        // Both PDFs are removed only after both timed runs.
        QFile::remove(layer);
        QFile::remove(bare);
        report("rows", rows);
        // A PageCount that is not positive is reported as 0.
        report("pages", rep.PageCount > 0 ? rep.PageCount : 0);
        report("layer", layerMs);
        report("bare", bareMs);
    };
    part.print = [](const Figures &empty, const Figures &large) {
        // Pages × 1000 / layer ms: 12 pages in 400 ms give 30.0; a zero time shows as "-".
        auto perSecond = [](const Figures &f) {
            return f.value(u"layer"_s) > 0 ? QString::number(f.value(u"pages"_s) * 1000.0 / f.value(u"layer"_s), 'f', 1)
                                           : u"-"_s;
        };
        row(u"grid report of a year's lines to PDF (rows)"_s, QString::number(empty.value(u"rows"_s)),
            QString::number(large.value(u"rows"_s)));
        row(u"  pages per second"_s, perSecond(empty), perSecond(large));
        // Only the large book decides: with no bare time r is 0, which is not met.
        const double r = large.value(u"bare"_s) > 0 ? large.value(u"layer"_s) / large.value(u"bare"_s) : 0;
        row(u"  report engine vs Qt drawing the texts"_s,
            ms(empty.value(u"layer"_s)) + u" / "_s + ms(empty.value(u"bare"_s)),
            ms(large.value(u"layer"_s)) + u" / "_s + ms(large.value(u"bare"_s)), ratio(r), u"<= 2x"_s, verdict(r > 0 && r <= 2.0));
    };
    return part;
}
