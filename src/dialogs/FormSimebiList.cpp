/*
 * Edits the closing-day history of one code as an in-memory list, m_rows, and writes it to
 * SimebiList in a single transaction. LoadForCode sets the code and the month shift, then loads
 * the rows. fillGrid mirrors m_rows into the grid, showRow copies one row into the editor widgets,
 * and PostEdit copies the editors back into that row. Deleted stored rows wait in m_deleted until
 * Save removes them, inserts or updates the rest, sets the code's SIMEHISTROY flag and reloads.
 * m_loading marks widget changes made by the code so that the signal handlers ignore them, and
 * m_editDirty marks editor changes not yet posted into m_rows.
 */
#include "dialogs/FormSimebiList.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QTableWidget>
#include <QVBoxLayout>

#include "controls/EscapeDropsTyping.h"
#include "controls/NumberListKeys.h"
#include "controls/MySpeedButton.h"
#include "dialogs/ModalForm.h"
#include "dialogs/SaveInTransaction.h"
#include "engine/RecordNumbers.h"
#include "engine/SimeDate.h"
#include "engine/Vocabulary.h"
#include "platform/db/Database.h"
#include "platform/ui/Dialogs.h"

TFormSimebiList::TFormSimebiList(Database &db, const TProgramValues &values, QWidget *parent)
    : QDialog(parent), m_db(db), m_values(values)
{
    setObjectName(QStringLiteral("FormSimebiList"));
    setWindowTitle(QStringLiteral("締め日履歴"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    LbHimoku = new QLabel(this);
    Label1 = new QLabel(this);
    DBGrid1 = new QTableWidget(0, 2, this);
    DBGrid1->setHorizontalHeaderLabels({QStringLiteral("適用開始月度"), QStringLiteral("締め日")});
    DBGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    DBGrid1->setSelectionBehavior(QAbstractItemView::SelectRows);
    DBGrid1->setSelectionMode(QAbstractItemView::SingleSelection);
    DBGrid1->verticalHeader()->hide();
    DBGrid1->horizontalHeader()->setStretchLastSection(true);
    ChkFromStart = new QCheckBox(QStringLiteral("最初から"), this);
    EditNendo = new TSpinNumber(this);
    // The fiscal-year box accepts 1980–2079; takeTypedNumbers refuses a number typed past these
    // limits.
    EditNendo->setRange(1980, 2079);
    EditNendo->setSuffix(QStringLiteral("年"));
    EditMonth = new TSpinNumber(this);
    EditMonth->setRange(1, 12);
    EditMonth->setSuffix(QStringLiteral("月度"));
    CmbSimeBi = new QComboBox(this);
    // Items 1–30 are followed by 月末 at index 30, so an item's index is the day minus one and 31
    // maps to 月末; showRow and simeBiFromText rely on this layout.
    for (int d = 1; d <= 30; ++d)
        CmbSimeBi->addItem(QString::number(d));
    CmbSimeBi->addItem(QStringLiteral("月末"));
    TNumberListKeys::Install(CmbSimeBi, QStringLiteral("日"));
    BtnSave = MakeBarButton(QStringLiteral("保存"), this, 56);
    BtnPost = MakeBarButton(QStringLiteral("登録"), this, 56);
    BtnAppend = MakeBarButton(QStringLiteral("追加"), this, 56);
    BtnInsert = MakeBarButton(QStringLiteral("挿入"), this, 56);
    BtnCancel = MakeBarButton(QStringLiteral("取消"), this, 56);
    BtnDelete = MakeBarButton(QStringLiteral("削除"), this, 56);
    BtnCancelAll = MakeBarButton(QStringLiteral("全取消"), this, 56);

    auto *v = new QVBoxLayout(this);
    auto *bar = new QHBoxLayout;
    for (auto *b : {BtnSave, BtnPost, BtnAppend, BtnInsert, BtnCancel, BtnDelete, BtnCancelAll})
        bar->addWidget(b);
    bar->addStretch(1);
    v->addLayout(bar);
    v->addWidget(LbHimoku);
    v->addWidget(Label1);
    v->addWidget(DBGrid1, 1);
    auto *edit = new QHBoxLayout;
    edit->addWidget(new QLabel(QStringLiteral("適用開始月度"), this));
    edit->addWidget(ChkFromStart);
    edit->addWidget(EditNendo);
    edit->addWidget(EditMonth);
    edit->addWidget(new QLabel(QStringLiteral("締め日"), this));
    edit->addWidget(CmbSimeBi);
    v->addLayout(edit);
    resize(440, 360);

    // 保存 closes with mrOk only when Save succeeded; on failure the dialog stays open and every
    // change stays pending.
    connect(BtnSave, &QAbstractButton::clicked, this, [this] {
        if (Save())
            QDialog::done(mrOk);
    });
    connect(BtnPost, &QAbstractButton::clicked, this, &TFormSimebiList::PostEdit);
    connect(BtnAppend, &QAbstractButton::clicked, this, &TFormSimebiList::Append);
    connect(BtnInsert, &QAbstractButton::clicked, this, &TFormSimebiList::Insert);
    connect(BtnCancel, &QAbstractButton::clicked, this, [this] {
        // A row 追加 made is given up whole, not kept with the values it came with.
        if (showingNewRow())
            giveUpNewRow();
        else
            showRow(DBGrid1->currentRow());
    });
    connect(BtnDelete, &QAbstractButton::clicked, this, &TFormSimebiList::DeleteRow);
    connect(BtnCancelAll, &QAbstractButton::clicked, this, &TFormSimebiList::CancelAll);
    // A from-the-beginning row has no start month, so the year and month boxes are disabled while
    // this box is checked.
    connect(ChkFromStart, &QCheckBox::toggled, this, [this](bool on) {
        EditNendo->setEnabled(!on);
        EditMonth->setEnabled(!on);
    });
    // Marks the editors as holding an unposted change, except while showRow or fillGrid are
    // setting them, which m_loading flags.
    const auto dirty = [this] {
        if (!m_loading)
            m_editDirty = true;
    };
    connect(ChkFromStart, &QCheckBox::toggled, this, dirty);
    connect(EditNendo, &QSpinBox::valueChanged, this, dirty);
    connect(EditMonth, &QSpinBox::valueChanged, this, dirty);
    connect(CmbSimeBi, &QComboBox::currentIndexChanged, this, dirty);
    // Escape gives up the row's unposted edit first, as 取消 does; only the
    // next one closes the dialog (which asks about the changes kept).
    EscapeDropsTyping(this, [this] {
        if (showingNewRow()) {
            giveUpNewRow();
            return true;
        }
        if (!m_editDirty)
            return false;
        showRow(DBGrid1->currentRow());
        return true;
    });
    // Moving to another row posts the row being left. PostEdit works on the current row, so the
    // selection is first put back on the previous row, with m_loading set so this handler ignores
    // the extra signal; the new row is then shown. Changes made while loading, and changes to the
    // same row, are ignored.
    connect(DBGrid1, &QTableWidget::currentCellChanged, this, [this](int row, int, int previous, int) {
        if (m_loading || row == previous)
            return;
        if (m_editDirty && previous >= 0) {
            m_loading = true;
            DBGrid1->setCurrentCell(previous, 0);
            m_loading = false;
            PostEdit();
        }
        showRow(row);
    });
}

TFormSimebiList::~TFormSimebiList() = default;

// Example: 0 and 31 both give 月末, any value of 31 or more is also 月末, any negative value gives なし,
// and 15 gives "15".
QString TFormSimebiList::simeBiText(int simeBi)
{
    if (simeBi == 0 || simeBi >= 31)
        return QStringLiteral("月末");
    if (simeBi < 0)
        return QStringLiteral("なし");
    return QString::number(simeBi);
}

// Reverse of simeBiText, with 月末 stored as 31. Text that is not a number, 0, and 32 or more all
// become 31; other numbers, negative ones included, are returned as typed.
int TFormSimebiList::simeBiFromText(const QString &text)
{
    if (text == QStringLiteral("月末"))
        return 31;
    if (text == QStringLiteral("なし"))
        return -1;
    bool ok = false;
    const int day = text.toInt(&ok);
    if (!ok || day == 0 || day >= 32)
        return 31;
    return day;
}

// A from-the-beginning row (null date) gets an empty label. Any other date has its calendar month
// turned into a fiscal year and accounting month, using the book's closing month, the book's year
// shift and this code's month shift.
QString TFormSimebiList::monthLabel(const QDate &date) const
{
    if (!date.isValid())
        return QString();
    int nendo = 0, month = 0;
    CalendarToNendo(date.year(), date.month(), m_values.CurSimeTuki, m_values.CurShiftNendo, m_simeShift, nendo, month);
    return QStringLiteral("%1年 %2月度").arg(nendo).arg(month);
}

// Inverse of monthLabel; the day is always the 1st, as it is for stored start dates.
QDate TFormSimebiList::monthFromLabel(int nendo, int month) const
{
    int year = 0, calMonth = 0;
    NendoToCalendar(nendo, month, m_values.CurSimeTuki, m_values.CurShiftNendo, m_simeShift, year, calMonth);
    return QDate(year, calMonth, 1);
}

// m_simeShift is set before load, so the labels of the loaded rows already use it.
void TFormSimebiList::LoadForCode(int code, const QString &name, int simeShift)
{
    m_code = code;
    m_simeShift = simeShift;
    LbHimoku->setText(name);
    Label1->setText(QStringLiteral("年度末は %1月です。").arg(m_values.CurSimeTuki));
    load();
}

// Drops every pending edit and deletion and rereads the stored rows. A NULL STARTDATE reads as a
// from-the-beginning row, and a NULL SIMEBI reads as 31 (月末). The first row is shown, or none when
// the code has no history.
void TFormSimebiList::load()
{
    m_rows.clear();
    m_deleted.clear();
    Statement st(m_db, QStringLiteral("SELECT rowid, STARTDATE, SIMEBI FROM SimebiList WHERE CODE = ? "
                                      "ORDER BY STARTDATE, rowid"));
    st.bind(1, m_code);
    while (st.next()) {
        Change c;
        c.rowId = st.intValue(0);
        c.startDate = st.isNull(1) ? QDate() : QDate::fromString(st.textValue(1), Qt::ISODate);
        c.simeBi = st.isNull(2) ? 31 : int(st.intValue(2));
        m_rows.append(c);
    }
    fillGrid();
    showRow(m_rows.isEmpty() ? -1 : 0);
}

// Every stored row is queued for deletion, and all rows are replaced. Example: old day 0 and new
// day 20 give (from the beginning, 31) and (first of this month, 20). Both rows are marked
// changed, so hasChanges is true and Save will insert them; the new row is shown.
void TFormSimebiList::ReplaceByChange(int oldSimeBi, int newSimeBi)
{
    for (const Change &c : std::as_const(m_rows))
        if (c.rowId != 0)
            m_deleted.append(c.rowId);
    m_rows.clear();
    Change first;
    first.simeBi = oldSimeBi == 0 ? 31 : oldSimeBi;
    first.changed = true;
    Change second;
    const QDate today = QDate::currentDate();
    second.startDate = QDate(today.year(), today.month(), 1);
    second.simeBi = newSimeBi;
    second.changed = true;
    m_rows << first << second;
    fillGrid();
    showRow(1);
}

// True when a stored row is queued for deletion, the editors hold an unposted change, or any row
// is new or edited.
bool TFormSimebiList::hasChanges() const
{
    if (!m_deleted.isEmpty() || m_editDirty)
        return true;
    for (const Change &c : m_rows)
        if (c.changed)
            return true;
    return false;
}

// Counts the rows stored for the code now, so it does not see rows pending until Save succeeds.
int TFormSimebiList::storedCount() const
{
    return m_db.scalar(QStringLiteral("SELECT COUNT(*) FROM SimebiList WHERE CODE = ?"), {m_code}).toInt();
}

// Rebuilds every grid item from m_rows, with m_loading set so the current-cell signal that
// setRowCount may raise is ignored. stable_sort keeps rows of equal start month in their present
// order, and Save's duplicate check depends on that. Insert and giveUpNewRow pass false so a new
// row stays where it was put.
void TFormSimebiList::fillGrid(bool sort)
{
    m_loading = true;
    if (sort)
        std::stable_sort(m_rows.begin(), m_rows.end(), [](const Change &a, const Change &b) {
            // A row from the beginning (no start month) comes first.
            if (a.startDate.isValid() != b.startDate.isValid())
                return !a.startDate.isValid();
            return a.startDate < b.startDate;
        });
    DBGrid1->setRowCount(int(m_rows.size()));
    for (int i = 0; i < m_rows.size(); ++i) {
        DBGrid1->setItem(i, 0, new QTableWidgetItem(monthLabel(m_rows.at(i).startDate)));
        DBGrid1->setItem(i, 1, new QTableWidgetItem(simeBiText(m_rows.at(i).simeBi)));
    }
    m_loading = false;
}

// Copies one row into the editors with m_loading set, so no dirty flag or row move is raised. A
// row outside m_rows (-1 for an empty list) only disables the editors and 削除. A from-the-beginning
// row fills the disabled boxes with the current month. Example: simeBi -1 or 0 selects index 30,
// 月末, and 15 selects index 14.
void TFormSimebiList::showRow(int row)
{
    m_loading = true;
    const bool has = row >= 0 && row < m_rows.size();
    if (has) {
        DBGrid1->setCurrentCell(row, 0);
        const Change &c = m_rows.at(row);
        ChkFromStart->setChecked(!c.startDate.isValid());
        const QDate shown = c.startDate.isValid() ? c.startDate : QDate::currentDate();
        int nendo = 0, month = 0;
        CalendarToNendo(shown.year(), shown.month(), m_values.CurSimeTuki, m_values.CurShiftNendo, m_simeShift, nendo,
                        month);
        EditNendo->setValue(nendo);
        EditMonth->setValue(month);
        const int day = c.simeBi <= 0 || c.simeBi > 31 ? 31 : c.simeBi;
        CmbSimeBi->setCurrentIndex(day - 1);
    }
    for (QWidget *w : {static_cast<QWidget *>(ChkFromStart), static_cast<QWidget *>(CmbSimeBi)})
        w->setEnabled(has);
    EditNendo->setEnabled(has && !ChkFromStart->isChecked());
    EditMonth->setEnabled(has && !ChkFromStart->isChecked());
    BtnDelete->setEnabled(has);
    // Whatever was shown, the editors now match m_rows, so nothing is unposted.
    m_editDirty = false;
    m_loading = false;
}

bool TFormSimebiList::takeTypedNumbers()
{
    // The buttons take no focus from the boxes: a number typed past a box's
    // limits is refused here, before anything reads the boxes.
    for (TSpinNumber *box : {EditNendo, EditMonth})
        if (box->isEnabled() && !box->TakeTyped()) {
            // Focus goes to the refused box so the user can correct it there.
            box->setFocus();
            return false;
        }
    return true;
}

// A row counts as new only while its posted flag is false; loaded rows keep the default true.
bool TFormSimebiList::showingNewRow() const
{
    const int row = DBGrid1->currentRow();
    return row >= 0 && row < m_rows.size() && !m_rows.at(row).posted;
}

void TFormSimebiList::giveUpNewRow()
{
    // Called only after showingNewRow returned true, so the current row is a valid index.
    m_rows.removeAt(DBGrid1->currentRow());
    fillGrid(false);
    // Goes back to the row that was current before 追加 or 挿入, clamped to the last row; with no rows
    // left this is -1 and the editors are disabled.
    showRow(qMin(m_rowBeforeNew, int(m_rows.size()) - 1));
}

void TFormSimebiList::Append()
{
    // A refused typed number stops here, before the pending edit is posted or a row is added.
    if (!takeTypedNumbers())
        return;
    if (m_editDirty)
        PostEdit();
    // A new row left for another is one the user went on from, as one posted.
    if (showingNewRow())
        m_rows[DBGrid1->currentRow()].posted = true;
    // Remembered so that giveUpNewRow can return to this row.
    m_rowBeforeNew = DBGrid1->currentRow();
    Change c;
    const QDate today = QDate::currentDate();
    // A new row starts at the first of the current month with 月末 and counts as changed, so Save
    // will insert it.
    c.startDate = QDate(today.year(), today.month(), 1);
    c.simeBi = 31; // a new row's closing day 0 reads as month end
    c.changed = true;
    c.posted = false;
    m_rows.append(c);
    fillGrid();
    // After sorting, the new row is found by rowId 0 and its month. The loop does not stop at a
    // match, so if another unsaved row has the same month, the last match is shown.
    for (int i = 0; i < m_rows.size(); ++i)
        if (m_rows.at(i).rowId == 0 && m_rows.at(i).startDate == c.startDate)
            showRow(i);
}

void TFormSimebiList::Insert()
{
    if (!takeTypedNumbers())
        return;
    if (m_editDirty)
        PostEdit();
    if (showingNewRow())
        m_rows[DBGrid1->currentRow()].posted = true;
    // The new row goes at the current index and pushes the current row down; with no current row
    // (-1) it goes first.
    const int at = qBound(0, DBGrid1->currentRow(), int(m_rows.size()));
    m_rowBeforeNew = DBGrid1->currentRow();
    Change c;
    const QDate today = QDate::currentDate();
    c.startDate = QDate(today.year(), today.month(), 1);
    c.simeBi = 31;
    c.changed = true;
    c.posted = false;
    m_rows.insert(at, c);
    // No sort, so the row stays at this index until PostEdit sorts it into place.
    fillGrid(false);
    showRow(at);
}

// Reads the editors back into the current row; a refused number leaves both the row and the dirty
// flag untouched.
void TFormSimebiList::PostEdit()
{
    const int row = DBGrid1->currentRow();
    if (row < 0 || row >= m_rows.size())
        return;
    if (!takeTypedNumbers())
        return;
    Change &c = m_rows[row];
    const QDate start = ChkFromStart->isChecked() ? QDate() : monthFromLabel(EditNendo->value(), EditMonth->value());
    const int day = simeBiFromText(CmbSimeBi->currentText());
    // changed is set only when the month or day differ, so posting an unedited loaded row does not
    // turn it into an update; the row is marked posted either way.
    if (c.startDate != start || c.simeBi != day) {
        c.startDate = start;
        c.simeBi = day;
        c.changed = true;
    }
    c.posted = true;
    m_editDirty = false;
    // Copied because fillGrid re-sorts m_rows; the row is found again by month and day, and the
    // first match is shown.
    const Change posted = c;
    fillGrid();
    for (int i = 0; i < m_rows.size(); ++i)
        if (m_rows.at(i).startDate == posted.startDate && m_rows.at(i).simeBi == posted.simeBi) {
            showRow(i);
            break;
        }
}

void TFormSimebiList::DeleteRow()
{
    const int row = DBGrid1->currentRow();
    if (row < 0 || row >= m_rows.size())
        return;
    // Rows never saved have rowId 0 and are simply dropped; stored ones wait in m_deleted until
    // Save.
    if (m_rows.at(row).rowId != 0)
        m_deleted.append(m_rows.at(row).rowId);
    m_rows.removeAt(row);
    fillGrid();
    // Shows the row that took the deleted one's place, or the new last row: deleting index 2 of 3
    // rows shows index 1.
    showRow(qMin(row, int(m_rows.size()) - 1));
}

// Clears the unposted flag as well; load rereads the table and discards every pending row and
// deletion.
void TFormSimebiList::CancelAll()
{
    m_editDirty = false;
    load();
}

bool TFormSimebiList::Save()
{
    if (!takeTypedNumbers())
        return false;
    // Posts the editors first, so an unposted edit is saved too.
    if (m_editDirty)
        PostEdit();
    // An inserted row not yet posted takes its place first, so that equal
    // start months stand side by side.
    const int current = DBGrid1->currentRow();
    // The current row is remembered by value, since sorting may move it, and is found again by
    // rowId, month and day.
    const Change kept = current >= 0 && current < m_rows.size() ? m_rows.at(current) : Change();
    fillGrid();
    int at = current;
    for (int i = 0; i < m_rows.size(); ++i)
        if (m_rows.at(i).rowId == kept.rowId && m_rows.at(i).startDate == kept.startDate
            && m_rows.at(i).simeBi == kept.simeBi) {
            at = i;
            break;
        }
    showRow(at);
    // Sorting made equal start months neighbours, so one pass over adjacent pairs finds every
    // duplicate; two from-the-beginning rows (both null dates) also count as equal.
    for (int i = 1; i < m_rows.size(); ++i) {
        if (m_rows.at(i).startDate == m_rows.at(i - 1).startDate) {
            MessageDlg(QStringLiteral("適用開始月度が重複しています。"), MsgDlgType::Error, mbOK);
            return false;
        }
    }
    QString why;
    // Deletions, inserts, updates and the flag run in one transaction. On failure nothing is
    // reloaded, m_rows and m_deleted stay as they were, and the reason is shown.
    const bool saved = SaveInTransaction(m_db, [&] {
        for (qint64 id : std::as_const(m_deleted)) {
            Statement st(m_db, QStringLiteral("DELETE FROM SimebiList WHERE rowid = ?"));
            st.bind(1, id);
            st.exec();
        }
        // Stored rows that are not marked changed are not written.
        for (const Change &c : std::as_const(m_rows)) {
            const QVariant start = c.startDate.isValid() ? QVariant(c.startDate.toString(Qt::ISODate)) : QVariant();
            if (c.rowId == 0) {
                // Each new row takes its own number from RecordNumbers.
                const int no = RecordNumbers::GetNewDataNo(m_db, QStringLiteral("SimebiList.db"));
                Statement st(m_db, QStringLiteral("INSERT INTO SimebiList (DATANO, CODE, STARTDATE, SIMEBI) "
                                                  "VALUES (?, ?, ?, ?)"));
                st.bind(1, no);
                st.bind(2, m_code);
                st.bind(3, start);
                st.bind(4, c.simeBi);
                st.exec();
            } else if (c.changed) {
                Statement st(m_db, QStringLiteral("UPDATE SimebiList SET STARTDATE = ?, SIMEBI = ? WHERE rowid = ?"));
                st.bind(1, start);
                st.bind(2, c.simeBi);
                st.bind(3, c.rowId);
                st.exec();
            }
        }
        // The flag that makes the closing-day arithmetic read the history
        // is stored with the rows, so the two never disagree.
        Statement flag(m_db, QStringLiteral("UPDATE Himoku SET SIMEHISTROY = ? WHERE CODE = ?"));
        // 1 when any row remains, 0 when the history is now empty.
        flag.bind(1, m_rows.isEmpty() ? 0 : 1);
        flag.bind(2, m_code);
        flag.exec();
    }, &why);
    if (!saved) {
        MessageDlg(why, MsgDlgType::Error, mbOK);
        return false;
    }
    // Reloading gives the new rows their rowids and clears the changed flags.
    load();
    return true;
}

// Closing asks about pending changes. Cancel, or Yes with a failing Save, keeps the dialog open.
// No discards the changes by reloading, so hasChanges reports false afterwards. The dialog ends
// with mrOk whatever was answered, so a caller learns the outcome from changes() or storedCount,
// not from the result.
void TFormSimebiList::closeEvent(QCloseEvent *event)
{
    // A row 追加 made and left as it came is no change: given up unasked.
    if (showingNewRow() && !m_editDirty)
        giveUpNewRow();
    if (hasChanges()) {
        const int answer =
            MessageDlg(QStringLiteral("変更内容を保存しますか？。"), MsgDlgType::Information, mbYes | mbNo | mbCancel);
        if (answer == mrCancel || (answer == mrYes && !Save())) {
            event->ignore();
            return;
        }
        if (answer == mrNo) {
            m_editDirty = false;
            load();
        }
    }
    event->accept();
    QDialog::done(mrOk);
}

// A reject goes through close, so closeEvent's question about pending changes is asked instead of
// the dialog simply being rejected.
void TFormSimebiList::reject()
{
    close();
}
