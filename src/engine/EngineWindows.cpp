#include "engine/EngineWindows.h"

#include "engine/WorkProgress.h"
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

const TEngineWindows &TEngineWindows::none()
{
    static const TEngineWindows windows;
    return windows;
}
