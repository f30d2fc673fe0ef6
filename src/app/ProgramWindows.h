#pragma once

#include "dialogs/BookStartup.h"

// What the program answers the engine: its dialogs and the start-up's book
// steps, the data password in its own masked dialog, and the journal lines
// typed and not saved kept in the program's exchange file when a damaged
// book is let go. The start-up makes one and hands it to its data module.
class TProgramWindows : public TStartupDialogs
{
public:
    using TStartupDialogs::TStartupDialogs;

    bool askDataPassword(TDatMod &dm, const QString &prompt, QString &password) const override;
    int keepTypedLines(TDatMod &dm, const QString &file) const override;
};
