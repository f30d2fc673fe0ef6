#pragma once

#include <functional>
#include <memory>

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include "platform/ui/InputHold.h"

class QAction;
class QEvent;
class QTabBar;
class QWidget;

// What the user pressed on the program's windows while they could not take
// it (TInputHold): under any bar of work, while the window's book is away
// (let go, found damaged, to be checked again and mended or refused before
// it is shown again) and while the window waits for the check of its book.
// A click the window cannot carry out then must not vanish: a tab clicked
// meanwhile (or a page's button of the tool bar view) is kept, the last one
// clicked, and its page is shown once nothing holds the input any more; any
// other click or key is refused, and said then. A wait that finds the book
// damaged hands what was pressed on to its mend (the window keeps its own
// hold until the book is back). Nothing is kept past a book refused: its
// message says why nothing more can be done on it.
class THeldClicks : public QObject
{
public:
    // What was pressed while the input was held.
    struct Held
    {
        int page = -1;          // the page index of the last tab clicked; -1: none
        bool refused = false;   // anything else was pressed

        bool any() const { return page >= 0 || refused; }
    };

    // What the window is told of the input it did not carry out.
    static const QString RefusedText;

    // whenFree: called with what was pressed once no hold is left.
    THeldClicks(QWidget *window, QTabBar *tabs, QList<QAction *> pageActions, std::function<void(Held)> whenFree);
    ~THeldClicks() override;

    // The window's own hold: its book is let go, or the check's wait
    // begins; the window's input is held until release() (held already:
    // what was pressed is kept).
    void hold();
    void release();
    bool holdingOwn() const { return m_own != nullptr; }
    // What was pressed so far, taken (nothing is kept of it).
    Held take();
    // Whether anything holds the input (the window, a bar).
    bool holding() const;
    // What was pressed during an earlier hold and not carried out yet, held
    // again with what is pressed now (the later tab clicked wins).
    void holdAgain(const Held &earlier);

private:
    // A press on a held window, kept as a page wanted or refused.
    void takePress(QWidget *widget, QEvent *event);
    void inputFree();

    QPointer<QWidget> m_window;
    QPointer<QTabBar> m_tabs;
    QList<QAction *> m_pageActions;
    std::function<void(Held)> m_whenFree;
    std::unique_ptr<TInputHold::Windows> m_own;
    Held m_held;
};
