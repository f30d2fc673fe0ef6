#pragma once

#include <QDialog>
#include <QString>

#include "books/FormBackUp.h"
#include "dialogs/ModalForm.h"

// The backup window as a user works it: shown in its backup or restore mode,
// the file's name typed into its box and 実行 clicked. The window's result.
inline int RunBackUpWindow(TFormBackUp &form, bool backUpMode, const QString &file)
{
    form.BackUpMode = backUpMode;
    ModalForms::push([file](QDialog &d) {
        auto &f = dynamic_cast<TFormBackUp &>(d);
        f.LbEditFileName->setText(file);
        f.ClrBtnExecuteClick();
        return f.result();
    });
    return form.showModal();
}
