/*
 * Writes a data grid, a table view or up to five money tables into a new .xlsx workbook through
 * libxlsxwriter. RunExcelExport asks the exporter's hasData(), takes a path from the save dialog
 * and calls execute(). execute() opens a SafeSaveFile, creates the workbook and one sheet, calls
 * the subclass's Export() and then applyWidths(), and commits the file only after the workbook
 * closed without error. Each Export() writes through the shared m_book and m_sheet, records text
 * widths with widen() and reports rows through progress(), which can end the export with EAbort.
 * Each library error becomes an Exception that execute() returns as the message in *why.
 */
#include "printing/ExcelExport.h"

#include <optional>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHeaderView>
#include <QScopeGuard>
#include <QTableView>
#include <xlsxwriter.h>

#include "controls/CurrencyGrid.h"
#include "controls/CurrencyGridModel.h"
#include "controls/MyDBGrid.h"
#include "engine/MyRegistryIniFile.h"
#include "platform/db/Abort.h"
#include "platform/db/DataSet.h"
#include "platform/db/Field.h"
#include "platform/system/Exception.h"
#include "platform/system/Folders.h"
#include "platform/system/SafeSaveFile.h"
#include "platform/system/WriteFailure.h"
#include "platform/ui/Dialogs.h"
#include "printing/GridRows.h"
#include "printing/PrintProgress.h"
#include "printing/WrittenFile.h"

namespace {

// Number formats for amounts: thousands separators, negatives in red with a minus sign. The second
// keeps two decimals and is the one used when Decimal is set.
const char *kMoney = "#,##0;[Red]-#,##0";
const char *kMoneyDot = "#,##0.00;[Red]-#,##0.00";

// Display width in spreadsheet character units: wide (CJK) characters count two.
double textWidth(const QString &text)
{
    double width = 0;
    // Every code point from U+1100 up counts as wide, so "日付 1" measures 2 + 2 + 1 + 1 = 6.
    for (const QChar ch : text)
        width += ch.unicode() >= 0x1100 ? 2.0 : 1.0;
    return width;
}

// Only these four field types count as numbers. Dates are tested separately by the caller, and
// every other type goes out as text.
bool isNumeric(const Field *field)
{
    switch (field->dataType()) {
    case FieldType::Smallint:
    case FieldType::Integer:
    case FieldType::Float:
    case FieldType::Currency:
        return true;
    default:
        return false;
    }
}

// The number a cell shows through a text event, when its text is one: an
// amount formatted for the eye ("77,100") is still that amount, while a code
// shown as its name is not a number at all.
std::optional<double> shownNumber(const QString &shown, double value)
{
    // Surrounding spaces and separators go before parsing: " 77,100 " becomes "77100", which
    // parses to 77100 and matches a value of 77100.0.
    QString t = shown.trimmed();
    t.remove(u',');
    bool ok = false;
    const double number = t.toDouble(&ok);
    // A text that does not parse, or parses to a number 0.005 or more away from the field's value,
    // is not that value. "現金" fails to parse, and "1,234" shown for 1234.5 differs by 0.5.
    if (!ok || std::abs(number - value) >= 0.005)
        return std::nullopt;
    return number;
}

// A date as the sheet's date value.
lxw_datetime sheetDate(const QDate &d)
{
    // The time parts are zero, so the cell holds the date alone at midnight.
    return lxw_datetime{d.year(), d.month(), d.day(), 0, 0, 0};
}

QString libraryText(int error)
{
    // Turns a libxlsxwriter error code into the library's own description of it.
    return QString::fromUtf8(lxw_strerror(lxw_error(error)));
}

QString cannotWriteText(const QString &path, const QString &reason)
{
    return CannotWriteText(QStringLiteral("表計算ファイル「%1」を書けませんでした。").arg(QDir::toNativeSeparators(path)), 0,
                           reason);
}

} // namespace

void SetOpenExportedWorkbook(bool open)
{
    // Shares the switch used for PDF files, so both kinds of written file are opened together or
    // not at all.
    SetOpenWrittenFiles(open);
}

