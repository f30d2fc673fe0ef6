/*
 * Edits a book's calendar in one dialog with two grids: the days of one year from DateList, and
 * the rules in DateMast that days are generated from, switched by FrBtnDayDefClick. Both grids sit
 * on EditableRows models that snapshot their rows before each change, so undo, cancel-all and the
 * unsaved-change question all work from the length of that log. Save commits the open cell editor
 * and writes the shown grid's deletes, inserts and updates in one immediate transaction. It then
 * resets the model from the written rows, calls OnDataSaved and reloads the holiday cache. A typed
 * year is read when the box is activated or its editing ends: the old year is saved, and the new
 * one is loaded and generated from the rules when it has no days.
 */
#include "dialogs/FormCalender.h"

#include <algorithm>

#include <QAbstractTableModel>
#include <QApplication>
#include <QBrush>
#include <QComboBox>
#include <QDate>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QShowEvent>
#include <QTableView>
#include <QVBoxLayout>

#include "controls/EscapeDropsTyping.h"
#include "controls/PickListDelegate.h"
#include "controls/YearMonthText.h"
#include "engine/HimokuCache.h"
#include "engine/BookData.h"
#include "engine/FormatSettings.h"
#include "engine/NameRules.h"
#include "engine/RecordNumbers.h"
#include "engine/Vocabulary.h"
#include "platform/db/Database.h"
#include "platform/ui/Dialogs.h"

using namespace Qt::StringLiterals;

void TFormCalender::SaveThrough(TBookData &book)
{
    // The calendar writes the book through its own statements: the session
    // learns of it as of any other change, and its tables are flushed so that
    // they and the next backup see the new days.
    OnDataSaved = [&book] {
        // The lambda holds book by reference, so book must outlive every later save of this form.
        book.DataChanged = true;
        book.Reopen();
    };
}

namespace {

const QString kDaysNote = u"春分の日、秋分の日は毎年変動し修正が必要な場合があります。よろしかったら保存してください。"_s;
const QString kRulesNote = u"よろしかったら保存してください。"_s;
const QString kDayDefCaption = u"休日の定義"_s;
const QString kBackCaption = u"戻る"_s;

// How long a day's note may be, in characters as a name is counted.
constexpr int kCommentLength = 40;

// Whether a typed name or note fits its rule; one that does not is refused
// where it is typed (the cell's editor says why), never cut.
bool fits(const QString &text, int length)
{
    // Length is counted by NameLength, not by QString::size, so the limit follows the book's own
    // count of characters.
    return NameLength(text) <= length;
}

// Short weekday name of the rules' weekday number (1 Sunday .. 7 Saturday).
QString yobiName(int yobi)
{
    // Rules number Sunday 1, while QLocale::dayName numbers Monday 1 to Sunday 7. So rule 1 maps
    // to 7, and rule 2 (Monday) maps to 1.
    return QLocale().dayName(yobi == 1 ? 7 : yobi - 1, QLocale::ShortFormat); // Qt: 1 Monday .. 7 Sunday
}

QStringList dayKindNames()
{
    QStringList names;
    // The list keeps the order of DayKindNames, so index i parses back to kind i.
    for (QStringView n : DayKindNames)
        names << n.toString();
    return names;
}

// A typed day-kind name; any other text is 7 (その他).
int parseDayKind(const QString &text)
{
    const int i = dayKindNames().indexOf(text.trimmed());
    return i < 0 ? 7 : i;
}

// "-" stands for 0 ("any") in the rule columns.
QString anyText(int value)
{
    return value == 0 ? u"-"_s : QString::number(value);
}

bool parseAny(const QString &text, int low, int high, int &value)
{
    const QString t = text.trimmed();
    // A blank or "-" becomes 0, the rule columns' "any".
    if (t.isEmpty() || t == u"-") {
        value = 0;
        return true;
    }
    bool ok = false;
    const int v = t.toInt(&ok);
    // An out-of-range number, such as month 13, is refused, and value keeps what it held.
    if (!ok || v < low || v > high)
        return false;
    value = v;
    return true;
}

// Dates typed as yy/mm/dd (the form the rule grid shows) or in full; a blank or
// an untouched mask ("  /  /  ") clears the date.
bool parseDate(const QString &text, QDate &date)
{
    QString t = text;
    // Spaces and underscores are stripped first, so a partly filled mask such as "24/_3/20" parses
    // as "24/3/20".
    t.remove(u' ');
    t.remove(u'_');
    // If nothing but slashes is left, the date is cleared, and the call still succeeds.
    if (QString(t).remove(u'/').isEmpty()) {
        date = QDate();
        return true;
    }
    // The formats are tried in order: four-digit year with slashes, then ISO, then two-digit year.
    QDate d = QDate::fromString(t, u"yyyy/M/d"_s);
    if (!d.isValid())
        d = QDate::fromString(t, Qt::ISODate);
    if (!d.isValid()) {
        d = QDate::fromString(t, u"yy/M/d"_s);
        // A "yy" year comes back in the 1900s, so 100 years are added. "24/3/20" becomes
        // 1924-03-20 and then 2024-03-20, and "99/1/1" becomes 2099-01-01.
        if (d.isValid() && d.year() < 2000)
            d = d.addYears(100);
    }
    if (!d.isValid())
        return false;
    date = d;
    return true;
}

QColor weekdayColor(const QDate &date)
{
    // An invalid date, as on a blank new row, is drawn black.
    if (date.isValid() && date.dayOfWeek() == Qt::Sunday)
        return Qt::red;
    if (date.isValid() && date.dayOfWeek() == Qt::Saturday)
        return Qt::blue;
    return Qt::black;
}

QVariant dateParam(const QDate &date)
{
    // Dates are bound as ISO text, and an invalid date is bound as SQL null.
    return date.isValid() ? QVariant(date.toString(Qt::ISODate)) : QVariant();
}

QDate readDate(const Statement &st, int column)
{
    // Only the first ten characters are read, so a stored text with a time after the date still
    // parses as its date.
    return st.isNull(column) ? QDate() : QDate::fromString(st.textValue(column).left(10), Qt::ISODate);
}

} // namespace

