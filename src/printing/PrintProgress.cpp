#include "printing/PrintProgress.h"

#include <QApplication>
#include <QProgressDialog>
#include <QPushButton>

#include "platform/db/Abort.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/InputHold.h"

using namespace Qt::StringLiterals;

int TPrintProgress::ShowAfterMs = 400;

TPrintProgress::TPrintProgress(const QString &caption, QWidget *parent) : m_caption(caption), m_parent(parent)
{
    m_timer.start();
}

TPrintProgress::~TPrintProgress()
{
    // The bar goes before the windows under it take their input again.
    m_dialog.reset();
    m_hold.reset();
}

bool TPrintProgress::wasCanceled() const
{
    return m_dialog && m_dialog->wasCanceled();
}

void TPrintProgress::step(qint64 done, qint64 total)
{
    if (!qobject_cast<QApplication *>(QCoreApplication::instance()))
        return;
    const qint64 now = m_timer.elapsed();
    if (!m_dialog) {
        if (now < ShowAfterMs || done >= total)
            return;
        QWidget *parent = m_parent ? m_parent.data() : WorkWindow();
        m_dialog = std::make_unique<QProgressDialog>(m_caption, u"キャンセル"_s, 0, 1000, parent);
        m_dialog->setObjectName(u"PrintProgress"_s);
        m_dialog->setWindowTitle(m_caption);
        m_dialog->setMinimumDuration(0);
        m_dialog->setAutoClose(false);
        m_dialog->setAutoReset(false);
        m_dialog->setMinimumWidth(360);
        m_hold.emplace(m_dialog.get());
        m_dialog->show();
    } else if (now - m_lastPaint < 30 && done < total && !m_dialog->wasCanceled()) {
        return;   // some thirty looks a second keep the window painted and the button alive
    }
    m_lastPaint = now;
    m_dialog->setLabelText(total > 1 ? u"%1\n%2 / %3"_s.arg(m_caption).arg(done).arg(total) : m_caption);
    m_dialog->setValue(total > 0 ? int(qMin<qint64>(1000, done * 1000 / total)) : 0);
    // The user's click on キャンセル is an input event; what is pressed on
    // the windows under the bar is held meanwhile (TInputHold).
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    if (m_dialog->wasCanceled())
        throw EAbort();
}
