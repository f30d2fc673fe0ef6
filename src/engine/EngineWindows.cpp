/*
 * Provides the one TEngineWindows implementation that shows nothing, for work no person watches.
 * Each question gets a cancel, No, false or empty answer. The holiday check still runs through the
 * query module, and the free space is still read through DriveInfo. none() hands out a single
 * static instance, so callers may keep the reference for the whole run.
 */
#include "engine/EngineWindows.h"

#include "engine/DatModSql.h"
#include "engine/WorkProgress.h"
#include "platform/db/ClientDataSet.h"
#include "platform/system/DriveInfo.h"

namespace {

class NoWindows final : public TEngineWindows
{
public:
    std::unique_ptr<WorkProgressWindow> progressWindow(const QString &) const override { return nullptr; }
    // chosenYear is never written, so the caller's own year stands beside the cancel.
    int askMissingHolidays(const QList<int> &, bool, int &) const override { return mrCancel; }
    void showHolidayCalendar(Database &, int, TBookData *) const override {}
    ReconcileAction askReconcile(ClientDataSet &, UpdateKind, const ReconcileError &) const override
    {
        return ReconcileAction::Abort;
    }
    // Refused as a cancel: a password is typed by a person, and none is here.
    bool askDataPassword(const QString &, bool, QString &) const override { return false; }
    // Not skipped like the questions: the book's query module still runs the year's check.
    void checkHolidays(TDatModSql &queryModule, int year) const override { queryModule.CheckBookHolidays(year); }
    qint64 freeBytes(const QString &path) const override { return DriveInfo::freeBytes(path); }
    TKeptEdits keepTypedLines(const TBook &, const QString &, const QString &) const override { return {}; }
    // No: nothing is made, overwritten or read again for want of an answer.
    bool askArchive(ArchiveMessageKind, ArchiveButtons, const QString &) const override { return false; }
    bool isRemovableDrive(const QString &) const override { return false; }
    bool askKeptCopyKey(const QString &, QString &) const override { return false; }
    int message(const QString &, MsgDlgType, MsgDlgButtons buttons) const override
    {
        // ClosedMessageAnswer picks from buttons the answer that closing the window would give.
        return ClosedMessageAnswer(buttons);
    }
    bool askText(const QString &, const QString &, QString &) const override { return false; }
    QString askFolder(const QString &, const QString &) const override { return {}; }
    void showError(const QString &) const override {}
};

} // namespace

const TEngineWindows &TEngineWindows::none()
{
    // A function-local static is built once on the first call and lives until exit, so the
    // returned reference never dangles.
    static const NoWindows windows;
    return windows;
}