// Rows held in a grid with their own change log: each change keeps the state
// before it, so 元に戻す takes back one change and 全取消 all of them; rows of
// the book that were deleted are remembered until the save.
template <class Row>
class EditableRows : public QAbstractTableModel
{
public:
    using QAbstractTableModel::QAbstractTableModel;

    // rows and deleted are public: the form reads them directly, and saving copies rows before
    // writing.
    QList<Row> rows;
    // Holds the row ids of removed rows that were already stored, to be deleted at the next save.
    QList<qint64> deleted;

    int changeCount() const { return int(m_log.size()); }
    // Each snapshot holds both rows and deleted, so an undo also takes back a pending delete.
    void remember() { m_log.append({rows, deleted}); }
    // The log is cleared here, so a freshly loaded or freshly saved grid has changeCount 0 and
    // nothing to ask about.
    void reset(const QList<Row> &fresh)
    {
        beginResetModel();
        rows = fresh;
        deleted.clear();
        m_log.clear();
        endResetModel();
    }
    void undo()
    {
        // Each undo drops one snapshot, so changeCount always equals the number of steps left to
        // undo.
        if (m_log.isEmpty())
            return;
        beginResetModel();
        const State s = m_log.takeLast();
        rows = s.rows;
        deleted = s.deleted;
        endResetModel();
    }
    void cancelAll()
    {
        if (m_log.isEmpty())
            return;
        beginResetModel();
        // The oldest snapshot is the state before the first change since the last reset.
        rows = m_log.first().rows;
        deleted = m_log.first().deleted;
        m_log.clear();
        endResetModel();
    }
    void appendRow(const Row &row)
    {
        // The snapshot is taken before the insert, so one undo removes the appended row.
        remember();
        beginInsertRows(QModelIndex(), int(rows.size()), int(rows.size()));
        rows.append(row);
        endInsertRows();
    }
    void removeAt(int i)
    {
        if (i < 0 || i >= rows.size())
            return;
        remember();
        beginRemoveRows(QModelIndex(), i, i);
        // A row id of 0 means the row was never stored. Only stored rows are queued for DELETE,
        // and a new row simply disappears.
        if (rowIdOf(rows.at(i)) != 0)
            deleted.append(rowIdOf(rows.at(i)));
        rows.removeAt(i);
        endRemoveRows();
    }
    // A change made outside setData (the generation): one step of the log.
    template <class F>
    void change(F &&f)
    {
        remember();
        auto changedRows = [this] {
            // Changed flags are counted so the generation's effect can be judged without comparing
            // rows field by field.
            return std::count_if(rows.cbegin(), rows.cend(), [](const auto &r) { return r.Changed; });
        };
        const auto sizeBefore = rows.size();
        const auto changedBefore = changedRows();
        beginResetModel();
        f(rows);
        endResetModel();
        // A generation that wrote nothing (a book without day rules) is no
        // change to ask about when the dialog closes.
        if (rows.size() == sizeBefore && changedRows() == changedBefore)
            m_log.removeLast();
    }

    int rowCount(const QModelIndex &parent = QModelIndex()) const override
    {
        return parent.isValid() ? 0 : int(rows.size());
    }
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < m_headers.size())
            return m_headers.at(section);
        return QAbstractTableModel::headerData(section, orientation, role);
    }
    int columnCount(const QModelIndex &parent = QModelIndex()) const override
    {
        return parent.isValid() ? 0 : int(m_headers.size());
    }
    Qt::ItemFlags flags(const QModelIndex &index) const override
    {
        // Every cell is editable here, and subclasses narrow the flags per column.
        return QAbstractTableModel::flags(index) | Qt::ItemIsEditable;
    }
    bool setData(const QModelIndex &index, const QVariant &value, int role) override
    {
        if (role != Qt::EditRole || !index.isValid() || index.row() >= rows.size())
            return false;
        // The edit is parsed into a copy, so a refused text leaves both the row and the log
        // untouched. The snapshot is taken only once the edit is accepted.
        Row row = rows.at(index.row());
        if (!setCell(row, index.column(), value.toString()))
            return false;
        remember();
        rows[index.row()] = row;
        // The whole row is signalled, because a changed date also changes the weekday column.
        emit dataChanged(this->index(index.row(), 0), this->index(index.row(), columnCount() - 1));
        return true;
    }

