#include "dialogs/EngineDialogs.h"

#include <QApplication>
#include <QProgressDialog>

#include "dialogs/FormCalender.h"
#include "dialogs/FormNonHoliday.h"
#include "dialogs/ReconcileErrorForm.h"
#include "engine/DatModEvents.h"
#include "engine/DatModSql.h"
#include "engine/WorkProgress.h"

namespace {

// The bar itself: over the active window, without a cancel button, repainted
// on every value.
class ProgressDialogWindow : public WorkProgressWindow
{
public:
    explicit ProgressDialogWindow(const QString &caption)
        : m_dialog(caption, QString(), 0, 1000, QApplication::activeWindow())
    {
        m_dialog.setWindowTitle(caption);
        m_dialog.setWindowModality(Qt::ApplicationModal);
        m_dialog.setCancelButton(nullptr);
        m_dialog.setMinimumDuration(0);
        m_dialog.setAutoClose(false);
        m_dialog.setAutoReset(false);
        m_dialog.setMinimumWidth(360);
        m_dialog.show();
    }

    void setValue(int permille) override
    {
        m_dialog.setValue(permille);
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    }

private:
    QProgressDialog m_dialog;
};

int askMissingHolidays(const QList<int> &years, bool oneYear, int &chosenYear)
{
    TFormNonHoliday form;
    form.setOneYear(oneYear);
    for (int year : years)
        form.addYear(year);
    const int result = form.exec();
    chosenYear = form.chosenYear();
    return result;
}

void showHolidayCalendar(Database &db, int year)
{
    TFormCalender form(db);
    form.FirstYear = form.LastYear = form.ShowYear = year;
    form.exec();
}

} // namespace

void InstallEngineDialogs()
{
    // A program without widgets (no QApplication) shows no bar.
    WorkProgress::MakeWindow = [](const QString &caption) -> std::unique_ptr<WorkProgressWindow> {
        if (!qobject_cast<QApplication *>(QCoreApplication::instance()))
            return nullptr;
        return std::make_unique<ProgressDialogWindow>(caption);
    };
    TDatModSql::AskMissingHolidays = askMissingHolidays;
    TDatModSql::ShowHolidayCalendar = showHolidayCalendar;
    AskJournalReconcile = HandleReconcileError;
}
