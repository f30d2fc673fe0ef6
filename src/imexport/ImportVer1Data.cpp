/*
 * Runs the first version's data conversion as three modal steps in a fixed order: the folder
 * chooser, the new book's name, then the conversion form. Each step that does not end well stops
 * the run and returns its result. A wrapper binds the run to one book and session for a later
 * call.
 */
#include "imexport/ImportVer1Data.h"

#include "dialogs/ModalForm.h"
#include "engine/BookData.h"
#include "session/BookFolders.h"
#include "imexport/FormHenkan.h"
#include "imexport/FormOldDataInport.h"
#include "platform/ui/Dialogs.h"

int ImportVer1Data(const TBook &book, TBookOpener *books)
{
    QString oldFolder;
    {
        // The chooser lives only in this block, so its folder is copied out before the form is
        // destroyed.
        TFormOldDataInport chooser;
        const int result = ModalForms::exec(chooser);
        if (result != mrOk)
            return result;
        oldFolder = chooser.Folder();
    }
    QString name = NewBookName(book.reg);
    // A cancelled name is no conversion: the callers take only mrOk for a book.
    if (!AskNewBookName(book.data->Windows(), book.reg, name) || name.isEmpty())
        return mrNo;
    TFormHenkan henkan(book, books);
    henkan.OldFolder = oldFolder;
    henkan.BvlLbNewName->setText(name);
    henkan.FormShow();
    return ModalForms::exec(henkan) == mrOk ? mrOk : mrNo;
}

std::function<int()> Ver1ImportOn(const TBook &book, TBookOpener *books)
{
    // The book is captured by value and the session by pointer, so that session must outlive the
    // returned function.
    return [book, books] { return ImportVer1Data(book, books); };
}