protected:
    // Parses a typed text into a copy of the row; false refuses it.
    virtual bool setCell(Row &row, int column, const QString &text) = 0;
    virtual qint64 rowIdOf(const Row &row) const = 0;
    QStringList m_headers;

private:
    struct State
    {
        QList<Row> rows;
        QList<qint64> deleted;
    };
    // Snapshots are kept oldest first: undo takes the last, and cancelAll takes the first.
    QList<State> m_log;
};

class DayGridModel : public EditableRows<TDayRow>
{
public:
    explicit DayGridModel(QObject *parent) : EditableRows(parent)
    {
        m_headers = {u"日付"_s, u"曜日"_s, u"名称"_s, u"種類"_s, u"メモ"_s};
    }

    QVariant data(const QModelIndex &index, int role) const override
    {
        if (!index.isValid() || index.row() >= rows.size())
            return {};
        const TDayRow &r = rows.at(index.row());
        // Only the date and weekday columns are coloured, red for Sunday and blue for Saturday.
        if (role == Qt::ForegroundRole && index.column() <= 1)
            return QBrush(weekdayColor(r.RecDate));
        if (role != Qt::DisplayRole && role != Qt::EditRole)
            return {};
        switch (index.column()) {
        case 0: return DateToStr(r.RecDate); // the run's short date format, as every date shown
        case 1: return r.RecDate.isValid() ? QLocale().toString(r.RecDate, u"ddd"_s) : QString();
        case 2: return r.Name;
        case 3: return DayKindName(r.Type);
        case 4: return r.Comment;
        default: return {};
        }
    }
    Qt::ItemFlags flags(const QModelIndex &index) const override
    {
        const Qt::ItemFlags f = EditableRows::flags(index);
        return index.column() == 1 ? f & ~Qt::ItemIsEditable : f; // the weekday follows the date
    }

protected:
    bool setCell(TDayRow &row, int column, const QString &text) override
    {
        switch (column) {
        case 0: {
            QDate d;
            // A day row needs a date. A blank that parseDate would accept as a cleared date is
            // refused here.
            if (!parseDate(text, d) || !d.isValid())
                return false;
            row.RecDate = d;
            break;
        }
        case 2: if (!fits(text, kHolidayNameLength)) return false; row.Name = text; break;
        // Kind parsing never refuses: an unknown text becomes kind 7.
        case 3: row.Type = parseDayKind(text); break;
        case 4: if (!fits(text, kCommentLength)) return false; row.Comment = text; break;
        default: return false;
        }
        // Changed marks a stored row for UPDATE at the next save, since unchanged stored rows are
        // skipped.
        row.Changed = true;
        return true;
    }
    qint64 rowIdOf(const TDayRow &row) const override { return row.RowId; }
};

class RuleGridModel : public EditableRows<TDayRuleRow>
{
public:
    explicit RuleGridModel(QObject *parent) : EditableRows(parent)
    {
        m_headers = {u"名称"_s, u"年"_s, u"月"_s, u"日"_s, u"第何週"_s, u"曜日"_s, u"種類"_s, u"適用開始日"_s,
                     u"適用終了日"_s};
    }

    QVariant data(const QModelIndex &index, int role) const override
    {
        if (!index.isValid() || index.row() >= rows.size() || (role != Qt::DisplayRole && role != Qt::EditRole))
            return {};
        const TDayRule &r = rows.at(index.row()).Rule;
        switch (index.column()) {
        case 0: return r.Name;
        case 1: return anyText(r.AYear);
        case 2: return anyText(r.AMonth);
        case 3: return anyText(r.ADay);
        case 4: return anyText(r.AWeek);
        // A Yobi outside 1 to 7, including 0 for any, shows as "-".
        case 5: return r.Yobi >= 1 && r.Yobi <= 7 ? yobiName(r.Yobi) : u"-"_s;
        case 6: return DayKindName(r.Type);
        // Dates are shown as yy/MM/dd, which parseDate reads back through its two-digit form with
        // the 2000s shift.
        case 7: return r.StartDay.isValid() ? r.StartDay.toString(u"yy/MM/dd"_s) : QString();
        case 8: return r.EndDay.isValid() ? r.EndDay.toString(u"yy/MM/dd"_s) : QString();
        default: return {};
        }
    }

protected:
    bool setCell(TDayRuleRow &row, int column, const QString &text) override
    {
        TDayRule &r = row.Rule;
        switch (column) {
        case 0: if (!fits(text, kHolidayNameLength)) return false; r.Name = text; break;
        case 1: if (!parseAny(text, 1, 9999, r.AYear)) return false; break;
        case 2: if (!parseAny(text, 1, 12, r.AMonth)) return false; break;
        case 3: if (!parseAny(text, 1, 31, r.ADay)) return false; break;
        case 4: if (!parseAny(text, 1, 5, r.AWeek)) return false; break;
        case 5: {
            // A weekday name, or anything else for "any".
            r.Yobi = 0;
            // A text that matches no weekday name leaves Yobi at 0, so a typo silently becomes
            // "any".
            for (int y = 1; y <= 7; ++y)
                if (text.trimmed() == yobiName(y))
                    r.Yobi = y;
            break;
        }
        case 6: r.Type = parseDayKind(text); break;
        // Unlike the day grid, a blank clears the rule's start or end date.
        case 7: if (!parseDate(text, r.StartDay)) return false; break;
        case 8: if (!parseDate(text, r.EndDay)) return false; break;
        default: return false;
        }
        row.Changed = true;
        return true;
    }
    qint64 rowIdOf(const TDayRuleRow &row) const override { return row.RowId; }
};

