#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

class QAction;
class QEvent;
class QTabBar;
class QWidget;

// The user's input to the window while its book is away (let go, found
// damaged, to be checked again and mended or refused before it is shown
// again), and while the window waits for the check of its book under the
// check's bar. The pages have no book under them, or are in the middle of
// their work, so nothing pressed may reach them; yet the bars of that work
// let the window's clicks through to it, and a click the window cannot carry
// out must not vanish. A tab clicked meanwhile (or a page's button of the
// tool bar view) is kept, the last one clicked, and its page is shown once
// the book is back or the wait is over; any other click or key is refused,
// and said then. A wait that finds the book damaged hands what was pressed
// on to its mend. Nothing is kept past a book refused: its message says why
// nothing more can be done on it.
class THeldClicks : public QObject
{
public:
    // What was pressed while the book was away.
    struct Held
    {
        int page = -1;          // the page index of the last tab clicked; -1: none
        bool refused = false;   // anything else was pressed
    };

    // What the window is told of the input it did not carry out.
    static const QString RefusedText;

    THeldClicks(QWidget *window, QTabBar *tabs, QList<QAction *> pageActions);
    ~THeldClicks() override;

    // The book is let go, or the check's wait begins: from now on the
    // window's input is held (held already: what was pressed is kept).
    void hold();
    // The book is back or refused, or the wait is over: the input reaches
    // the window again; what was pressed meanwhile.
    Held release();
    bool holding() const { return m_holding; }
    // What was pressed during an earlier hold and not carried out yet, held
    // again with what is pressed now (the later tab clicked wins).
    void holdAgain(const Held &earlier);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // The input the window system held back while the work's bars were up,
    // taken as a modal window comes up or goes, when nothing blocks the
    // window.
    void takeHeldBackInput(QObject *shown);
    // A press on the window, kept as a page wanted or refused.
    void takePress(QWidget *widget, QEvent *event);

    QPointer<QWidget> m_window;
    QPointer<QTabBar> m_tabs;
    QList<QAction *> m_pageActions;
    bool m_holding = false;
    bool m_takingHeldBack = false;
    Held m_held;
};
