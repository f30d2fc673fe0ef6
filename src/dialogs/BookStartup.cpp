#include "dialogs/BookStartup.h"

#include "dialogs/FormNewData.h"
#include "dialogs/FormSelectData.h"
#include "dialogs/FormStartData.h"
#include "dialogs/ModalForm.h"
#include "engine/DatMod.h"
#include "platform/ui/Dialogs.h"

namespace {

bool makeFirstBook(TDatMod &dm, const std::function<int()> &importVer1)
{
    TFormNewData wizard(dm);
    if (!wizard.SelectBaseFolder())
        return false;
    bool newBook = false;
    {
        TFormStartData start;
        start.NewBookChosen = &newBook;
        if (ModalForms::exec(start) != mrOk)
            return false;
    }
    if (newBook)
        return wizard.CreateNewBook();
    return importVer1 && importVer1() == mrOk;
}

} // namespace

bool StartFirstBook(TDatMod &dm, const std::function<int()> &importVer1)
{
    const bool made = makeFirstBook(dm, importVer1);
    // Without a book the start-up has failed in nothing: the user ended the
    // wizard, or what it tried to make failed and has said why. The window
    // then tells that no book is open and how to make one, not that the
    // start failed.
    if (!made)
        dm.StartupCancelled = true;
    return made;
}

void ChooseBookAtStartup(TDatMod &dm)
{
    TFormSelectData chooser(dm, nullptr, true);
    chooser.SetDetailMode(false);
    chooser.showModal();
}