namespace {

// Ends the cell editor open in a grid, writing its text into the model or not.
void finishEdit(QTableView *grid, bool commit)
{
    // The editor is found through the focus widget and is used only when it lies inside this
    // grid's viewport. Otherwise there is no open cell edit and nothing happens.
    QWidget *editor = QApplication::focusWidget();
    if (!editor || editor == grid->viewport() || !grid->viewport()->isAncestorOf(editor))
        return;
    // The search climbs to the viewport's direct child, which is the delegate's editor even when
    // focus sits in a widget inside it.
    while (editor->parentWidget() != grid->viewport())
        editor = editor->parentWidget();
    // commitData and closeEditor are protected slots of QAbstractItemView, so they are reached
    // through the meta-object.
    if (commit)
        QMetaObject::invokeMethod(grid, "commitData", Q_ARG(QWidget *, editor));
    QMetaObject::invokeMethod(grid, "closeEditor", Q_ARG(QWidget *, editor),
                              Q_ARG(QAbstractItemDelegate::EndEditHint, QAbstractItemDelegate::NoHint));
}

} // namespace

TFormCalender::TFormCalender(Database &db, THimokuCaches &caches, QWidget *parent)
    : QDialog(parent), m_db(db), m_caches(caches)
{
    setObjectName(u"FormCalender"_s);
    setWindowTitle(u"カレンダー設定"_s);
    const int thisYear = QDate::currentDate().year();
    // All the years default to the current one until the caller sets FirstYear, LastYear and
    // ShowYear.
    FirstYear = LastYear = ShowYear = LoadedYear = thisYear;
    m_days = new DayGridModel(this);
    m_rules = new RuleGridModel(this);
    DateListModel = m_days;
    DayMastModel = m_rules;
    buildUi();
}

TFormCalender::~TFormCalender() = default;

