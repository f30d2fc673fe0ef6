#pragma once

#include <exception>

#include <QObject>
#include <QString>

// What the book object asks of whoever opened it, when it is not the book's
// own to decide: the session answers (it holds the book's check after a
// crash, the settings writes and the lock); a book object without a holder,
// as in a test of a part, has no check to wait for and nothing to give up.
class TBookHolder
{
public:
    // Waits for the check of the book still running aside of it and settles
    // what it found; false when the book was found damaged and let go.
    virtual bool finishBookCheck() = 0;
    // Whether damage the window's reading met is about to be said by the
    // holder (once): whoever caught the error says nothing of it.
    virtual bool saysDamageMet() const = 0;
    // Whether the settings writes are held: a per-book store made again at a
    // flush then keeps its writes in memory until they are released.
    virtual bool settingsHeld() const = 0;
    // The flush closed the book but could not open it again (cause: why;
    // written: everything typed reached the book; busy: another process
    // holds it): the holder lets the book go, says so and ends the work with
    // EAbort. Never returns.
    [[noreturn]] virtual void bookLostAtFlush(const std::exception &cause, bool written, bool busy) = 0;

protected:
    ~TBookHolder() = default;
};

// What the window and its pages hear of the book besides its data: that it
// was closed (by a close, a log-out, or the close of a flush), and the waits
// for the check of the book aside of it. The book object owns one for its
// whole life; whoever opens and checks the book emits them.
class TBookEvents : public QObject
{
    Q_OBJECT

signals:
    // The book was closed (or let go): what the window shows of it, such as
    // the budget marks on the tabs, goes with it.
    void closed();
    // The window waits for the check aside of the book under the check's bar
    // (its first figures, a save): what the user presses meanwhile is for the
    // window to keep and carry out or refuse once the wait is over, not for
    // the bar to throw away.
    void checkWaitBegins();
    // The wait is over and its bar gone; bookGoes: the check found the shown
    // book damaged and it is about to be let go for its mend, so what was
    // pressed goes with it.
    void checkWaitEnded(bool bookGoes);
};
