#include "dialogs/EngineDialogs.h"

#include <optional>

#include <QApplication>
#include <QElapsedTimer>
#include <QProgressBar>
#include <QProgressDialog>
#include <QWindow>

#include "dialogs/FormCalender.h"
#include "dialogs/FormNonHoliday.h"
#include "engine/BookData.h"
#include "engine/HimokuCache.h"
#include "engine/WorkProgress.h"
#include "platform/prompt/Messages.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/InputHold.h"

namespace {

// The bar itself: over the window the work belongs to, repainted on every
// value. It is drawn before the work goes on: a window mapped and left to the
// next value would stay an empty frame for as long as one step takes.
class ProgressDialogWindow : public WorkProgressWindow
{
public:
    explicit ProgressDialogWindow(const QString &caption)
        : m_caption(caption), m_dialog(caption, QString(), 0, 1000, WorkWindow()), m_bar(new QProgressBar)
    {
        // Not modal: the windows under the bar are held (TInputHold), so
        // that what is pressed on them is kept and said, not thrown away.
        m_bar->setRange(0, 1000);
        m_dialog.setBar(m_bar);
        m_dialog.setWindowTitle(caption);
        m_dialog.setCancelButton(nullptr);
        m_dialog.setMinimumDuration(0);
        m_dialog.setAutoClose(false);
        m_dialog.setAutoReset(false);
        m_dialog.setMinimumWidth(360);
        m_hold.emplace(&m_dialog);
        m_dialog.show();
        QElapsedTimer waited;
        waited.start();
        while (!(m_dialog.windowHandle() && m_dialog.windowHandle()->isExposed()) && waited.elapsed() < 500)
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents, 20);
        m_dialog.repaint();
    }

    ~ProgressDialogWindow() override
    {
        // Hidden whole, before it is taken apart: whoever takes the input
        // held back for it as it goes finds a dialog still there.
        m_dialog.hide();
        m_hold.reset();
    }

    void setValue(int permille) override
    {
        m_dialog.setValue(permille);
        // The user's input too: キャンセル is heard, and what is pressed on
        // the windows under the bar is held as it comes.
        QCoreApplication::processEvents(QEventLoop::AllEvents);
    }
    void setText(const QString &text) override
    {
        m_dialog.setLabelText(text.isEmpty() ? m_caption : m_caption + QLatin1Char('\n') + text);
    }
    void offerCancel() override
    {
        m_dialog.setCancelButtonText(QStringLiteral("キャンセル"));
    }
    bool cancelRequested() const override { return m_dialog.wasCanceled(); }
    void resume() override
    {
        // キャンセル hid the bar and left it cancelled; the value comes back
        // with the next step.
        m_dialog.reset();
        m_dialog.show();
    }

private:
    QString m_caption;
    QProgressDialog m_dialog;
    QProgressBar *m_bar;    // the dialog's
    std::optional<TInputHold::Bar> m_hold;
};

} // namespace

std::unique_ptr<WorkProgressWindow> ShowProgressDialog(const QString &caption)
{
    if (!qobject_cast<QApplication *>(QCoreApplication::instance()))
        return nullptr;
    return std::make_unique<ProgressDialogWindow>(caption);
}

int AskMissingHolidays(const QList<int> &years, bool oneYear, int &chosenYear)
{
    TFormNonHoliday form;
    form.setOneYear(oneYear);
    for (int year : years)
        form.addYear(year);
    const int result = form.exec();
    chosenYear = form.chosenYear();
    return result;
}

void ShowHolidayCalendar(Database &db, int year, TBookData *book)
{
    THimokuCaches caches;
    TFormCalender form(db, caches);
    if (book)
        form.SaveThrough(*book);
    form.FirstYear = form.LastYear = form.ShowYear = year;
    form.exec();
}

bool AskArchiveMessage(ArchiveMessageKind kind, ArchiveButtons buttons, const QString &text)
{
    const MsgDlgType type = kind == ArchiveMessageKind::Confirmation ? MsgDlgType::Confirmation
        : kind == ArchiveMessageKind::Error                          ? MsgDlgType::Error
                                                                     : MsgDlgType::Information;
    const int answer = MessageDlg(text, type,
                                  buttons == ArchiveButtons::YesNo ? mbYesNo
                                      : buttons == ArchiveButtons::Ok ? mbOK
                                                                      : mbOKCancel);
    return answer == mrYes || answer == mrOk;
}
