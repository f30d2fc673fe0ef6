/*
 * Copies the two shared switches from the book's ini store into its values, and reloads the
 * category caches only when the special-categories switch changed.
 */
#include "figures/SharedSwitches.h"

#include "engine/Book.h"
#include "engine/HimokuCache.h"
#include "engine/MyMemIniFile.h"
#include "engine/Vocabulary.h"

using namespace Qt::StringLiterals;

void ReadSharedSwitches(const TBook &book)
{
    TMyMemIniFile *bookIni = BookIniOf(book);
    if (!bookIni)
        return;
    TProgramValues &values = *book.values;
    values.IncludeReservedFlag = bookIni->ReadOrWriteBool(u"State"_s, u"IncludeReseved"_s, false);
    const bool tokubetu = bookIni->ReadOrWriteBool(u"State"_s, u"TokubetuShow"_s, false);
    // An unchanged switch means the caches already match, so nothing is reloaded.
    if (tokubetu == values.TokubetuShowFlag)
        return;
    values.TokubetuShowFlag = tokubetu;
    if (book.isOpen())
        LoadHimokuCaches(*book.caches, book.db(), values.TokubetuShowFlag);
}
