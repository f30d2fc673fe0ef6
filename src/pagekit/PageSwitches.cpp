/*
 * Stores a page toggle's state for a shared switch in the book's store first and in the book's
 * values after, so a throwing write puts the button back to the unchanged flag.
 */
#include "pagekit/PageSwitches.h"

#include <QScopeGuard>

#include "controls/MySpeedButton.h"
#include "engine/Book.h"
#include "engine/HimokuCache.h"
#include "engine/MyMemIniFile.h"
#include "engine/Vocabulary.h"
#include "platform/db/Database.h"

using namespace Qt::StringLiterals;

void StoreSharedSwitch(const TBook &book, TMySpeedButton *button, TSharedSwitch which)
{
    const bool wanted = button->down();
    const bool reserved = which == TSharedSwitch::IncludeReserved;
    bool &flag = reserved ? book.values->IncludeReservedFlag : book.values->TokubetuShowFlag;
    auto putBack = qScopeGuard([&] { button->SetDown(flag); });
    // The key keeps its old spelling: the books written so far carry it.
    if (TMyMemIniFile *bookIni = BookIniOf(book))
        bookIni->WriteBoolAndUpdate(u"State"_s, reserved ? u"IncludeReseved"_s : u"TokubetuShow"_s, wanted);
    putBack.dismiss();
    flag = wanted;
    // Only the special-categories switch reloads the category caches, and only with an open
    // database.
    if (!reserved && book.isOpen() && book.db().isOpen())
        LoadHimokuCaches(*book.caches, book.db(), flag);
}
