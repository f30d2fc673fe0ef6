#pragma once

#include <QDialog>
#include <QString>

#include "engine/Book.h"
#include "engine/BookOpener.h"

class QLabel;
class QProgressBar;
class QPushButton;
class QWidget;
class Ver1ReadWatch;

// "データ変換": makes a new book from the template and fills it from a first
// version's data folder (see THenkan). The opener sets OldFolder and the name
// in BvlLbNewName; "開始" runs the conversion once and ends the dialog with
// OK (converted, registered, current and open in the session), No
// (failed or refused) or Cancel ("キャンセル").
//
// A failed or refused conversion leaves nothing behind: the half-made book is
// closed and its folder removed (a book that was in the way is put back), the
// per-user "Current" is as before, and the user is told why.
class TFormHenkan : public QDialog
{
    Q_OBJECT
public:
    // Converts into a new book of book's session and user store.
    // books: the session the converted book is opened in, to be read and
    // closed again (none: the conversion cannot open it).
    TFormHenkan(const TBook &book, TBookOpener *books, QWidget *parent = nullptr);

    QString OldFolder;
    // The folder new books go under ("CurrentFolders"/"DataPlace").
    QString DataPlace;

    QLabel *BvlLbOldFolder = nullptr;
    QLabel *BvlLbNewFolder = nullptr;
    QLabel *BvlLbNewName = nullptr;
    QPushButton *FrBtnDir = nullptr;
    QPushButton *FrBtnExec = nullptr;
    QPushButton *FrBtnCancel = nullptr;
    QWidget *PnlState = nullptr;
    QLabel *BvLbName = nullptr;
    QProgressBar *ProgressBar1 = nullptr;

    // The new book's folder: the place followed by the name.
    QString NewFolder() const;

    // Shows the folders (the opener calls it after setting the inputs).
    void FormShow();
    void FrBtnDirClick();
    // "開始": the whole conversion; ends the dialog with its result.
    void FrBtnExecClick();
    // "キャンセル": ends the dialog before the start, and the reading of the
    // old tables after it (which then ends the dialog with No).
    void FrBtnCancelClick();
    void reject() override;
    // The conversion itself: mrOk or mrNo.
    int Execute();

private:
    TBook m_book;
    TBookOpener *m_books = nullptr;
    Ver1ReadWatch *m_reading = nullptr; // while the old tables are read
    bool m_running = false;             // from 開始 to the end
};
