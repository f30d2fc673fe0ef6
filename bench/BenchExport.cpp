// Exporting a year's lines to a spreadsheet: the export layer (grid columns,
// formats, column widths, temporary file and rename) next to libxlsxwriter
// writing the same cells by itself. And the whole journal as exchange text,
// with the memory it holds while it writes.
#include "BenchParts.h"

#include <cstdio>

#include <QDate>
#include <QDir>
#include <QFile>
#include <xlsxwriter.h>

#include "GenerateBook.h"
#include "controls/MyDBGrid.h"
#include "imexport/ExportEntries.h"
#include "platform/db/DataSource.h"
#include "platform/db/Database.h"
#include "platform/db/Field.h"
#include "platform/db/Query.h"
#include "printing/ExcelExport.h"

using namespace Qt::StringLiterals;

namespace {

// Smallint, Integer, Float and Currency fields are written as numbers in the money format; every
// other type is written as a text cell.
bool numeric(const Field *f)
{
    return f->dataType() == FieldType::Smallint || f->dataType() == FieldType::Integer
        || f->dataType() == FieldType::Float || f->dataType() == FieldType::Currency;
}

// The same cells, formats and sheet as the export, written by the library alone.
void bareWrite(Query &q, const QString &path)
{
    // The path goes through the file system's encoding, while cell strings below are passed as
    // UTF-8.
    lxw_workbook *book = workbook_new(QFile::encodeName(path).constData());
    lxw_worksheet *sheet = workbook_add_worksheet(book, "明細");
    lxw_format *money = workbook_add_format(book);
    format_set_num_format(money, "#,##0;[Red]-#,##0");
    lxw_format *text = workbook_add_format(book);
    format_set_num_format(text, "@");
    // Row 0 holds the field names, unformatted, so data rows start at 1.
    for (int c = 0; c < q.fieldCount(); ++c)
        worksheet_write_string(sheet, 0, lxw_col_t(c), q.field(c)->fieldName().toUtf8().constData(), nullptr);
    lxw_row_t row = 1;
    // Starts from the first record again, since the query has already been read before this write.
    for (q.first(); !q.eof(); q.next(), ++row)
        for (int c = 0; c < q.fieldCount(); ++c) {
            Field *f = q.field(c);
            // Each cell is chosen by its field's type, as in the export layer's number and text
            // formats.
            if (numeric(f))
                worksheet_write_number(sheet, row, lxw_col_t(c), f->asFloat(), money);
            else
                worksheet_write_string(sheet, row, lxw_col_t(c), f->text().toUtf8().constData(), text);
        }
    // The workbook reaches the disk only when it is closed.
    workbook_close(book);
}

} // namespace

BenchPart benchExport()
{
    BenchPart part;
    part.name = u"export"_s;
    part.measure = [](const BenchChild &child) {
        Database db;
        db.open(GenerateBook::databasePath(child.book));
        // The year with the most lines.
        const QString busiest = db.scalar(u"SELECT substr(RECDATE, 1, 4) FROM Master WHERE DATANO <> 0 "
                                          "GROUP BY 1 ORDER BY COUNT(*) DESC LIMIT 1"_s).toString();
        // An empty book gives no row and so an empty string, and the current year is used instead.
        const int year = busiest.isEmpty() ? QDate::currentDate().year() : busiest.toInt();
        Query q(db);
        // The bounds are compared as text, so '2021-01-01' to '2021-12-31' covers the year only
        // for dates stored as ISO strings.
        q.SQL << u"SELECT RECDATE, KARICODE, KASICODE, KINGAKU, DATANO FROM Master"_s
              << u"WHERE RECDATE BETWEEN '%1-01-01' AND '%1-12-31' ORDER BY RECDATE"_s.arg(year);
        q.open();
        // Counted once here, this is the figure behind rows per second in the printed table.
        const int rows = q.recordCount();
        // The grid reads the query through this data source, so the export layer writes the same
        // columns and rows that bareWrite later writes straight from the query.
        DataSource source(&q);
        TMyDBGrid grid;
        grid.setDataSource(&source);
        TDBGridExcelExport ex;
        ex.DBGrid = &grid;
        ex.SheetName = u"明細"_s;
        const QString layer = child.work + u"/layer.xlsx"_s;
        const QString bare = child.work + u"/bare.xlsx"_s;
        QString why;
        const double layerMs = warmThenTime([&] {
            QElapsedTimer t;
            t.start();
            // A failed export only prints its reason, held in why, and its time is still reported.
            if (!ex.execute(layer, &why))
                std::fprintf(stderr, "export failed: %s\n", qPrintable(why));
            return elapsedMs(t);
        });
        const double bareMs = warmThenTime([&] {
            QElapsedTimer t;
            t.start();
            bareWrite(q, bare);
            return elapsedMs(t);
        });
        // Both workbooks are deleted at once so that neither stays in the child's work directory.
        QFile::remove(layer);
        QFile::remove(bare);
        const QString text = child.work + u"/journal.csv"_s;
        ExportOptions options;
        options.ownFormat = false;
        int lines = 0;
        const double textMs = warmThenTime([&] {
            QElapsedTimer t;
            t.start();
            lines = ExportEntries(db, options, text);
            return elapsedMs(t);
        });
        // The memory run is separate from the timed one: resident size is read first, the peak is
        // reset, and the growth is the new peak minus that resident size.
        const qint64 before = residentMemoryKb();
        resetPeakMemory();
        ExportEntries(db, options, text);
        const qint64 textGrow = peakMemoryKb() - before;
        QFile::remove(text);
        report("textRows", lines);
        report("text", textMs);
        report("textGrow", double(textGrow));
        report("rows", rows);
        report("layer", layerMs);
        report("bare", bareMs);
    };
    part.print = [](const Figures &empty, const Figures &large) {
        auto perSecond = [](const Figures &f) {
            // Rows per second is rows times 1000 over the layer's milliseconds, so 12000 rows in
            // 400 ms gives 30000; a zero time prints a dash.
            return f.value(u"layer"_s) > 0 ? QString::number(qRound(f.value(u"rows"_s) * 1000.0 / f.value(u"layer"_s)))
                                           : u"-"_s;
        };
        row(u"export a year's lines (rows)"_s, QString::number(empty.value(u"rows"_s)), QString::number(large.value(u"rows"_s)));
        row(u"  rows per second"_s, perSecond(empty), perSecond(large));
        // The ratio comes from the large book alone and is 0 when the bare time is 0.
        const double r = large.value(u"bare"_s) > 0 ? large.value(u"layer"_s) / large.value(u"bare"_s) : 0;
        row(u"  export layer vs bare libxlsxwriter"_s, ms(empty.value(u"layer"_s)) + u" / "_s + ms(empty.value(u"bare"_s)),
            ms(large.value(u"layer"_s)) + u" / "_s + ms(large.value(u"bare"_s)), ratio(r), u"<= 2x"_s, verdict(r <= 2.0));
        row(u"export the journal as CSV text (lines)"_s, QString::number(empty.value(u"textRows"_s)),
            QString::number(large.value(u"textRows"_s)));
        row(u"  time"_s, ms(empty.value(u"text"_s)), ms(large.value(u"text"_s)));
        row(u"  peak memory above the open book"_s, mb(empty.value(u"textGrow"_s)), mb(large.value(u"textGrow"_s)));
    };
    return part;
}