// Decimal is true only when the currency decimals are exactly 2; any other count gives the
// whole-number money format.
TCustomExcelExport::TCustomExcelExport()
    : Decimal(CurrencyGridModel::currencyDecimals() == 2)
{
}

QString TCustomExcelExport::CellAddress(int col, int row)
{
    // A zero or negative column or row gives an empty string rather than an address.
    if (col < 1 || row < 1)
        return {};
    QString letters;
    // Columns are counted in base 26 with no zero digit. For col 28, (27 % 26) gives B, then c =
    // 27 / 26 = 1 gives A, so "AB". Col 26 gives Z alone, and row 5 then makes "$AB$5".
    for (int c = col; c > 0; c = (c - 1) / 26)
        letters.prepend(QChar(u'A' + (c - 1) % 26));
    return QStringLiteral("$%1$%2").arg(letters).arg(row);
}

void TCustomExcelExport::check(int error, const char *what) const
{
    // Any code other than LXW_NO_ERROR throws. `what` names the kind of item that failed and
    // appears in the message.
    if (error != LXW_NO_ERROR)
        throw Exception(QStringLiteral("表計算ファイルに%1を書けませんでした。\n\n（詳細）%2")
                            .arg(QString::fromUtf8(what), libraryText(error)));
}

void TCustomExcelExport::progress(qint64 done, qint64 total)
{
    // Outside execute() there is no progress window and the call does nothing.
    if (m_progress)
        m_progress->step(done, total);
}

lxw_format *TCustomExcelExport::addFormat()
{
    // Formats belong to the workbook and go with it when it closes. A null result means the
    // library could not allocate one.
    lxw_format *format = workbook_add_format(m_book);
    if (!format)
        throw Exception(QStringLiteral("表計算ファイルの書式を作れませんでした（メモリー不足）。"));
    return format;
}

lxw_format *TCustomExcelExport::moneyFormat(bool withDot)
{
    lxw_format *format = addFormat();
    format_set_num_format(format, withDot ? kMoneyDot : kMoney);
    return format;
}

void TCustomExcelExport::widen(int col, const QString &text)
{
    // The list grows on demand. Columns never widened stay at 0 and are skipped by applyWidths().
    if (col >= m_widths.size())
        m_widths.resize(col + 1, 0.0);
    m_widths[col] = std::max(m_widths[col], textWidth(text));
}

void TCustomExcelExport::applyWidths()
{
    // The library has no autofit: each column gets the widest text it holds,
    // with a little room, within sensible bounds.
    for (int c = 0; c < m_widths.size(); ++c) {
        if (m_widths[c] <= 0)
            continue;
        // Two characters of room are added, then the width is kept between 4 and 80. A caption
        // "日付" (4) gives 6, a width of 1 gives 4, and a memo measuring 120 gives 80.
        worksheet_set_column(m_sheet, lxw_col_t(c), lxw_col_t(c), std::clamp(m_widths[c] + 2.0, 4.0, 80.0), nullptr);
    }
}

