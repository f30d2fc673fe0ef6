#pragma once

#include <QDialog>

#include "controls/DayEdit.h"
#include "engine/Book.h"

class QCheckBox;
class TColorBtn;

// "データロック設定": the book's lock date. Journal lines dated on or before it
// can no longer be edited in the entry pages.
class TFormLockDate : public QDialog
{
    Q_OBJECT
public:
    // Reads and writes the settings of book.
    explicit TFormLockDate(const TBook &book, QWidget *parent = nullptr);
    ~TFormLockDate() override;

    QCheckBox *CBLockDate = nullptr;
    TDayEdit *DTPLockDate = nullptr;
    TColorBtn *ShapeBtnOK = nullptr;
    TColorBtn *ShapeBtnCancel = nullptr;

    void CBLockDateClick();
    // Stores the lock date (settings file first, then the program's copies)
    // and closes with OK; a failed write keeps the dialog and the old lock.
    void ShapeBtnOKClick();

private:
    TBook m_book;
};
