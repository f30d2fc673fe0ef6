/*
 * Edits the book's tax rates and its rounding mode. The rates are loaded from ZeiList into m_rates
 * and shown in a read-only grid; the date and percent boxes below it edit the current row. 新規, 削除,
 * 登録 and 取消 change only m_rates and m_deleted. The database is written in one SaveInTransaction
 * call, when the dialog closes (SaveRates from closeEvent): deletions first, then updates and
 * inserts. The rounding mode is stored in the book's settings file as soon as a radio button is
 * clicked. m_loading marks the dialog's own changes to the grid and boxes, so they are not taken
 * for the user's edits.
 */
#include "books/FormTaxSet.h"

#include <QButtonGroup>
#include <QCloseEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QRadioButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include "controls/DayEdit.h"
#include "controls/EscapeDropsTyping.h"
#include "controls/MySpeedButton.h"
#include "dialogs/ModalForm.h"
#include "dialogs/SaveInTransaction.h"
#include "dialogs/SettingsBatch.h"
#include "engine/Book.h"
#include "engine/BookData.h"
#include "engine/MyMemIniFile.h"
#include "engine/RecordNumbers.h"
#include "engine/Vocabulary.h"
#include "platform/db/Abort.h"
#include "platform/db/Database.h"
#include "platform/system/Exception.h"
#include "platform/ui/Dialogs.h"

using namespace Qt::StringLiterals;

namespace {

// Up to 6 significant digits in 'g' format, without trailing zeros: 8 shows as "8" and 6.5 as
// "6.5".
QString percentText(double percent)
{
    return QString::number(percent, 'g', 6);
}

} // namespace