bool TCustomExcelExport::execute(const QString &path, QString *why)
{
    // Widths from a previous run must not carry into this workbook when the same exporter is used
    // again.
    m_widths.clear();
    // The library writes the workbook by name into the safe file's temporary
    // name; the file goes in place only when the library reports it complete.
    SafeSaveFile file(path);
    // A safe file that cannot be created is reported before any workbook or progress window
    // exists.
    if (!file.open()) {
        if (why)
            *why = cannotWriteText(path, file.errorString());
        return false;
    }
    TPrintProgress progress(QStringLiteral("表計算ファイルに書き出しています"), nullptr);
    m_progress = &progress;
    // The progress window lives on this stack frame. The guard clears the pointer on every way
    // out, so progress() never reaches a destroyed window.
    const auto forget = qScopeGuard([this] { m_progress = nullptr; });
    lxw_workbook_options options = {};
    // Constant memory mode is switched on only for exporters that set RowsInOrder, since the
    // library then takes each row only once and in order.
    options.constant_memory = RowsInOrder ? LXW_TRUE : LXW_FALSE;
    // The library's own scratch files go to this user's folder, not the
    // shared one.
    const QByteArray scratch = QFile::encodeName(Folders::tempWorkFolder());
    // scratch outlives the workbook, so the pointer handed to the library stays valid until
    // workbook_close. An empty folder name leaves the library's own default.
    if (!scratch.isEmpty())
        options.tmpdir = const_cast<char *>(scratch.constData());
    // The library opens the file itself by name: the safe file's temporary name, encoded for the
    // file system.
    const QByteArray tempName = QFile::encodeName(file.tempName());
    m_book = workbook_new_opt(tempName.constData(), &options);
    // Closes a workbook left open by a failure so the library frees it and the temporary file can
    // be dropped. After a successful close m_book is already null and this does nothing.
    const auto dropBook = [this] {
        if (m_book) {
            // Closing writes the file; it is thrown away with the safe file.
            workbook_close(m_book);
            m_book = nullptr;
            m_sheet = nullptr;
        }
    };
    try {
        // A workbook that could not be created is reported with no library reason.
        if (!m_book)
            throw Exception(cannotWriteText(path, QString()));
        // Sheet names are cut to 31 characters, then each character a sheet name may not hold
        // becomes "_": "売上[3月]" becomes "売上_3月_".
        QString sheetName = HeadingWithoutSortMark(SheetName).left(31);
        for (const QChar bad : {u'[', u']', u':', u'*', u'?', u'/', u'\\'})
            sheetName.replace(bad, u'_');
        // A title that held only a sort mark or spaces falls back to Sheet1.
        if (sheetName.isEmpty())
            sheetName = QStringLiteral("Sheet1");
        m_sheet = workbook_add_worksheet(m_book, sheetName.toUtf8().constData());
        if (!m_sheet)
            throw Exception(QStringLiteral("表計算ファイルにシート「%1」を作れませんでした。").arg(sheetName));
        // Widths are applied only after Export(), once every cell has been seen.
        Export();
        applyWidths();
        // m_book is cleared right after closing, whether or not the close succeeded, so dropBook()
        // in the handlers below never closes it a second time.
        const lxw_error closed = workbook_close(m_book);
        m_book = nullptr;
        m_sheet = nullptr;
        if (closed != LXW_NO_ERROR)
            throw Exception(cannotWriteText(path, libraryText(closed)));
        // The target is replaced only now, after the library reported the complete workbook.
        if (!file.commit())
            throw Exception(cannotWriteText(path, file.errorString()));
        return true;
    } catch (const EAbort &) {
        // キャンセル: nothing is written and the user needs no message.
        dropBook();
        // cancelWriting drops the temporary file and leaves any old file at path as it was.
        file.cancelWriting();
        if (why)
            why->clear();
        return false;
    } catch (const Exception &e) {
        dropBook();
        file.cancelWriting();
        // Each Exception message, including library errors raised by check(), reaches the caller
        // unchanged.
        if (why)
            *why = e.message();
        return false;
    }
}

// ---- data grid ------------------------------------------------------------

bool TDBGridExcelExport::hasData()
{
    // A missing grid or data set, or a closed one, also counts as nothing to export.
    DataSet *ds = DBGrid ? DBGrid->dataSet() : nullptr;
    // An empty list gives no workbook of titles only: the user is told instead.
    return ds && ds->isActive() && !ds->isEmpty();
}