void TFormCalender::buildUi()
{
    CbBoxYear = new QComboBox(this);
    CbBoxYear->setEditable(true);
    // NoInsert keeps a typed year out of the list, which holds only the years showEvent adds.
    CbBoxYear->setInsertPolicy(QComboBox::NoInsert);
    TakeEveryPeriodKey(CbBoxYear->lineEdit());
    CbBoxYear->setAttribute(Qt::WA_InputMethodEnabled, false);
    // Its refusals name it: the caption beside it reads on its right.
    CbBoxYear->setAccessibleName(u"年"_s);
    LbYear = new QLabel(u"年"_s, this);
    FrBtnCreateHoliday = new QPushButton(u"休日を生成"_s, this);
    FrBtnDayDef = new QPushButton(kDayDefCaption, this);
    SpBtnlClose = new QPushButton(u"閉じる"_s, this);
    BtnInsert = new QPushButton(u"追加"_s, this);
    BtnPost = new QPushButton(u"登録"_s, this);
    BtnCancel = new QPushButton(u"取消"_s, this);
    BtnSave = new QPushButton(u"保存"_s, this);
    BtnDelete = new QPushButton(u"削除"_s, this);
    BtnCancelAll = new QPushButton(u"全取消"_s, this);
    BtnUndo = new QPushButton(u"元に戻す"_s, this);
    // With auto-default off, Enter in a cell or in the year box clicks no button.
    for (QPushButton *b : findChildren<QPushButton *>())
        b->setAutoDefault(false);

    MyDBGridDateList = new QTableView(this);
    MyDBGridDateList->setModel(m_days);
    MyDBGridDayMast = new QTableView(this);
    MyDBGridDayMast->setModel(m_rules);
    // The rule grid starts hidden. showingRules reads that hidden state, so every mode-dependent
    // method follows it.
    MyDBGridDayMast->hide();
    for (QTableView *grid : {MyDBGridDateList, MyDBGridDayMast}) {
        grid->setSelectionBehavior(QAbstractItemView::SelectRows);
        grid->setSelectionMode(QAbstractItemView::SingleSelection);
        grid->setStyleSheet(u"QTableView { selection-background-color: #CCDEFF; selection-color: black; }"_s);
    }

    // The cells take what their columns hold and refuse anything else with
    // the reason, as every plain grid's cells do: a day that is none, a name
    // past its length, a text no entry of a column's list has.
    auto *dayCells = new TPickListDelegate(this);
    dayCells->setDates(0);
    dayCells->setTextLength(2, kHolidayNameLength);
    dayCells->setChoices(3, dayKindNames());
    dayCells->setTextLength(4, kCommentLength);
    MyDBGridDateList->setItemDelegate(dayCells);
    auto *ruleCells = new TPickListDelegate(this);
    QStringList years{u"-"_s}, months{u"-"_s}, days{u"-"_s}, weeks{u"-"_s}, yobis{u"-"_s};
    // A rule of one year is of a year the book keeps days for.
    for (int y = FirstBookYear(); y <= LastBookYear(); ++y)
        years << QString::number(y);
    for (int m = 1; m <= 12; ++m)
        months << QString::number(m);
    for (int d = 1; d <= 31; ++d)
        days << QString::number(d);
    for (int w = 1; w <= 5; ++w)
        weeks << QString::number(w);
    for (int y = 1; y <= 7; ++y)
        yobis << yobiName(y);
    ruleCells->setTextLength(0, kHolidayNameLength);
    ruleCells->setChoices(1, years);
    ruleCells->setChoices(2, months);
    ruleCells->setChoices(3, days);
    ruleCells->setChoices(4, weeks);
    ruleCells->setChoices(5, yobis);
    ruleCells->setChoices(6, dayKindNames());
    ruleCells->setDates(7);
    ruleCells->setDates(8);
    MyDBGridDayMast->setItemDelegate(ruleCells);

    Label1 = new QLabel(kDaysNote, this);
    Label1->setWordWrap(true);
    PalBottom = new QWidget(this);
    auto *bottom = new QVBoxLayout(PalBottom);
    bottom->addWidget(new QLabel(
        u"注意）　「春分の日」「秋分の日」は上記の設定にかかわらず1980年～2099年の間は計算により決定されます。"_s,
        PalBottom));
    bottom->addWidget(new QLabel(u"「春分の日」「秋分の日」の行を削除すると自動計算は停止します。"_s, PalBottom));
    PalBottom->hide();

    auto *top = new QHBoxLayout;
    top->addWidget(CbBoxYear);
    top->addWidget(LbYear);
    top->addWidget(FrBtnCreateHoliday);
    top->addStretch();
    top->addWidget(FrBtnDayDef);
    top->addWidget(SpBtnlClose);
    auto *actions = new QHBoxLayout;
    for (QPushButton *b : {BtnInsert, BtnPost, BtnCancel, BtnSave, BtnDelete, BtnCancelAll, BtnUndo})
        actions->addWidget(b);
    actions->addStretch();
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addLayout(actions);
    layout->addWidget(MyDBGridDateList, 1);
    layout->addWidget(MyDBGridDayMast, 1);
    layout->addWidget(Label1);
    layout->addWidget(PalBottom);
    resize(680, 560);

    connect(FrBtnCreateHoliday, &QPushButton::clicked, this, [this] { FrBtnCreateHolidayClick(); });
    connect(FrBtnDayDef, &QPushButton::clicked, this, [this] { FrBtnDayDefClick(); });
    // Closing goes through done, where a pending year and unsaved changes are dealt with.
    connect(SpBtnlClose, &QPushButton::clicked, this, [this] { close(); });
    connect(BtnInsert, &QPushButton::clicked, this, [this] { InsertRow(); });
    // A cell being edited is written by 登録 and dropped by 取消.
    connect(BtnPost, &QPushButton::clicked, this, [this] {
        finishEdit(shownGrid(), true);
        // After a post the new row counts as kept, so Cancel and Escape no longer roll it back.
        m_newRow = -1;
    });
    connect(BtnCancel, &QPushButton::clicked, this, [this] {
        finishEdit(shownGrid(), false);
        giveUpNewRow();
    });
    // Escape gives up the row 追加 made before it closes the dialog.
    EscapeDropsTyping(this, [this] {
        // Acts only while a row added by InsertRow is still pending, dropping it as the Cancel
        // button does.
        if (m_newRow < 0)
            return false;
        finishEdit(shownGrid(), false);
        giveUpNewRow();
        return true;
    });
    for (QTableView *grid : {MyDBGridDateList, MyDBGridDayMast})
        connect(grid->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
                [this](const QModelIndex &current) {
                    // Moving to any other row keeps the new row, because it is no longer being
                    // given up.
                    if (current.row() != m_newRow)
                        m_newRow = -1;
                });
    connect(BtnSave, &QPushButton::clicked, this, [this] { Save(); });
    connect(BtnDelete, &QPushButton::clicked, this, [this] { DeleteRow(); });
    connect(BtnCancelAll, &QPushButton::clicked, this, [this] { CancelAll(); });
    connect(BtnUndo, &QPushButton::clicked, this, [this] { Undo(); });
    // Activation and the end of editing can both fire. The second call finds the text equal to
    // LoadedYear and returns at once.
    connect(CbBoxYear, &QComboBox::activated, this, [this] { YearChanged(); });
    connect(CbBoxYear->lineEdit(), &QLineEdit::editingFinished, this, [this] { YearChanged(); });
}