TFormTaxSet::TFormTaxSet(const TBook &book, QWidget *parent, const QDate &shown) : QDialog(parent), m_book(book)
{
    setObjectName(QStringLiteral("FormTaxSet"));
    setWindowTitle(QStringLiteral("税率設定"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    setProperty("HelpContext", 10043);

    DBGrid1 = new QTableWidget(0, 2, this);
    DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
    DBGrid1->setHorizontalHeaderLabels({QStringLiteral("適用開始日"), QStringLiteral("税率")});
    // The grid only displays rows; all edits go through the boxes below it, and moving to another
    // row posts them.
    DBGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    DBGrid1->setSelectionBehavior(QAbstractItemView::SelectRows);
    DBGrid1->setSelectionMode(QAbstractItemView::SingleSelection);
    DBGrid1->verticalHeader()->hide();
    DBGrid1->horizontalHeader()->setStretchLastSection(true);
    DBGrid1->setStyleSheet(QStringLiteral("QTableWidget::item:selected:active { background: #ABDBFF; color: black; }"
                                          "QTableWidget::item:selected:!active { background: #D1E4DC; color: black; }"));

    // The program's date box: a digit typed into a whole year starts it
    // afresh, and a day that does not exist is refused, not rolled over.
    EditStartDate = new TDayEdit(QDate::currentDate(), this);
    EditStartDate->setDisplayFormat(QStringLiteral("yyyy/MM/dd"));
    EditStartDate->setCalendarPopup(true);
    EditStartDate->setAttribute(Qt::WA_InputMethodEnabled, false);
    EditPercent = new TSpinReal(this);
    EditPercent->setRange(0, 100);
    EditPercent->setDecimals(2);
    EditPercent->setSuffix(QStringLiteral(" %"));
    EditPercent->setAttribute(Qt::WA_InputMethodEnabled, false);

    SpBtnInsert = MakeBarButton(QStringLiteral("新規"), this, 64);
    SpBtnDelete = MakeBarButton(QStringLiteral("削除"), this, 64);
    SpBtnPost = MakeBarButton(QStringLiteral("登録"), this, 64);
    SpBtnCancel = MakeBarButton(QStringLiteral("取消"), this, 64);
    SpBtnlClose = MakeBarButton(QStringLiteral("閉じる"), this, 64);

    RGroundOff = new QGroupBox(QStringLiteral("消費税の計算方法"), this);
    RoundButtons = new QButtonGroup(this);
    auto *rl = new QHBoxLayout(RGroundOff);
    // The button ids 0, 1 and 2 are the numbers written to State/TaxCalc, in the order 四捨五入, 切り捨て,
    // 切り上げ.
    const QStringList modes{QStringLiteral("四捨五入"), QStringLiteral("切り捨て"), QStringLiteral("切り上げ")};
    for (int i = 0; i < modes.size(); ++i) {
        auto *rb = new QRadioButton(modes.at(i), RGroundOff);
        RoundButtons->addButton(rb, i);
        rl->addWidget(rb);
    }

    auto *v = new QVBoxLayout(this);
    auto *bar = new QHBoxLayout;
    for (auto *b : {SpBtnInsert, SpBtnDelete, SpBtnPost, SpBtnCancel})
        bar->addWidget(b);
    bar->addStretch(1);
    bar->addWidget(SpBtnlClose);
    v->addLayout(bar);
    v->addWidget(DBGrid1, 1);
    auto *edits = new QHBoxLayout;
    edits->addWidget(new QLabel(QStringLiteral("適用開始日"), this));
    edits->addWidget(EditStartDate);
    edits->addWidget(new QLabel(QStringLiteral("税率"), this));
    edits->addWidget(EditPercent);
    edits->addStretch(1);
    v->addLayout(edits);
    v->addWidget(RGroundOff);
    resize(420, 360);

    TMyMemIniFile *ini = BookIniOf(m_book);
    // Without a settings file the in-memory mode is used. A stored value outside 0 to 2 is
    // clamped, so 5 selects 切り上げ.
    const int mode = ini ? ini->ReadOrWriteInteger(QStringLiteral("State"), QStringLiteral("TaxCalc"),
                                                   m_book.values->TaxCalcMode)
                         : m_book.values->TaxCalcMode;
    if (QAbstractButton *b = RoundButtons->button(qBound(0, mode, 2)))
        b->setChecked(true);
    loadRates();
    fillGrid();
    // The row whose start date equals shown comes first. Otherwise the first row is shown, or none
    // (-1) for an empty list, which disables the edit boxes.
    int first = DBGrid1->rowCount() > 0 ? 0 : -1;
    for (int i = 0; shown.isValid() && i < m_rates.size(); ++i)
        if (m_rates.at(i).startDate == shown) {
            first = i;
            break;
        }
    showRow(first);

    connect(RoundButtons, &QButtonGroup::idClicked, this, &TFormTaxSet::RGroundOffClick);
    connect(SpBtnInsert, &QAbstractButton::clicked, this, &TFormTaxSet::SpBtnInsertClick);
    connect(SpBtnDelete, &QAbstractButton::clicked, this, &TFormTaxSet::SpBtnDeleteClick);
    connect(SpBtnPost, &QAbstractButton::clicked, this, &TFormTaxSet::SpBtnPostClick);
    connect(SpBtnCancel, &QAbstractButton::clicked, this, &TFormTaxSet::SpBtnCancelClick);
    connect(SpBtnlClose, &QAbstractButton::clicked, this, &QDialog::close);
    connect(DBGrid1, &QTableWidget::currentCellChanged, this, [this](int row, int, int previous, int) {
        // Moves the dialog makes while loading, and selecting the same row again, are ignored.
        if (m_loading || row == previous)
            return;
        if (m_editDirty && previous >= 0 && previous < m_rates.size()) {
            // Leaving a row posts its edit, as the grid did.
            const int keep = row;
            // The cursor goes back to the edited row first, because SpBtnPostClick posts the
            // current row; m_loading keeps this move from running the handler again.
            m_loading = true;
            DBGrid1->setCurrentCell(previous, 0);
            m_loading = false;
            // A refused row keeps the cursor, and what was typed into it.
            if (!SpBtnPostClick())
                return;
            // Posting selects the posted row, so the row the user asked for is selected again by
            // its number.
            m_loading = true;
            DBGrid1->setCurrentCell(keep, 0);
            m_loading = false;
        }
        showRow(row);
    });
    // Any user change to the date or percent marks the row unposted. A change on the new row also
    // records that it was typed into, so closeEvent asks about it instead of dropping it.
    const auto dirty = [this] {
        if (m_loading)
            return;
        m_editDirty = true;
        if (newRow() == DBGrid1->currentRow())
            m_newTouched = true;
    };
    connect(EditStartDate, &TDayEdit::dateChanged, this, dirty);
    connect(EditPercent, &QDoubleSpinBox::valueChanged, this, dirty);
    // Escape gives up the row's unposted edit first, as 取消 does; only the
    // next one closes the dialog (which keeps the posted rows, as 閉じる does).
    EscapeDropsTyping(this, [this] {
        // Returning false lets Escape go on to close the dialog.
        if (!m_editDirty)
            return false;
        SpBtnCancelClick();
        return true;
    });
}

TFormTaxSet::~TFormTaxSet() = default;

void TFormTaxSet::loadRates()
{
    m_rates.clear();
    m_deleted.clear();
    if (!m_book.isOpen())
        return;
    // Ordered by date, then rowid, so rows with the same date keep a fixed order.
    Statement st(m_book.db(),
                 QStringLiteral("SELECT rowid, DATANO, STARTDATE, PERCENT FROM ZeiList ORDER BY STARTDATE, rowid"));
    while (st.next()) {
        Rate r;
        r.rowId = st.intValue(0);
        r.dataNo = st.value(1);
        // A stored text that is not an ISO date gives an invalid QDate; it shows as an empty cell
        // and is edited starting from today.
        r.startDate = QDate::fromString(st.textValue(2), Qt::ISODate);
        r.percent = st.doubleValue(3);
        m_rates.append(r);
    }
}

void TFormTaxSet::fillGrid()
{
    // Set while rows are replaced, so currentCellChanged does not react to the rebuilt grid.
    m_loading = true;
    DBGrid1->setRowCount(int(m_rates.size()));
    for (int i = 0; i < m_rates.size(); ++i) {
        const Rate &r = m_rates.at(i);
        DBGrid1->setItem(i, 0, new QTableWidgetItem(r.startDate.isValid() ? r.startDate.toString(QStringLiteral("yyyy/MM/dd"))
                                                                        : QString()));
        auto *p = new QTableWidgetItem(percentText(r.percent));
        p->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        DBGrid1->setItem(i, 1, p);
    }
    m_loading = false;
}

void TFormTaxSet::showRow(int row)
{
    m_loading = true;
    // For -1 or a row past the end, the boxes keep their values but are disabled, as is 削除, so
    // nothing can be edited or deleted without a row.
    const bool has = row >= 0 && row < m_rates.size();
    if (has) {
        DBGrid1->setCurrentCell(row, 0);
        const Rate &r = m_rates.at(row);
        EditStartDate->setDate(r.startDate.isValid() ? r.startDate : QDate::currentDate());
        EditPercent->setValue(r.percent);
    }
    EditStartDate->setEnabled(has);
    EditPercent->setEnabled(has);
    SpBtnDelete->setEnabled(has);
    // Loading a row drops the dirty mark, because the boxes now show the row's own values.
    m_editDirty = false;
    m_loading = false;
}

QDate TFormTaxSet::shownStartDate() const
{
    const int row = DBGrid1->currentRow();
    return row >= 0 && row < m_rates.size() ? m_rates.at(row).startDate : QDate();
}

bool TFormTaxSet::hasChanges() const
{
    // Something is unsaved when a row was deleted, changed, or has rowId 0, meaning it was never
    // written to the book.
    if (!m_deleted.isEmpty())
        return true;
    for (const Rate &r : m_rates)
        if (r.changed || r.rowId == 0)
            return true;
    return false;
}

bool TFormTaxSet::takeTypedEdits()
{
    // Disabled boxes mean no row is shown, so there is nothing typed to take.
    if (!EditStartDate->isEnabled())
        return true;
    if (EditStartDate->RefuseImpossibleDate()) {
        EditStartDate->setFocus();
        return false;
    }
    EditStartDate->interpretText();
    // A percent that the box does not accept keeps the focus there, and the caller stops.
    if (!EditPercent->TakeTyped()) {
        EditPercent->setFocus();
        return false;
    }
    return true;
}

int TFormTaxSet::newRow() const
{
    // Finds the first row not yet posted; 新規 adds such a row, and posting it sets posted.
    for (int i = 0; i < m_rates.size(); ++i)
        if (!m_rates.at(i).posted)
            return i;
    return -1;
}

void TFormTaxSet::giveUpNewRow()
{
    const int row = newRow();
    if (row < 0)
        return;
    m_rates.removeAt(row);
    m_newTouched = false;
    fillGrid();
    // The row shown before 新規 is found again by its start date. Without a match the last row is
    // shown, or none (-1) when the list is empty.
    int shown = int(m_rates.size()) - 1;
    for (int i = 0; i < m_rates.size(); ++i)
        if (m_rates.at(i).startDate == m_shownBeforeNew)
            shown = i;
    showRow(shown);
}

void TFormTaxSet::SpBtnInsertClick()
{
    // Typed values are taken and a dirty row is posted first; if either is refused, no row is
    // added.
    if (!takeTypedEdits() || (m_editDirty && !SpBtnPostClick()))
        return;
    m_shownBeforeNew = shownStartDate();
    Rate r;
    r.startDate = QDate::currentDate();
    // The new row copies the last row's rate, which after sorting is the latest start date; on an
    // empty list it starts at 0.
    r.percent = m_rates.isEmpty() ? 0 : m_rates.last().percent;
    r.changed = true;
    r.posted = false;
    m_newTouched = false;
    m_rates.append(r);
    fillGrid();
    showRow(int(m_rates.size()) - 1);
    // A new row is there to be edited: its values count as unposted.
    m_editDirty = true;
    EditStartDate->setFocus();
}

void TFormTaxSet::SpBtnDeleteClick()
{
    const int row = DBGrid1->currentRow();
    if (row < 0 || row >= m_rates.size())
        return;
    // Only rows already in the book (rowId not 0) need a DELETE when saving; a new row simply goes
    // away.
    if (m_rates.at(row).rowId != 0)
        m_deleted.append(m_rates.at(row).rowId);
    m_rates.removeAt(row);
    fillGrid();
    // With 3 rows, deleting row 2 gives qMin(2, 1) = 1, the new last row. Deleting the only row
    // gives -1, which disables the boxes.
    showRow(qMin(row, int(m_rates.size()) - 1));
}

bool TFormTaxSet::SpBtnPostClick()
{
    const int row = DBGrid1->currentRow();
    // No current row counts as posted, so callers carry on.
    if (row < 0 || row >= m_rates.size())
        return true;
    if (!takeTypedEdits())
        return false;
    const QDate date = EditStartDate->date();
    // One rate applies from a day: a second row for the same day would leave
    // it to chance which of the two the pages use.
    for (int i = 0; i < m_rates.size(); ++i)
        if (i != row && m_rates.at(i).startDate == date) {
            MessageDlg(u"%1 から適用する税率はすでに登録されています。\r適用開始日を変えるか、その行の税率を修正してください。"_s
                           .arg(date.toString(u"yyyy/MM/dd"_s)),
                       MsgDlgType::Warning, mbOK);
            EditStartDate->setFocus();
            return false;
        }
    Rate &r = m_rates[row];
    const double percent = EditPercent->value();
    // The row is marked changed only when a value differs or it was never stored, so posting
    // unchanged values causes no UPDATE.
    if (r.startDate != date || r.percent != percent || r.rowId == 0) {
        r.startDate = date;
        r.percent = percent;
        r.changed = true;
    }
    r.posted = true;
    m_editDirty = false;
    // The rows stay in start-date order, as the book gives them.
    const Rate posted = r;
    std::stable_sort(m_rates.begin(), m_rates.end(),
                     [](const Rate &a, const Rate &b) { return a.startDate < b.startDate; });
    fillGrid();
    // After sorting, the posted row is found again by its date and percent, and shown.
    for (int i = 0; i < m_rates.size(); ++i)
        if (m_rates.at(i).startDate == posted.startDate && m_rates.at(i).percent == posted.percent) {
            showRow(i);
            break;
        }
    return true;
}

void TFormTaxSet::SpBtnCancelClick()
{
    // A row 新規 made is given up whole, not kept with the values it came with.
    if (newRow() >= 0 && newRow() == DBGrid1->currentRow()) {
        giveUpNewRow();
        return;
    }
    // For any other row, the boxes are reloaded from the row's values, dropping what was typed.
    showRow(DBGrid1->currentRow());
}

void TFormTaxSet::RGroundOffClick(int mode)
{
    TMyMemIniFile *ini = BookIniOf(m_book);
    if (!ini)
        return;
    TSettingsBatch batch(*ini);
    batch.setInteger(QStringLiteral("State"), QStringLiteral("TaxCalc"), mode);
    // On a failed write the radio buttons go back to the mode still in force, and TaxCalcMode is
    // left unchanged.
    if (!batch.commit()) {
        if (QAbstractButton *b = RoundButtons->button(qBound(0, int(m_book.values->TaxCalcMode), 2)))
            b->setChecked(true);
        return;
    }
    m_book.values->TaxCalcMode = uint8_t(mode);
}

bool TFormTaxSet::SaveRates()
{
    // The row being edited is posted first; a refused date or rate returns false with nothing
    // written.
    if (!takeTypedEdits() || (m_editDirty && !SpBtnPostClick()))
        return false;
    // With nothing changed, or no open book, there is nothing to write, and that counts as
    // success.
    if (!hasChanges() || !m_book.isOpen())
        return true;
    Database &db = m_book.db();
    QString why;
    const bool saved = SaveInTransaction(db, [&] {
        // All writes run inside SaveInTransaction; when it reports failure, why holds the text
        // shown to the user.
        for (qint64 id : std::as_const(m_deleted)) {
            Statement st(db, QStringLiteral("DELETE FROM ZeiList WHERE rowid = ?"));
            st.bind(1, id);
            st.exec();
        }
        for (const Rate &r : std::as_const(m_rates)) {
            if (r.rowId != 0 && !r.changed)
                continue;
            if (r.rowId != 0) {
                Statement st(db, QStringLiteral("UPDATE ZeiList SET STARTDATE = ?, PERCENT = ? WHERE rowid = ?"));
                st.bind(1, r.startDate.toString(Qt::ISODate));
                st.bind(2, r.percent);
                st.bind(3, r.rowId);
                st.exec();
            } else {
                // Each inserted row gets a new DATANO from the ZeiList.DB counter; updated rows
                // keep theirs.
                const int no = RecordNumbers::GetNewDataNo(db, QStringLiteral("ZeiList.DB"));
                Statement st(db, QStringLiteral("INSERT INTO ZeiList (DATANO, STARTDATE, PERCENT) VALUES (?, ?, ?)"));
                st.bind(1, no);
                st.bind(2, r.startDate.toString(Qt::ISODate));
                st.bind(3, r.percent);
                st.exec();
            }
        }
    }, &why);
    if (!saved) {
        MessageDlg(why, MsgDlgType::Error, mbOK);
        return false;
    }
    // Reloading picks up the rowIds of newly inserted rows and clears m_deleted, so a second save
    // finds nothing to write.
    loadRates();
    m_book.noteChange();
    try {
        m_book.flush();
    } catch (const EAbort &) {
        // The book could not be opened again: told, and closed; the rates
        // were written before.
    }
    return true;
}

void TFormTaxSet::closeEvent(QCloseEvent *event)
{
    // A date refused as it was typed keeps the dialog open to correct it.
    if (!takeTypedEdits()) {
        event->ignore();
        return;
    }
    // A row 新規 made and never posted is no rate of the book: untouched it
    // is given up; typed into, the user says whether it is one.
    if (const int row = newRow(); row >= 0) {
        // An untouched new row counts as mrNo and is given up without asking.
        int answer = mrNo;
        if (m_newTouched) {
            DBGrid1->setCurrentCell(row, 0);
            answer = MessageDlg(u"新しい税率（%1 から %2 %）は登録されていません。\r登録して閉じますか？"_s.arg(
                                    EditStartDate->date().toString(u"yyyy/MM/dd"_s), percentText(EditPercent->value())),
                                MsgDlgType::Confirmation, mbYes | mbNo | mbCancel);
        }
        // Cancel, or Yes with a refused post, keeps the dialog open; No gives the row up below.
        if (answer == mrCancel || (answer == mrYes && !SpBtnPostClick())) {
            event->ignore();
            return;
        }
        if (answer == mrNo)
            giveUpNewRow();
    }
    // If saving fails, the user chooses between closing without the unsaved rates and staying in
    // the dialog.
    if (!SaveRates()
        && MessageDlg(QStringLiteral("変更した税率を保存せずに閉じますか？"), MsgDlgType::Confirmation, mbYes | mbNo)
               != mrYes) {
        event->ignore();
        return;
    }
    event->accept();
    // The dialog ends with mrOk even when the user chose to leave rates unsaved.
    QDialog::done(mrOk);
}

// close() runs closeEvent, so Escape goes through the same posting and saving as 閉じる.
void TFormTaxSet::reject()
{
    // Escape closes the way the close button does: the edits are kept.
    close();
}