void TDBGridExcelExport::Export()
{
    DataSet *ds = DBGrid->dataSet();
    // A number shown through a text event is written as the number when the
    // text is one (a formatted amount), as the text otherwise (a code shown
    // as its name).
    struct Col { Field *field; QString caption; bool numeric; bool shownAsText; bool date; };
    QList<Col> cols;
    QList<TMyDBGridColumn> columns = DBGrid->columns();
    if (columns.isEmpty()) {
        // A grid without columns of its own shows every visible field.
        for (int i = 0; i < ds->fieldCount(); ++i) {
            if (!ds->field(i)->visible())
                continue;
            // Only the field name is filled in, so the empty caption makes the title come from the
            // field's display label below.
            TMyDBGridColumn column;
            column.fieldName = ds->field(i)->fieldName();
            columns.append(column);
        }
    }
    for (const TMyDBGridColumn &column : std::as_const(columns)) {
        // Fields are looked up by name, so a column naming a field the data set lacks gets null
        // here.
        Field *field = ds->findField(column.fieldName);
        // A column without a field has nothing to give; it is left out.
        if (!column.visible || !field)
            continue;
        const bool date = field->dataType() == FieldType::Date;
        const bool numeric = isNumeric(field);
        // The title drops any sort mark. A numeric field with an OnGetText handler is marked
        // shownAsText.
        cols.append({field, HeadingWithoutSortMark(column.caption.isEmpty() ? field->displayLabel() : column.caption),
                     numeric, numeric && bool(field->OnGetText), date});
    }
    // The formats shared by all cells: a thin line under the titles, the money format, the "@"
    // text format and a year/month/day date format.
    lxw_format *title = addFormat();
    format_set_bottom(title, LXW_BORDER_THIN);
    lxw_format *money = moneyFormat(Decimal);
    lxw_format *text = addFormat();
    format_set_num_format(text, "@");
    lxw_format *dateFormat = addFormat();
    format_set_num_format(dateFormat, "yyyy/mm/dd");

    for (int c = 0; c < cols.size(); ++c) {
        check(worksheet_write_string(m_sheet, 0, lxw_col_t(c), cols[c].caption.toUtf8().constData(), title), "見出し");
        widen(c, cols[c].caption);
        // Non-date columns get a default format so that cells the user fills in later follow the
        // column. Plain numbers get money, and everything else gets text, including numbers shown
        // through a text event. Date columns keep the sheet default.
        if (!cols[c].date)
            check(worksheet_set_column(m_sheet, lxw_col_t(c), lxw_col_t(c), LXW_DEF_COL_WIDTH,
                                       cols[c].numeric && !cols[c].shownAsText ? money : text), "列の書式");
    }
    // Row 0, the titles, stays in view while scrolling.
    worksheet_freeze_panes(m_sheet, 1, 0);

    // The rows as the grid shows them, read without moving the data set: an
    // export posts, cancels or scrolls nothing of what the user is editing.
    // The new-entry row nobody typed into is no line and is left out.
    const int blank = BlankNewEntryRow(DBGrid);
    const bool inserting = ds->state() == DataSetState::Insert;
    // While a record is being inserted, one more row is counted for the new record itself.
    const int rows = ds->recordCount() + (inserting ? 1 : 0);
    // Sheet rows advance only for rows actually written, so skipped rows leave no gaps.
    lxw_row_t row = 1;
    for (int r = 0; r < rows; ++r) {
        if (r == blank)
            continue;
        // Outside the record scope below: a repaint of the grid while the
        // progress is shown must see the data set as it is.
        progress(r, rows);
        const int recNo = r + 1;
        QVector<QVariant> values;
        std::optional<DataSet::RecordScope> scope;
        // The current record (also one being edited or inserted) is its buffer.
        if (ds->recNo() != recNo || (ds->isEmpty() && !inserting)) {
            // While inserting, the rows after the new record sit one place lower among the stored
            // records. With the insert at recNo 3, grid row 5 is stored record 4; rows before it
            // keep their number.
            const int fetchNo = inserting && recNo > ds->recNo() ? recNo - 1 : recNo;
            // A record that cannot be fetched is skipped without taking a sheet row.
            if (!ds->fetchRecord(fetchNo, values))
                continue;
            // The scope holds the fetched values and lives to the end of this row's iteration,
            // while the fields below are read.
            scope.emplace(*ds, &values);
        }
        for (int c = 0; c < cols.size(); ++c) {
            Field *field = cols[c].field;
            const QVariant value = field->value();
            // Null cells are left empty, not written as zero or as blank text.
            if (!value.isValid() || value.isNull())
                continue;
            if (cols[c].date) {
                const QDate d = value.toDate();
                if (!d.isValid())
                    continue;
                lxw_datetime dt = sheetDate(d);
                check(worksheet_write_datetime(m_sheet, row, lxw_col_t(c), &dt, dateFormat), "日付");
                // Dates are widened by a fixed ten-character sample, the width of the yyyy/mm/dd
                // format.
                widen(c, QStringLiteral("0000/00/00"));
                continue;
            }
            if (cols[c].numeric) {
                // Currency fields go through their own type to double; the other numeric types go
                // through asFloat().
                const double number = field->dataType() == FieldType::Currency ? field->asCurrency().toDouble() : field->asFloat();
                const QString shown = field->text();
                // The value is written as a number when the field has no text event, or when its
                // text reads back as the same amount. Otherwise the shown text falls through to
                // the string branch below.
                if (!cols[c].shownAsText || shownNumber(shown, number)) {
                    check(worksheet_write_number(m_sheet, row, lxw_col_t(c), number, money), "数値");
                    // The extra "-" keeps room for a minus sign: "77,100" reserves 7 characters.
                    widen(c, field->displayText() + QStringLiteral("-"));
                    continue;
                }
            }
            const QString shown = field->text();
            // An empty shown text writes nothing.
            if (shown.isEmpty())
                continue;
            check(worksheet_write_string(m_sheet, row, lxw_col_t(c), shown.toUtf8().constData(), text), "文字");
            widen(c, shown);
        }
        ++row;
    }
}

