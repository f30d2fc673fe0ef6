#include "app/ProgramWindows.h"

#include "books/PasswordDlg.h"
#include "engine/SchemaUpgrade.h"
#include "imexport/TypedLinesExport.h"

bool TProgramWindows::askDataPassword(const QString &prompt, bool masked, QString &password) const
{
    return TPasswordDlg::AskMasked(prompt, password, masked);
}

void TProgramWindows::upgradeSchema(Database &db, const QString &folder) const
{
    UpgradeBookSchema(db, folder);
}

int TProgramWindows::keepTypedLines(const TBook &book, const QString &file) const
{
    return ExportTypedLines(book, file);
}
