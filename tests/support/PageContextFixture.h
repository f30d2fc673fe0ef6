#pragma once

// The context a page made on its own gets in a test. Header-only, like
// BookFixture.h: the support library links only the platform.

#include "engine/Book.h"
#include "engine/DatMod.h"
#include "engine/DatModSql.h"
#include "engine/MeisaiSave.h"
#include "pagekit/PageContext.h"

// The test's open book (its data module, query module and save state), with
// no window: see PageContextWithoutWindow.
inline TBook TestBook()
{
    return TBook{DatMod, DatModSql, &MeisaiSaveState};
}

inline TPageContext StandalonePageContext()
{
    return PageContextWithoutWindow(TestBook());
}