// ---- table view ---------------------------------------------------------------

bool TTableViewExcelExport::hasData()
{
    const QAbstractItemModel *model = View ? View->model() : nullptr;
    // A model with no rows yet but more to fetch counts as having data; a model without columns
    // does not.
    return model && (model->rowCount() > 0 || model->canFetchMore(QModelIndex())) && model->columnCount() > 0;
}

void TTableViewExcelExport::Export()
{
    QAbstractItemModel *model = View->model();
    // Every pending row is fetched before rowCount() is read, so the count covers the whole list.
    FetchAllRows(model);
    const QHeaderView *header = View->horizontalHeader();
    const int rows = model->rowCount();
    QList<int> cols;   // model columns in the order the user sees them
    for (int v = 0; v < header->count(); ++v) {
        // Visual positions are turned into model columns, leaving out hidden and zero-width
        // sections. If the user dragged model column 2 to the front, cols starts with 2.
        const int c = header->logicalIndex(v);
        if (c >= 0 && !View->isColumnHidden(c) && header->sectionSize(c) > 0)
            cols.append(c);
    }
    lxw_format *title = addFormat();
    format_set_bottom(title, LXW_BORDER_THIN);
    lxw_format *money = moneyFormat(Decimal);
    lxw_format *text = addFormat();
    format_set_num_format(text, "@");
    lxw_format *dateFormat = addFormat();
    format_set_num_format(dateFormat, "yyyy/mm/dd");
    // The sheet's general format: a count shows as the number it is.
    lxw_format *plain = addFormat();
    QList<bool> plainNumbers;

    for (int x = 0; x < cols.size(); ++x) {
        // plainNumbers is indexed like cols, by sheet column.
        plainNumbers << model->headerData(cols[x], Qt::Horizontal, PlainNumberColumnRole).toBool();
        const QString caption =
            HeadingWithoutSortMark(model->headerData(cols[x], Qt::Horizontal, Qt::DisplayRole).toString());
        check(worksheet_write_string(m_sheet, 0, lxw_col_t(x), caption.toUtf8().constData(), title), "見出し");
        widen(x, caption);
        // The column's kind is that of its first typed value; blank cells of a
        // money column stay money cells for what the user types into them.
        bool numeric = false, date = false;
        // Only the first non-null value is looked at. A column whose first value is text is a text
        // column even if later values are numbers.
        for (int r = 0; r < rows; ++r) {
            const QVariant v = model->data(model->index(r, cols[x]), Qt::EditRole);
            if (!v.isValid() || v.isNull())
                continue;
            date = v.typeId() == QMetaType::QDate;
            numeric = v.typeId() == QMetaType::Double || v.typeId() == QMetaType::Int
                || v.typeId() == QMetaType::LongLong;
            break;
        }
        // The column default matters only for cells left empty; written cells take their format
        // from their own value below.
        if (!date)
            check(worksheet_set_column(m_sheet, lxw_col_t(x), lxw_col_t(x), LXW_DEF_COL_WIDTH,
                                       numeric ? (plainNumbers.at(x) ? plain : money) : text),
                  "列の書式");
    }
    worksheet_freeze_panes(m_sheet, 1, 0);

    // Rows go in model order, each once, as the RowsInOrder set by this class's constructor
    // requires.
    for (int r = 0; r < rows; ++r) {
        progress(r, rows);
        const lxw_row_t row = lxw_row_t(r + 1);
        for (int x = 0; x < cols.size(); ++x) {
            const QModelIndex index = model->index(r, cols[x]);
            const QVariant value = model->data(index, Qt::EditRole);
            if (!value.isValid() || value.isNull())
                continue;
            // Each cell's own EditRole type decides how it is written, whatever column kind was
            // chosen above.
            const int type = value.typeId();
            if (type == QMetaType::QDate) {
                const QDate d = value.toDate();
                if (!d.isValid())
                    continue;
                lxw_datetime dt = sheetDate(d);
                check(worksheet_write_datetime(m_sheet, row, lxw_col_t(x), &dt, dateFormat), "日付");
                widen(x, QStringLiteral("0000/00/00"));
            } else if (type == QMetaType::Double || type == QMetaType::Int || type == QMetaType::LongLong) {
                // Int and LongLong values are written as doubles. The plain format shows counts
                // without separators or rounding.
                check(worksheet_write_number(m_sheet, row, lxw_col_t(x), value.toDouble(),
                                             plainNumbers.at(x) ? plain : money),
                      "数値");
                widen(x, model->data(index, Qt::DisplayRole).toString() + QStringLiteral("-"));
            } else {
                const QString shown = model->data(index, Qt::DisplayRole).toString();
                if (shown.isEmpty())
                    continue;
                check(worksheet_write_string(m_sheet, row, lxw_col_t(x), shown.toUtf8().constData(), text), "文字");
                widen(x, shown);
            }
        }
    }
}

