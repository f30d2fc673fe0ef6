#pragma once

#include <functional>

#include <QMetaObject>

class QObject;
struct TBook;

// Work a page puts off to the event loop: its figures once it is drawn,
// what its idle moment does. After an unclean end such work may wait for the
// check of the book under the check's bar, and the bar's steps let the
// window's timers and idle moments in. Work of any page asked there must not
// run inside the wait: figures asked inside it can no longer wait for the
// check's sum of the journal and add up every line of it instead, and the
// page's own figures are half made under it. Nor may the work run inside
// itself (a message its figures say runs a loop of its own). Either way it
// runs once what it would have run inside has returned, on the event loop.
class TPageWork
{
public:
    // page: the work's owner, which ends it; book: the book the page shows,
    // whose session tells when a wait for its check begins and ends.
    TPageWork(QObject *page, const TBook &book, std::function<void()> work);
    ~TPageWork();
    TPageWork(const TPageWork &) = delete;
    TPageWork &operator=(const TPageWork &) = delete;

    // Runs the work now, or once the run or the wait it would run inside
    // has returned.
    void run();
    // A run on the event loop's next turn; asked again before it comes, one.
    void schedule();
    // Whether a run is under way.
    bool running() const { return m_running; }

private:
    QObject *m_page;
    std::function<void()> m_work;
    bool m_running = false;
    bool m_again = false;
    bool m_scheduled = false;
    // The window waits for the check of the book (between the session's
    // checkWaitBegins and checkWaitEnded), and the work was asked meanwhile.
    bool m_inCheckWait = false;
    bool m_afterWait = false;
    QMetaObject::Connection m_waitBegins, m_waitEnded;
};
