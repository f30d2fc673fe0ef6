#pragma once

#include "engine/EngineWindows.h"

// What the program answers the engine, every question in this one place:
// the bar of long work, the missing-holiday question and the calendar, the
// reconcile of a refused journal row and an archive's questions in the
// dialogs of their room (dialogs/EngineDialogs.h, ReconcileErrorForm.h); the
// data password and the key of a kept copy in the program's
// masked dialog; a book of an older schema level brought up to date when it
// is opened; the journal lines typed and not saved kept in the program's
// exchange file when a damaged book is let go; the drive's facts as the
// system gives them; the messages, the line of text, the folder and the
// error box of the engine and the session in the program's message windows
// (platform/prompt/Messages.h, which a test's script answers). The start-up
// makes one and hands it to its session.
class TProgramWindows : public TEngineWindows
{
public:
    std::unique_ptr<WorkProgressWindow> progressWindow(const QString &caption) const override;
    int askMissingHolidays(const QList<int> &years, bool oneYear, int &chosenYear) const override;
    void showHolidayCalendar(Database &db, int year, TBookData *book) const override;
    ReconcileAction askReconcile(ClientDataSet &dataSet, UpdateKind kind, const ReconcileError &error) const override;
    bool askDataPassword(const QString &prompt, bool masked, QString &password) const override;
    void checkHolidays(TDatModSql &queryModule, int year) const override;
    qint64 freeBytes(const QString &path) const override;
    TKeptEdits keepTypedLines(const TBook &book, const QString &file, const QString &mark) const override;
    bool askArchive(ArchiveMessageKind kind, ArchiveButtons buttons, const QString &text) const override;
    bool isRemovableDrive(const QString &path) const override;
    bool askKeptCopyKey(const QString &prompt, QString &key) const override;
    int message(const QString &text, MsgDlgType type, MsgDlgButtons buttons) const override;
    bool askText(const QString &caption, const QString &prompt, QString &value) const override;
    QString askFolder(const QString &title, const QString &startFolder) const override;
    void showError(const QString &text) const override;

};
