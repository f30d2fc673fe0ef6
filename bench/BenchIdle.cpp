#include "BenchIdle.h"

#include <stdexcept>

#include <QAbstractEventDispatcher>
#include <QEventLoop>
#include <QStyleHints>
#include <QTimer>

#include "platform/ui/IdleHook.h"

namespace {

// Work at an idle moment shorter than this is the program finding nothing to do.
constexpr qint64 IdleWorkNs = 300'000;
// A click that keeps the program busy longer than this is a failed measurement.
constexpr qint64 LongestNs = 120'000'000'000LL;

BenchApplication *theApplication = nullptr;

} // namespace

BenchApplication::BenchApplication(int &argc, char **argv) : Application(argc, argv)
{
    m_clock.start();
    theApplication = this;
    // A blinking cursor in an edit box would count as work twice a second.
    styleHints()->setCursorFlashTime(0);
    // The program's work at idle moments runs on the dispatcher's signal
    // that the loop is about to wait, outside any event: it is bracketed by a
    // connection made before the program's hook and one made after it.
    QAbstractEventDispatcher *dispatcher = QAbstractEventDispatcher::instance();
    if (!dispatcher)
        throw std::runtime_error("no event dispatcher");
    connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, this, &BenchApplication::beforeIdleWork);
    IdleHook::instance();
    connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, this, &BenchApplication::afterIdleWork);
}

BenchApplication::~BenchApplication()
{
    theApplication = nullptr;
}

BenchApplication *BenchApplication::instance()
{
    return theApplication;
}

bool BenchApplication::notify(QObject *receiver, QEvent *event)
{
    const bool handled = Application::notify(receiver, event);
    if (receiver != m_poll)
        m_lastBusy = now();
    return handled;
}

void BenchApplication::beforeIdleWork()
{
    m_idleWorkStart = now();
}

void BenchApplication::afterIdleWork()
{
    const qint64 end = now();
    if (m_idleWorkStart >= 0 && end - m_idleWorkStart > IdleWorkNs)
        m_lastBusy = end;
    m_idleWorkStart = -1;
}

double BenchApplication::clickUntilIdle(const std::function<void()> &click)
{
    const qint64 start = now();
    QMetaObject::invokeMethod(this, click, Qt::QueuedConnection);
    return untilIdle(start);
}

double BenchApplication::untilIdle(qint64 since)
{
    m_lastBusy = since;
    QEventLoop loop;
    QTimer poll;
    poll.setInterval(2);
    m_poll = &poll;
    bool tooLong = false;
    connect(&poll, &QTimer::timeout, &loop, [&] {
        const qint64 t = now();
        if (t - m_lastBusy >= qint64(QuietMs) * 1'000'000) {
            loop.quit();
        } else if (t - since > LongestNs) {
            tooLong = true;
            loop.quit();
        }
    });
    poll.start();
    loop.exec();
    m_poll = nullptr;
    if (tooLong)
        throw std::runtime_error("the program did not become idle");
    return double(m_lastBusy - since) / 1e6;
}
