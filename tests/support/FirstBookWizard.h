#pragma once

// A new user's answers to the first-book wizard, queued for its windows as
// they come: OK to the base folder it offers (the documents folder instead
// when asked), a new book, OK to the name and place it proposes.
// Header-only, for the tests that link the dialogs.

#include <QDialog>

#include "shelf/FormNewData.h"
#include "shelf/FormStartData.h"
#include "dialogs/ModalForm.h"
#include "platform/prompt/Messages.h"

inline void AnswerFirstBookWizard(bool documentsFolder)
{
    ModalForms::push([documentsFolder](QDialog &d) {
        auto &w = dynamic_cast<TFormNewData &>(d);
        if (documentsFolder)
            w.ActMyDocument->setChecked(true);
        w.ActiOKExecute();
        return w.result();
    });
    ModalForms::push([](QDialog &d) {
        auto &s = dynamic_cast<TFormStartData &>(d);
        s.setItemIndex(0);
        s.BtnExecuteClick();
        return s.result();
    });
    ModalForms::push([](QDialog &) { return int(mrOk); });
}
