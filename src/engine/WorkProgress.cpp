/*
 * Shows a progress window only after the work has run a while, repainting at most about every 30
 * ms except at the end. A bar made while a Part lives keeps that Part and passes its steps, cancel
 * state and shown state to the outer bar, scaled into the Part's share. Parts stack through
 * activePart and m_outer, so they end in reverse order of creation.
 */
#include "engine/WorkProgress.h"

#include <algorithm>
#include <memory>

#include "engine/EngineWindows.h"
#include "platform/db/Database.h"

int WorkProgress::ShowAfterMs = 400;

namespace {

// The innermost part alive: bars made now fill it. Everything runs on the
// window's thread, so one pointer does.
WorkProgress::Part *activePart = nullptr;

} // namespace

WorkProgress::WorkProgress(const TEngineWindows &windows, const QString &caption, Cancel cancel, int showAfterMs)
    : m_windows(windows), m_caption(caption), m_cancel(cancel == Cancel::Offered), m_showAfterMs(showAfterMs),
      m_fills(activePart)
{
    m_timer.start();
}

WorkProgress::~WorkProgress() = default;

void WorkProgress::step(qint64 done, qint64 total)
{
    if (m_fills) {
        m_fills->step(done, total);
        return;
    }
    const qint64 now = m_timer.elapsed();
    if (!m_window) {
        // With ShowAfterMs 400, a showAfterMs of 150 shows the window at 150 ms and one of 1000
        // still at 400; work that has already finished opens no window.
        if (now < (m_showAfterMs >= 0 ? std::min(m_showAfterMs, ShowAfterMs) : ShowAfterMs) || done >= total)
            return;
        m_window = m_windows.progressWindow(m_caption);
        if (!m_window)
            return;
        if (m_cancel)
            m_window->offerCancel();
        if (!m_text.isEmpty())
            m_window->setText(m_text);
    } else if (now - m_lastPaint < 30 && done < total) {
        return; // a repaint some thirty times a second is plenty
    }
    m_lastPaint = now;
    // Thousandths, clamped: 3 of 8 gives 375, and a total of 0 shows 0.
    m_window->setValue(total > 0 ? int(qBound(qint64(0), done * 1000 / total, qint64(1000))) : 0);
}

void WorkProgress::setText(const QString &text)
{
    if (m_fills)
        return;
    m_text = text;
    if (m_window)
        m_window->setText(text);
}

bool WorkProgress::cancelRequested() const
{
    if (m_fills)
        return m_fills->m_bar.cancelRequested();
    return m_window && m_window->cancelRequested();
}

void WorkProgress::resumeAfterCancel()
{
    if (m_fills)
        m_fills->m_bar.resumeAfterCancel();
    else if (m_window)
        m_window->resume();
}

bool WorkProgress::shown() const
{
    return m_fills ? m_fills->m_bar.shown() : m_window != nullptr;
}

WorkProgress::Part::Part(WorkProgress &bar, qint64 from, qint64 to, qint64 total)
    : m_bar(bar), m_from(from), m_to(to), m_total(total), m_outer(activePart)
{
    activePart = this;
    // Paints the Part's start on the outer bar before any inner bar moves.
    m_bar.step(m_from, m_total);
}

WorkProgress::Part::~Part()
{
    activePart = m_outer;
}

void WorkProgress::Part::step(qint64 done, qint64 total)
{
    const qint64 span = m_to - m_from;
    // From 200 to 600, a step of 1 of 4 gives 100, so the outer bar gets 300 of m_total.
    const qint64 within = total > 0 ? qBound(qint64(0), done, total) * span / total : 0;
    m_bar.step(m_from + within, m_total);
}

void WatchStatement(Database &db, WorkProgress &bar, qint64 from, qint64 to)
{
    auto since = std::make_shared<QElapsedTimer>();
    since->start();
    auto done = std::make_shared<qint64>(from);
    db.setProgressHandler([&bar, since, done, to] {
        // Every 30 ms the position moves a fiftieth of the remaining gap: from 100 towards 900 it
        // goes to 116, and once the gap is under 50 the integer step is 0.
        if (since->elapsed() >= 30) {
            since->restart();
            *done += (to - *done) / 50;
            bar.step(*done, 1000);
        }
        return false;
    });
}
