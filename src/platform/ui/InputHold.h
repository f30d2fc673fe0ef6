#pragma once

#include <vector>

#include <QList>
#include <QObject>
#include <QPointer>

class QEvent;
class QWidget;

// The user's input to windows that cannot take it now: every window of the
// program while a bar of work is up over it, and a window whose own work
// keeps it from its input (the main window while its book is away or waits
// for the check of it). The bars are not modal: under a modal window the
// window system throws every click on the windows below away before the
// program sees it, while キャンセル on the bar must still be heard. Instead,
// while a hold lives, the input meant for a held window is kept from it here
// and handed on (pressHeld) to whoever says what became of it: the main
// window shows the last tab clicked once nothing holds any more and says
// that the other presses were not taken. The bar itself, and the windows
// that come up after it (a question of the work, a file dialog), take their
// input as ever; a key typed on a bar was meant for the window under it and
// is handed on too, unless it presses the bar's キャンセル.
class TInputHold : public QObject
{
    Q_OBJECT

public:
    static TInputHold &instance();

    // Holds the input of the windows given while it lives.
    class Windows
    {
    public:
        explicit Windows(const QList<QWidget *> &windows);
        ~Windows();
        Windows(const Windows &) = delete;
        Windows &operator=(const Windows &) = delete;
    };

    // A bar of work, up while it lives (made before the bar is shown): every
    // window shown at that moment is held, the bar is not.
    class Bar
    {
    public:
        explicit Bar(QWidget *bar);
        ~Bar();
        Bar(const Bar &) = delete;
        Bar &operator=(const Bar &) = delete;
    };

    bool holding() const { return !m_holds.empty(); }
    // Whether window is a bar of work that is up.
    bool isBar(const QWidget *window) const;

signals:
    // A press on a held window (a mouse button, a key, a context menu, a
    // shortcut, a close from the window's frame, a text an input method
    // commits), kept from it; or a key
    // typed on a bar that does not press its キャンセル, kept from the bar.
    // event is valid during the call only.
    void pressHeld(QWidget *widget, QEvent *event);
    // The last hold has gone: the windows take their input again.
    void released();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    struct Hold
    {
        QList<QPointer<QWidget>> windows;
        QPointer<QWidget> bar;
    };

    TInputHold() = default;
    void begin(const void *owner, Hold hold);
    void end(const void *owner);
    bool isHeld(const QWidget *window) const;
    // The input the window system held back (while nothing pumped it), taken
    // as a modal window comes up or goes, when nothing blocks the windows.
    void takeHeldBackInput(QObject *shown);

    std::vector<std::pair<const void *, Hold>> m_holds;
    bool m_takingHeldBack = false;
};