// ---- money tables ------------------------------------------------------------

bool TCurrencyGridExcelExport::hasData()
{
    // The handler may replace table 1. The result is stored back in Grid[0] so that Export()
    // writes the same grid without asking again.
    TCurrencyGrid *first = Grid[0];
    if (OnGetGrid)
        OnGetGrid(0, first);
    Grid[0] = first;
    return first && first->rowCount() > 0 && first->colCount() > 0;
}

void TCurrencyGridExcelExport::Export()
{
    // With a header, its text goes in A1 and every table moves down two rows to make room.
    const int headerRows = Header.isEmpty() ? 0 : 2;
    // Table 1 was asked for by hasData().
    writeTable(Grid[0], ColOffSet[0], RowOffSet[0] + headerRows, FixedColor[0]);
    int written = 1;
    // Tables 2 to 5 are asked for in turn, and the first null one ends the list, so tables after
    // it are never written. written counts table 1 plus each table written here, because break
    // skips the increment.
    for (int n = 1; n < 5; ++n, ++written) {
        if (OnGetGrid)
            OnGetGrid(n, Grid[n]);
        if (!Grid[n])
            break;
        writeTable(Grid[n], ColOffSet[n], RowOffSet[n] + headerRows, FixedColor[n]);
    }
    // Panes are frozen only for a lone table: the handler may supply a second
    // table only when it is asked, so this is decided after all are written.
    if (written == 1)
        worksheet_freeze_panes(m_sheet, lxw_row_t(m_freezeRow), lxw_col_t(m_freezeCol));
    if (!Header.isEmpty()) {
        // The header is written last, without a format, into A1.
        check(worksheet_write_string(m_sheet, 0, 0, Header.toUtf8().constData(), nullptr), "見出し");
    }
}

