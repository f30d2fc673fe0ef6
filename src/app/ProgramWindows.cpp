#include "app/ProgramWindows.h"

#include "books/PasswordDlg.h"
#include "engine/DatMod.h"
#include "engine/SchemaUpgrade.h"
#include "imexport/TypedLinesExport.h"

bool TProgramWindows::askDataPassword(TDatMod &dm, const QString &prompt, QString &password) const
{
    return TPasswordDlg::HookFor(dm)(prompt, password);
}

void TProgramWindows::upgradeSchema(Database &db, const QString &folder) const
{
    UpgradeBookSchema(db, folder);
}

int TProgramWindows::keepTypedLines(TDatMod &dm, const QString &file) const
{
    return ExportTypedLines(dm.Book(), file);
}