const QList<TDayRow> &TFormCalender::days() const
{
    return m_days->rows;
}

const QList<TDayRuleRow> &TFormCalender::rules() const
{
    return m_rules->rows;
}

int TFormCalender::changeCount() const
{
    // Only the shown grid's log counts, since the hidden grid's model is reset to empty on every
    // switch.
    return showingRules() ? m_rules->changeCount() : m_days->changeCount();
}

bool TFormCalender::showingRules() const
{
    // isHidden rather than isVisible, so the answer already holds before the dialog itself is
    // shown.
    return !MyDBGridDayMast->isHidden();
}

QTableView *TFormCalender::shownGrid() const
{
    return showingRules() ? MyDBGridDayMast : MyDBGridDateList;
}

void TFormCalender::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // A spontaneous show, such as a restore from minimised, keeps what is loaded and edited.
    if (event->spontaneous())
        return;
    // m_loadingYears silences YearChanged while clear and addItem fire the combo's signals.
    m_loadingYears = true;
    CbBoxYear->clear();
    // The book keeps no days of a year outside its own.
    for (int y = std::max(FirstYear - 5, FirstBookYear()); y <= std::min(LastYear + 5, LastBookYear()); ++y)
        CbBoxYear->addItem(QString::number(y));
    CbBoxYear->setCurrentIndex(CbBoxYear->findText(QString::number(ShowYear)));
    // The text is set even when findText gave -1, so a ShowYear outside the list still appears and
    // is loaded.
    CbBoxYear->setEditText(QString::number(ShowYear));
    m_loadingYears = false;
    LoadYear();
}

void TFormCalender::LoadYear()
{
    // The year is taken from the box text, which callers set through showYear beforehand.
    LoadedYear = CbBoxYear->currentText().toInt();
    m_days->reset(LoadYearDays(m_db, LoadedYear));
    // An empty year is generated from the rules at once. The generation is one change, so leaving
    // without saving asks about it.
    if (m_days->rows.isEmpty())
        FrBtnCreateHolidayClick();
}

bool TFormCalender::YearChanged()
{
    // Nothing happens while the list is loading, in rule mode, or when the text is already the
    // loaded year, and all three count as success.
    if (m_loadingYears || showingRules() || CbBoxYear->currentText().trimmed() == QString::number(LoadedYear))
        return true;
    const TTypedPeriod typed = ReadTypedYear(CbBoxYear, CbBoxYear->currentText());
    if (!typed.taken()) {
        refuseTypedYear(typed.refusal);
        return false;
    }
    // The old year is saved before the switch. Save writes nothing when there are no changes, but
    // it still commits the open cell and reloads the holiday cache.
    Save();
    showYear(typed.value);
    LoadYear();
    return true;
}

void TFormCalender::showYear(int year)
{
    m_loadingYears = true;
    CbBoxYear->setEditText(QString::number(year));
    m_loadingYears = false;
}

void TFormCalender::refuseTypedYear(const QString &why)
{
    // The loaded year goes back into the box before the message takes the
    // focus, so that leaving the box reads a year the dialog shows.
    showYear(LoadedYear);
    MessageDlg(why, MsgDlgType::Warning, mbOK);
}

void TFormCalender::FrBtnCreateHolidayClick()
{
    // Rules come from the database, not from the rule grid, whose model is empty while the days
    // are shown.
    const QList<TDayRule> rules = LoadDayRules(m_db);
    const int year = LoadedYear;
    // Passing the generation through change makes it a single undo step.
    m_days->change([&](QList<TDayRow> &days) { GenerateYearRows(year, rules, days); });
}

void TFormCalender::loadRules()
{
    QList<TDayRuleRow> rows;
    // The rowid is read so that later updates and deletes address the same row.
    Statement st(m_db, u"SELECT rowid, DATANO, NAME, AYEAR, AMONTH, ADAY, AWEEK, YOBI, TYPE, STARTDAY, ENDDAY "
                       "FROM DateMast ORDER BY rowid"_s);
    while (st.next()) {
        TDayRuleRow r;
        r.RowId = st.intValue(0);
        r.Rule.DataNo = qint32(st.intValue(1));
        r.Rule.Name = st.textValue(2);
        r.Rule.AYear = int(st.intValue(3));
        r.Rule.AMonth = int(st.intValue(4));
        r.Rule.ADay = int(st.intValue(5));
        r.Rule.AWeek = int(st.intValue(6));
        r.Rule.Yobi = int(st.intValue(7));
        r.Rule.Type = int(st.intValue(8));
        r.Rule.StartDay = readDate(st, 9);
        r.Rule.EndDay = readDate(st, 10);
        rows.append(r);
    }
    m_rules->reset(rows);
}

