#include "engine/EngineWindows.h"

#include "engine/DatModSql.h"
#include "engine/WorkProgress.h"
#include "platform/system/DriveInfo.h"
#include "platform/db/ClientDataSet.h"
#include "platform/prompt/Messages.h"

std::unique_ptr<WorkProgressWindow> TEngineWindows::progressWindow(const QString &) const
{
    return nullptr;
}

int TEngineWindows::askMissingHolidays(const QList<int> &, bool, int &) const
{
    return mrCancel;
}

void TEngineWindows::showHolidayCalendar(Database &, int, TDatMod *) const {}

ReconcileAction TEngineWindows::askReconcile(ClientDataSet &, UpdateKind, const ReconcileError &) const
{
    return ReconcileAction::Abort;
}

bool TEngineWindows::startFirstBook(TDatMod &) const
{
    return false;
}

void TEngineWindows::chooseBook(TDatMod &) const {}

bool TEngineWindows::askDataPassword(TDatMod &, const QString &prompt, QString &password) const
{
    return InputQuery(QStringLiteral("パスワード"), prompt, password);
}

void TEngineWindows::checkHolidays(TDatModSql &queryModule, int year) const
{
    queryModule.CheckBookHolidays(year);
}

qint64 TEngineWindows::freeBytes(const QString &path) const
{
    return DriveInfo::freeBytes(path);
}

int TEngineWindows::keepTypedLines(TDatMod &, const QString &) const
{
    return 0;
}

const TEngineWindows &TEngineWindows::none()
{
    static const TEngineWindows windows;
    return windows;
}