void TCurrencyGridExcelExport::writeTable(TCurrencyGrid *grid, int C, int R, const QColor &fixed)
{
    const int n = grid->colCount();
    const int m = grid->rowCount();
    const int fr = grid->fixedRows();
    const int fc = grid->fixedCols();
    // One stacked row makes the whole table use two sheet rows per grid row, the second for the
    // stack value. H and Hf count sheet rows: 10 rows with 1 fixed row and any stack give H = 20
    // and Hf = 2.
    bool anyStack = false;
    for (int r = 0; r < m && !anyStack; ++r)
        anyStack = grid->getRowStack(r);
    const int per = anyStack ? 2 : 1;
    const int H = m * per;
    const int Hf = fr * per;

    // One format per distinct look: libxlsxwriter formats are whole cell
    // styles, so fill, lines, alignment and number format are combined here.
    struct Key { QRgb fill; bool money; int align; bool dotBottom; bool top, bottom, left, right; };
    QHash<QString, lxw_format *> cache;
    auto formatFor = [&](const Key &k) {
        // The key becomes a string for the hash. Equal keys share one workbook format, so even a
        // large table adds only a few formats.
        const QString id = QStringLiteral("%1/%2/%3/%4/%5%6%7%8").arg(k.fill).arg(k.money).arg(k.align).arg(k.dotBottom)
                               .arg(k.top).arg(k.bottom).arg(k.left).arg(k.right);
        auto it = cache.find(id);
        if (it != cache.end())
            return *it;
        lxw_format *f = addFormat();
        // QRgb carries alpha in its top byte; only the red, green and blue bytes go to the
        // library.
        format_set_bg_color(f, lxw_color_t(k.fill & 0xFFFFFF));
        format_set_pattern(f, LXW_PATTERN_SOLID);
        if (k.money)
            format_set_num_format(f, Decimal ? kMoneyDot : kMoney);
        // An align of -1 sets no alignment and leaves the spreadsheet's own default.
        if (k.align == 1)
            format_set_align(f, LXW_ALIGN_RIGHT);
        else if (k.align == 2)
            format_set_align(f, LXW_ALIGN_CENTER);
        else if (k.align == 0)
            format_set_align(f, LXW_ALIGN_LEFT);
        // A thin bottom line wins over a dotted one. With neither, the bottom has no border.
        format_set_bottom(f, k.bottom ? LXW_BORDER_THIN : k.dotBottom ? LXW_BORDER_DOTTED : LXW_BORDER_NONE);
        format_set_top(f, k.top ? LXW_BORDER_THIN : LXW_BORDER_NONE);
        // Inner column edges are dotted. Only the outer edges and the edge after the fixed columns
        // are thin.
        format_set_left(f, k.left ? LXW_BORDER_THIN : LXW_BORDER_DOTTED);
        format_set_right(f, k.right ? LXW_BORDER_THIN : LXW_BORDER_DOTTED);
        cache.insert(id, f);
        return f;
    };

    for (int r = 0; r < m; ++r) {
        // Data rows alternate colours by grid row, with RowEvenColor on row 0. Fixed cells take
        // the table's own colour instead.
        const QColor rowFill = (r % 2) ? RowOddColor : RowEvenColor;
        for (int sub = 0; sub < per; ++sub) {
            // sheetRow places the line on the sheet. tableRow counts sheet rows within the table
            // for the border tests. The second line of a pair (sub 1) holds the stack value.
            const int sheetRow = R + r * per + sub;   // 0-based
            const int tableRow = r * per + sub;
            const bool stackRow = sub == 1;
            for (int c = 0; c < n; ++c) {
                Key k{};
                const bool fixedCell = r < fr || c < fc;
                k.fill = (fixedCell ? fixed : rowFill).rgb();
                // A cell with text of its own is a text cell. One without text is a money cell,
                // and so is every stack line.
                const bool ownText = !grid->cells(c, r).isEmpty();
                const Currency value = grid->getValue(c, r);
                k.money = stackRow || !ownText;
                k.align = -1;
                // Only text cells on a value line use the grid's alignment. In a stacked table
                // only centring is kept, and other alignments are left to the default.
                if (!stackRow && ownText) {
                    const int a = int(grid->getCellAlignment(c, r));
                    k.align = anyStack && a != 2 ? -1 : a;
                }
                // Dotted bottoms separate grid rows. In a stacked table only the stack line has
                // one, so a value line and its stack line read as one cell.
                k.dotBottom = !anyStack || stackRow;
                k.top = tableRow == 0;
                // A thin bottom line goes after the table's last sheet row and after its last
                // fixed sheet row; with Hf = 2, the second falls on tableRow 1.
                k.bottom = tableRow == H - 1 || (Hf > 0 && tableRow == Hf - 1);
                k.left = c == 0;
                k.right = c == n - 1 || (fc > 0 && c == fc - 1);
                lxw_format *f = formatFor(k);
                const lxw_row_t y = lxw_row_t(sheetRow);
                const lxw_col_t x = lxw_col_t(C + c);
                if (stackRow) {
                    const Currency stack = grid->getStackValue(c, r);
                    // A zero stack is written as a blank cell carrying the format, so fill and
                    // borders still show.
                    if (stack.isZero())
                        check(worksheet_write_blank(m_sheet, y, x, f), "空欄");
                    else
                        check(worksheet_write_number(m_sheet, y, x, stack.toDouble(), f), "金額");
                } else if (!ownText && !value.isZero()) {
                    check(worksheet_write_number(m_sheet, y, x, value.toDouble(), f), "金額");
                    widen(C + c, grid->displayText(c, r) + QStringLiteral("-"));
                } else {
                    const QString shown = grid->displayText(c, r);
                    if (shown.isEmpty())
                        check(worksheet_write_blank(m_sheet, y, x, f), "空欄");
                    else
                        check(worksheet_write_string(m_sheet, y, x, shown.toUtf8().constData(), f), "文字");
                    // Value and text lines are widened; stack lines are not.
                    widen(C + c, shown);
                }
            }
        }
    }
    // The freeze point for this table is just below its fixed rows and right of its fixed columns,
    // in sheet coordinates.
    m_freezeRow = R + Hf;
    m_freezeCol = C + fc;
}

