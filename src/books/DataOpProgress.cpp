#include "books/DataOpProgress.h"

#include <QApplication>
#include <QProgressDialog>
#include <QWidget>

#include "platform/db/Database.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/InputHold.h"

using namespace Qt::StringLiterals;

namespace {

int showAfter = 400;
// The innermost bar: a second one (a listing read for a print) takes the
// engine's call back over and gives it back when it ends.
TDataOpProgress *current = nullptr;

} // namespace

int TDataOpProgress::showAfterMs()
{
    return showAfter;
}

void TDataOpProgress::setShowAfterMs(int ms)
{
    showAfter = ms;
}

QString TDataOpProgress::dialogObjectName()
{
    return u"DataOpProgress"_s;
}

TDataOpProgress::TDataOpProgress(Database &db, const QString &caption, QWidget *over)
    : m_db(db), m_caption(caption), m_over(over)
{
    m_timer.start();
    m_previous = current;
    current = this;
    m_db.setProgressHandler([this] { return tick(); });
}

TDataOpProgress::~TDataOpProgress()
{
    // The bar goes before the windows under it take their input again.
    m_dialog.reset();
    m_hold.reset();
    current = m_previous;
    if (m_previous)
        m_db.setProgressHandler([outer = m_previous] { return outer->tick(); });
    else
        m_db.setProgressHandler({});
}

QWidget *TDataOpProgress::ownerWindow() const
{
    // The data operations cover the main window: their bar stands over it.
    if (m_over && m_over->isVisible())
        return m_over->window();
    return WorkWindow();
}

bool TDataOpProgress::step(qint64 done, qint64 total)
{
    m_done = done;
    m_total = total;
    return tick();
}

bool TDataOpProgress::tick()
{
    if (m_cancelled)
        return true;
    if (!qobject_cast<QApplication *>(QCoreApplication::instance()))
        return false;
    const qint64 now = m_timer.elapsed();
    if (!m_dialog) {
        if (now < showAfter)
            return false;
        QWidget *over = ownerWindow();
        m_dialog = std::make_unique<QProgressDialog>(m_caption, u"キャンセル"_s, 0, 0, over);
        m_dialog->setObjectName(dialogObjectName());
        m_dialog->setWindowTitle(m_caption);
        m_dialog->setMinimumDuration(0);
        m_dialog->setAutoClose(false);
        m_dialog->setAutoReset(false);
        m_dialog->setMinimumWidth(360);
        QObject::connect(m_dialog.get(), &QProgressDialog::canceled, [this] { m_cancelled = true; });
        // Over the window it belongs to, not where the window system puts a
        // new window (the screen's corner on some desktops).
        if (over) {
            m_dialog->adjustSize();
            const QRect frame = over->frameGeometry();
            m_dialog->move(frame.center() - QPoint(m_dialog->width() / 2, m_dialog->height() / 2));
        }
        m_hold.emplace(m_dialog.get());
        m_dialog->show();
    } else if (now - m_lastPaint < 30) {
        return m_cancelled;
    }
    m_lastPaint = now;
    if (m_rows)
        m_dialog->setLabelText(u"%1\n%L2 件を読みました。"_s.arg(m_caption).arg(*m_rows));
    if (m_total > 0) {
        m_dialog->setMaximum(1000);
        m_dialog->setValue(int(qBound(qint64(0), m_done * 1000 / m_total, qint64(999))));
    } else {
        m_dialog->setMaximum(0);
        m_dialog->setValue(0);
    }
    // The events pumped here repaint the window and bring the click on
    // キャンセル; what is pressed on the windows under the bar is held.
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    return m_cancelled;
}
