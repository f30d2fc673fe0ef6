#include "engine/WorkProgress.h"

std::function<std::unique_ptr<WorkProgressWindow>(const QString &caption)> WorkProgress::MakeWindow;

WorkProgress::WorkProgress(const QString &caption) : m_caption(caption)
{
    m_timer.start();
}

WorkProgress::~WorkProgress() = default;

void WorkProgress::step(qint64 done, qint64 total)
{
    if (!MakeWindow)
        return;
    const qint64 now = m_timer.elapsed();
    if (!m_window) {
        if (now < ShowAfterMs || done >= total)
            return;
        m_window = MakeWindow(m_caption);
        if (!m_window)
            return;
    } else if (now - m_lastPaint < 30 && done < total) {
        return; // a repaint some thirty times a second is plenty
    }
    m_lastPaint = now;
    m_window->setValue(total > 0 ? int(qMin<qint64>(1000, done * 1000 / total)) : 0);
}