// ---- the page side ----------------------------------------------------------

bool RunExcelExport(TCustomExcelExport &exporter, const QString &defaultName, TMyRegistryIniFile *reg)
{
    // Checked before the dialog, so with nothing to export no file is asked for or made.
    if (!exporter.hasData()) {
        ShowMessage(QStringLiteral("出力するデータがありません。"));
        return false;
    }
    QString folder = QDir::homePath();
    if (reg)
        folder = reg->readString(QStringLiteral("Export"), QStringLiteral("Folder"), folder);
    // The remembered folder is used only while it still exists as a folder; otherwise the home
    // folder is used.
    if (!QFileInfo(folder).isDir())
        folder = QDir::homePath();
    const QString name = HeadingWithoutSortMark(defaultName);
    // The proposed name is the default name without its sort mark, plus .xlsx, in that folder.
    QString path = SaveFileDialog(nullptr, QStringLiteral("エクセルへ"), folder + u'/' + name + QStringLiteral(".xlsx"),
                                  QStringLiteral("Excel ブック (*.xlsx)"), QStringLiteral("xlsx"));
    if (path.isEmpty())
        return false;
    // The extension is added when the user typed a name without it, with case ignored.
    if (!path.endsWith(QStringLiteral(".xlsx"), Qt::CaseInsensitive))
        path += QStringLiteral(".xlsx");
    QString why;
    if (!exporter.execute(path, &why)) {
        // An export cancelled by the user ends without a word.
        if (!why.isEmpty())
            MessageDlg(why, MsgDlgType::Error, mbOK);
        return false;
    }
    // The folder is remembered only after a successful export. Failing to store it is told to the
    // user, but the export is not undone and the result stays true.
    if (reg) try {
        reg->WriteStringAndUpdate(QStringLiteral("Export"), QStringLiteral("Folder"), QFileInfo(path).absolutePath());
    } catch (const Exception &e) {
        ShowMessage(QStringLiteral("保存したフォルダーを覚えておけませんでした：%1").arg(e.message()));
    }
    ShowWrittenFile(path);
    return true;
}
