#pragma once

#include <QDate>
#include <QDialog>
#include <QList>
#include <QVariant>

#include "engine/Book.h"
#include "controls/NumberSpin.h"

class QButtonGroup;
class QGroupBox;
class QTableWidget;
class TDayEdit;
class TMySpeedButton;

// "税率設定": the book's consumption-tax rates by start date ("ZeiList.DB") and
// its tax rounding. Rate edits are kept in the dialog and written together in
// one transaction when it closes; the rounding choice is stored at once.
class TFormTaxSet : public QDialog
{
    Q_OBJECT
public:
    // Reads and writes the settings of book. It opens on the rate that starts
    // on `shown` (where the user left it the last time, as shownStartDate()
    // told), or on the first rate when none does.
    explicit TFormTaxSet(const TBook &book, QWidget *parent = nullptr, const QDate &shown = QDate());
    // The start date of the rate the dialog shows (after a close, the one it
    // was left on, what was typed into it posted); null without rates.
    QDate shownStartDate() const;
    ~TFormTaxSet() override;

    // One rate row; rowId 0: not yet in the table. ZeiList has no key and
    // converted books repeat DATANO, so rows are told apart by the table's own
    // row id.
    struct Rate
    {
        qint64 rowId = 0;
        QVariant dataNo;
        QDate startDate;
        double percent = 0;
        bool changed = false;
        // False for a row 新規 made until 登録 (or a move to another row)
        // posts it: 取消 and Escape give such a row up, and closing gives it
        // up or asks.
        bool posted = true;
    };

    QTableWidget *DBGrid1 = nullptr;
    TDayEdit *EditStartDate = nullptr;  // "適用開始日"
    TSpinReal *EditPercent = nullptr; // "税率"
    TMySpeedButton *SpBtnInsert = nullptr;
    TMySpeedButton *SpBtnDelete = nullptr;
    TMySpeedButton *SpBtnPost = nullptr;
    TMySpeedButton *SpBtnCancel = nullptr;
    TMySpeedButton *SpBtnlClose = nullptr;
    QGroupBox *RGroundOff = nullptr;
    QButtonGroup *RoundButtons = nullptr;

    const QList<Rate> &rates() const { return m_rates; }
    bool hasChanges() const;

    void SpBtnInsertClick();
    void SpBtnDeleteClick();
    // Puts the edit boxes into the selected row; false (told) when another
    // row already starts on that day.
    bool SpBtnPostClick();
    void SpBtnCancelClick();
    // Stores the rounding at once ("State"/"TaxCalc") and makes it the program's.
    void RGroundOffClick(int mode);
    // Writes every rate change in one transaction; false (with the reason
    // shown) when the book refused them.
    bool SaveRates();

protected:
    void closeEvent(QCloseEvent *event) override;
    void reject() override;

private:
    TBook m_book;
    void loadRates();
    void fillGrid();
    void showRow(int row);
    // The date and rate boxes read their text when they are left, and the
    // buttons take no focus from them: what they hold is taken first. False
    // when the date was refused (told; the box has the focus).
    bool takeTypedEdits();
    // The row 新規 made and not yet posted, or -1; giveUpNewRow removes it
    // and shows the row shown before it.
    int newRow() const;
    void giveUpNewRow();
    bool m_editDirty = false;
    // The new row's values were changed since 新規 made it.
    bool m_newTouched = false;
    QDate m_shownBeforeNew;
    bool m_loading = false;
    QList<Rate> m_rates;
    QList<qint64> m_deleted;
};
