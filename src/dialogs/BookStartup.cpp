#include "dialogs/BookStartup.h"

#include "dialogs/FormNewData.h"
#include "dialogs/FormSelectData.h"
#include "dialogs/FormStartData.h"
#include "dialogs/ModalForm.h"
#include "engine/DatMod.h"
#include "platform/ui/Dialogs.h"

std::function<int()> ImportVer1DataHook;

bool StartFirstBook(TDatMod &dm)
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
    return ImportVer1DataHook && ImportVer1DataHook() == mrOk;
}

void ChooseBookAtStartup(TDatMod &dm)
{
    TFormSelectData chooser(dm, nullptr, true);
    chooser.SetDetailMode(false);
    chooser.showModal();
}

void InstallBookStartup(TDatMod &dm)
{
    dm.OnStartFirstBook = StartFirstBook;
    dm.OnChooseBook = ChooseBookAtStartup;
}
