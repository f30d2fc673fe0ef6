#include "app/ProgramWindows.h"

#include "books/PasswordDlg.h"
#include "engine/DatMod.h"
#include "imexport/TypedLinesExport.h"

bool TProgramWindows::askDataPassword(TDatMod &dm, const QString &prompt, QString &password) const
{
    return TPasswordDlg::HookFor(dm)(prompt, password);
}

int TProgramWindows::keepTypedLines(TDatMod &dm, const QString &file) const
{
    return ExportTypedLines(dm.Book(), file);
}
