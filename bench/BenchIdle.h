#pragma once

#include <functional>

#include <QElapsedTimer>

#include "platform/ui/Application.h"

// What a user waits for after a click: the click's handler, and everything the
// event loop does because of it (deferred work at idle moments, zero timers,
// layout, painting of the window, an animation) until the program has nothing
// more to do. The benchmark's children run under this application, which
// notes when each event it delivers ends, and when the work the program does
// at idle moments (outside any event) ends.
class BenchApplication : public Application
{
public:
    BenchApplication(int &argc, char **argv);
    ~BenchApplication() override;

    bool notify(QObject *receiver, QEvent *event) override;

    static BenchApplication *instance();

    // Nanoseconds on the application's clock.
    qint64 now() const { return m_clock.nsecsElapsed(); }

    // Runs click from the event loop, as a click the window system delivers,
    // and returns the milliseconds from then until the program was last busy
    // before it stayed idle for QuietMs.
    double clickUntilIdle(const std::function<void()> &click);
    // The milliseconds from since (on now()'s clock) until the program was
    // last busy before it stayed idle for QuietMs; the event loop runs.
    double untilIdle(qint64 since);

    // An idle stretch this long ends a measurement. An animation ticks every
    // 16 ms and a deferred drawing follows its click at once, so nothing that
    // belongs to the click waits this long.
    static constexpr int QuietMs = 150;

private:
    void beforeIdleWork();
    void afterIdleWork();

    QElapsedTimer m_clock;
    QObject *m_poll = nullptr;   // the measurement's own timer, not the program's work
    qint64 m_lastBusy = 0;       // the end of the program's last work
    qint64 m_idleWorkStart = -1;
};
