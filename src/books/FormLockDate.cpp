/*
 * Edits the book's lock date. The dialog reads the current lock from the book's values and lets
 * the user switch the lock on and pick a day. On OK it writes the lock to the book's settings file
 * before it updates the in-memory values and the book data's copy. An unchecked box stores 0 and
 * an invalid date, which means no lock.
 */
#include "books/FormLockDate.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "controls/ColorBtn.h"
#include "controls/DayEdit.h"
#include "dialogs/ModalForm.h"
#include "dialogs/SettingsBatch.h"
#include "engine/Book.h"
#include "engine/BookData.h"
#include "engine/DatModEvents.h"
#include "engine/MyMemIniFile.h"
#include "engine/Vocabulary.h"
#include "platform/ui/Dialogs.h"

TFormLockDate::TFormLockDate(const TBook &book, QWidget *parent) : QDialog(parent), m_book(book)
{
    setObjectName(QStringLiteral("FormLockDate"));
    setWindowTitle(QStringLiteral("データロック設定"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    CBLockDate = new QCheckBox(QStringLiteral("指定日付を含む過去のデータをロックする。"), this);
    // The program's date box: a year typed over the shown one is taken, and
    // a day that does not exist is refused, not rolled over.
    DTPLockDate = new TDayEdit(QDate::currentDate(), this);
    DTPLockDate->setCalendarPopup(true);
    DTPLockDate->setDisplayFormat(QStringLiteral("yyyy/MM/dd"));
    DTPLockDate->setAttribute(Qt::WA_InputMethodEnabled, false);
    ShapeBtnOK = new TColorBtn(this);
    ShapeBtnOK->setText(QStringLiteral("OK"));
    ShapeBtnCancel = new TColorBtn(this);
    ShapeBtnCancel->setText(QStringLiteral("キャンセル"));

    auto *v = new QVBoxLayout(this);
    v->addWidget(CBLockDate);
    auto *row = new QHBoxLayout;
    row->addWidget(new QLabel(QStringLiteral("指定日付"), this));
    row->addWidget(DTPLockDate, 1);
    v->addLayout(row);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(ShapeBtnOK);
    buttons->addWidget(ShapeBtnCancel);
    v->addLayout(buttons);

    // An invalid CurLockDate means no lock; the date box then starts at today, so switching the
    // lock on offers the current day.
    const bool locked = m_book.values->CurLockDate.isValid();
    CBLockDate->setChecked(locked);
    DTPLockDate->setDate(locked ? m_book.values->CurLockDate : QDate::currentDate());
    // Called once by hand before the signal is connected, so the date box's enabled state matches
    // the check that was just loaded.
    CBLockDateClick();
    connect(CBLockDate, &QCheckBox::toggled, this, &TFormLockDate::CBLockDateClick);
    connect(ShapeBtnOK, &QAbstractButton::clicked, this, &TFormLockDate::ShapeBtnOKClick);
    connect(ShapeBtnCancel, &QAbstractButton::clicked, this, &QDialog::reject);
}

TFormLockDate::~TFormLockDate() = default;

void TFormLockDate::CBLockDateClick()
{
    DTPLockDate->setEnabled(CBLockDate->isChecked());
}

void TFormLockDate::ShapeBtnOKClick()
{
    // The date still being typed is the one meant.
    if (DTPLockDate->isEnabled()) {
        if (DTPLockDate->RefuseImpossibleDate()) {
            DTPLockDate->setFocus();
            return;
        }
        DTPLockDate->interpretText();
    }
    // An unchecked box yields an invalid QDate, which is written as 0.0 below and kept in the
    // values as no lock.
    const QDate lock = CBLockDate->isChecked() ? DTPLockDate->date() : QDate();
    TMyMemIniFile *ini = BookIniOf(m_book);
    // Without a settings file nothing can be stored, so the dialog stays open and the lock is
    // unchanged.
    if (!ini)
        return;
    TSettingsBatch batch(*ini);
    batch.setFloat(QStringLiteral("Sime"), QStringLiteral("LockDate"), lock.isValid() ? DateToDayNumber(lock) : 0.0);
    if (!batch.commit())
        return;
    m_book.values->CurLockDate = lock;
    // Without loaded book data there is no second copy to update; the values alone then carry the
    // new lock.
    if (m_book.data)
        CopyLockDate(*m_book.data, m_book.values->CurLockDate);
    done(mrOk);
}
