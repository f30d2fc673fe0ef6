#pragma once

#include "dialogs/BookStartup.h"

// What the program answers the engine: its dialogs and the start-up's book
// steps, the data password in its own masked dialog, a book of an older
// schema level brought up to date when it is opened, and the journal lines
// typed and not saved kept in the program's exchange file when a damaged
// book is let go. The start-up makes one and hands it to its data module.
class TProgramWindows : public TStartupDialogs
{
public:
    using TStartupDialogs::TStartupDialogs;

    bool askDataPassword(const QString &prompt, bool masked, QString &password) const override;
    void upgradeSchema(Database &db, const QString &folder) const override;
    int keepTypedLines(const TBook &book, const QString &file) const override;
};