void TFormCalender::saveDays()
{
    // With no change, nothing is written and OnDataSaved is not called.
    if (m_days->changeCount() == 0)
        return;
    // Numbers and rows in one transaction; the grid learns the numbers and row
    // ids only after the commit, so a failed save can be retried as it stands.
    QList<TDayRow> rows = m_days->rows;
    // A row added by 追加 and left blank is no day: it is dropped, not stored.
    rows.removeIf([](const TDayRow &r) {
        return r.RowId == 0 && !r.RecDate.isValid() && r.Name.isEmpty() && r.Comment.isEmpty();
    });
    {
        Transaction transaction(m_db, Database::TransactionMode::Immediate);
        // Deletes run before the inserts and updates, all in the same transaction.
        for (qint64 rowId : std::as_const(m_days->deleted)) {
            Statement del(m_db, u"DELETE FROM DateList WHERE rowid = ?"_s);
            del.bind(1, rowId);
            del.exec();
        }
        for (TDayRow &r : rows) {
            // Stored rows that were not edited are skipped, while new rows are always inserted.
            if (r.RowId != 0 && !r.Changed)
                continue;
            if (r.DataNo == 0)
                r.DataNo = RecordNumbers::GetNewDataNo(m_db, u"DateList.db"_s);
            const QVariantList values{r.DataNo, dateParam(r.RecDate), r.Name, r.Type,
                                      r.Comment.isEmpty() ? QVariant() : QVariant(r.Comment)};
            if (r.RowId == 0) {
                Statement ins(m_db, u"INSERT INTO DateList (DATANO, RECDATE, NAME, TYPE, COMMENT) "
                                    "VALUES (?, ?, ?, ?, ?)"_s);
                for (int i = 0; i < values.size(); ++i)
                    ins.bind(i + 1, values.at(i));
                ins.exec();
                // The new row id goes into the local copy, and the model learns it only at the
                // reset after commit.
                r.RowId = m_db.lastInsertRowId();
            } else {
                Statement upd(m_db, u"UPDATE DateList SET DATANO = ?, RECDATE = ?, NAME = ?, TYPE = ?, COMMENT = ? "
                                    "WHERE rowid = ?"_s);
                for (int i = 0; i < values.size(); ++i)
                    upd.bind(i + 1, values.at(i));
                upd.bind(6, r.RowId);
                upd.exec();
            }
            r.Changed = false;
        }
        transaction.commit();
    }
    // After the reset, the saved rows are the new baseline, with an empty log and no pending
    // deletes.
    m_days->reset(rows);
    if (OnDataSaved)
        OnDataSaved();
}

void TFormCalender::saveRules()
{
    if (m_rules->changeCount() == 0)
        return;
    // Unlike saveDays, no blank rows are dropped here, so every added rule is written.
    QList<TDayRuleRow> rows = m_rules->rows;
    {
        Transaction transaction(m_db, Database::TransactionMode::Immediate);
        for (qint64 rowId : std::as_const(m_rules->deleted)) {
            Statement del(m_db, u"DELETE FROM DateMast WHERE rowid = ?"_s);
            del.bind(1, rowId);
            del.exec();
        }
        for (TDayRuleRow &row : rows) {
            if (row.RowId != 0 && !row.Changed)
                continue;
            TDayRule &r = row.Rule;
            if (r.DataNo == 0)
                r.DataNo = RecordNumbers::GetNewDataNo(m_db, u"DateMast.DB"_s);
            const QVariantList values{r.DataNo, r.Name,  r.AYear, r.AMonth,           r.ADay,
                                      r.AWeek,  r.Yobi,  r.Type,  dateParam(r.StartDay), dateParam(r.EndDay)};
            if (row.RowId == 0) {
                Statement ins(m_db, u"INSERT INTO DateMast (DATANO, NAME, AYEAR, AMONTH, ADAY, AWEEK, YOBI, TYPE, "
                                    "STARTDAY, ENDDAY) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"_s);
                for (int i = 0; i < values.size(); ++i)
                    ins.bind(i + 1, values.at(i));
                ins.exec();
                row.RowId = m_db.lastInsertRowId();
            } else {
                Statement upd(m_db, u"UPDATE DateMast SET DATANO = ?, NAME = ?, AYEAR = ?, AMONTH = ?, ADAY = ?, "
                                    "AWEEK = ?, YOBI = ?, TYPE = ?, STARTDAY = ?, ENDDAY = ? WHERE rowid = ?"_s);
                for (int i = 0; i < values.size(); ++i)
                    upd.bind(i + 1, values.at(i));
                upd.bind(11, row.RowId);
                upd.exec();
            }
            row.Changed = false;
        }
        transaction.commit();
    }
    m_rules->reset(rows);
    if (OnDataSaved)
        OnDataSaved();
}

