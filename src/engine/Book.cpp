#include "engine/Book.h"

#include "engine/DatMod.h"

bool TBook::isOpen() const
{
    return dm && dm->DataOpen;
}

Database &TBook::db() const
{
    return dm->MainDatabase;
}

void TBook::noteChange() const
{
    if (dm)
        dm->DataChanged = true;
}

TMyMemIniFile *BookIniOf(const TBook &book)
{
    return book.dm ? book.dm->BookIni() : nullptr;
}
