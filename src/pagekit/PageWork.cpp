#include "pagekit/PageWork.h"

#include <utility>

#include <QObject>
#include <QScopeGuard>
#include <QTimer>

#include "engine/Book.h"
#include "engine/BookData.h"

TPageWork::TPageWork(QObject *page, const TBook &book, std::function<void()> work)
    : m_page(page), m_work(std::move(work))
{
    // A wait for the check that lets events in always shows its bar, and the
    // session tells its beginning and end (a wait inside one is within them).
    if (!book.data)
        return;
    TBookEvents &events = book.data->events();
    m_waitBegins = QObject::connect(&events, &TBookEvents::checkWaitBegins, m_page, [this] { m_inCheckWait = true; });
    m_waitEnded = QObject::connect(&events, &TBookEvents::checkWaitEnded, m_page, [this] {
        m_inCheckWait = false;
        // Told while the wait's caller is still on its way out: the work
        // comes on the event loop's turn after it.
        if (std::exchange(m_afterWait, false))
            schedule();
    });
}

TPageWork::~TPageWork()
{
    QObject::disconnect(m_waitBegins);
    QObject::disconnect(m_waitEnded);
}

void TPageWork::run()
{
    if (m_running) {
        m_again = true;
        return;
    }
    if (m_inCheckWait) {
        m_afterWait = true;
        return;
    }
    m_running = true;
    const auto done = qScopeGuard([this] {
        m_running = false;
        if (std::exchange(m_again, false))
            schedule();
    });
    m_work();
}

void TPageWork::schedule()
{
    if (m_scheduled)
        return;
    m_scheduled = true;
    QTimer::singleShot(0, m_page, [this] {
        m_scheduled = false;
        run();
    });
}