void TFormCalender::Save()
{
    // The open cell is committed first, so text typed but not posted is saved too.
    finishEdit(shownGrid(), true);
    m_newRow = -1;
    if (showingRules())
        saveRules();
    else
        saveDays();
    // The holiday cache is reloaded after every Save, even when nothing was written.
    LoadHolidayList(m_caches, m_db);
}

bool TFormCalender::CheckPendingChanges()
{
    // The open cell is committed first, so an edit still in its editor counts as a change.
    finishEdit(shownGrid(), true);
    if (changeCount() == 0)
        return true;
    // Yes saves, No goes on without saving, and Cancel, or a closed message, returns false so the
    // caller stays put.
    switch (MessageDlg(u"編集中のデータがあります。\r保存しますか？"_s, MsgDlgType::Information, mbYesNoCancel)) {
    case mrYes: Save(); return true;
    case mrNo: return true;
    default: return false;
    }
}

bool TFormCalender::FrBtnDayDefClick()
{
    if (!CheckPendingChanges())
        return false;
    if (!showingRules()) {
        FrBtnDayDef->setText(kBackCaption);
        PalBottom->show();
        FrBtnCreateHoliday->hide();
        CbBoxYear->hide();
        LbYear->hide();
        loadRules();
        MyDBGridDayMast->show();
        // Switching empties the day model. Its unsaved edits were already saved or dropped by the
        // question above.
        m_days->reset({});
        MyDBGridDateList->hide();
        Label1->setText(kRulesNote);
    } else {
        FrBtnDayDef->setText(kDayDefCaption);
        PalBottom->hide();
        FrBtnCreateHoliday->show();
        CbBoxYear->show();
        LbYear->show();
        MyDBGridDateList->show();
        m_rules->reset({});
        MyDBGridDayMast->hide();
        // Back in day mode the year is read from the database again, and generated from the rules
        // if it has no days.
        LoadYear();
        Label1->setText(kDaysNote);
    }
    return true;
}

void TFormCalender::giveUpNewRow()
{
    if (m_newRow < 0)
        return;
    m_newRow = -1;
    // Undoing back to the count taken before the insert removes the new row and any edits made to
    // it.
    while (changeCount() > m_changesBeforeNew)
        Undo();
}

void TFormCalender::InsertRow()
{
    m_newRow = -1;
    // The count is recorded before the append, so giveUpNewRow knows how far to undo.
    m_changesBeforeNew = changeCount();
    if (showingRules()) {
        TDayRuleRow row;
        row.Rule.Type = DayKindNationalHoliday;
        row.Changed = true;
        m_rules->appendRow(row);
    } else {
        // A blank row, for the user to fill: a preset date would be a day the
        // user never chose, stored as it is if not noticed.
        TDayRow row;
        row.Changed = true;
        m_days->appendRow(row);
    }
    QTableView *grid = shownGrid();
    const QModelIndex first = grid->model()->index(grid->model()->rowCount() - 1, 0);
    // m_newRow is set before setCurrentIndex, so the currentRowChanged it fires names this same
    // row and keeps it.
    m_newRow = first.row();
    grid->setCurrentIndex(first);
    grid->scrollTo(first);
}

void TFormCalender::DeleteRow()
{
    QTableView *grid = shownGrid();
    const int row = grid->currentIndex().row();
    if (row < 0)
        return;
    // Only Cancel aborts the delete, while any other answer deletes the row.
    if (MessageDlg(u"レコードを削除してもよいですか？"_s, MsgDlgType::Confirmation, mbOKCancel) == mrCancel)
        return;
    if (showingRules())
        m_rules->removeAt(row);
    else
        m_days->removeAt(row);
}

void TFormCalender::CancelAll()
{
    if (showingRules())
        m_rules->cancelAll();
    else
        m_days->cancelAll();
}

void TFormCalender::Undo()
{
    if (showingRules())
        m_rules->undo();
    else
        m_days->undo();
}

void TFormCalender::done(int result)
{
    // 閉じる, Escape and the window's close button all end here. A year
    // still typed is not loaded on the way out, but one the box cannot take
    // is refused as everywhere else, the dialog staying open over it.
    if (!m_loadingYears && !showingRules()
        && CbBoxYear->currentText().trimmed() != QString::number(LoadedYear)) {
        const TTypedPeriod typed = ReadTypedYear(CbBoxYear, CbBoxYear->currentText());
        if (!typed.taken()) {
            refuseTypedYear(typed.refusal);
            return;
        }
    }
    // A row 追加 made and left as it came is no change: given up unasked.
    finishEdit(shownGrid(), true);
    // Exactly one change since the insert means the insert itself, so the untouched row is
    // dropped. After any cell edit the count is higher, and the question is asked.
    if (m_newRow >= 0 && changeCount() == m_changesBeforeNew + 1)
        giveUpNewRow();
    if (!CheckPendingChanges())
        return;
    // Both models are emptied and the box shows the current year before the dialog ends.
    m_days->reset({});
    m_rules->reset({});
    LoadedYear = QDate::currentDate().year();
    showYear(LoadedYear);
    QDialog::done(result);
}
