/*
 * Passes the handle's questions and actions on to its book object, answering false or null and
 * doing nothing when the handle has none.
 */
#include "engine/Book.h"

#include "engine/BookData.h"

bool TBook::isOpen() const
{
    // A book object alone is not enough; its tables must also be open.
    return data && data->DataOpen;
}

Database &TBook::db() const
{
    return data->MainDatabase;
}

void TBook::noteChange() const
{
    if (data)
        data->DataChanged = true;
}

void TBook::flush() const
{
    if (data)
        data->Flush();
}

TMyMemIniFile *BookIniOf(const TBook &book)
{
    return book.data ? book.data->BookIni() : nullptr;
}
