#include "platform/ui/InputHold.h"

#include <algorithm>

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QInputMethod>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QScopedValueRollback>
#include <QShortcut>
#include <QWidget>

#include "platform/prompt/WaitBars.h"

namespace {

bool isInput(QEvent::Type type)
{
    switch (type) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::Wheel:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::Shortcut:
    case QEvent::ContextMenu:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TabletPress:
    case QEvent::TabletRelease:
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::Drop:
    // What an input method composes and commits: the keys typed for it go
    // to the input method before any window sees them, so that holding the
    // keys alone would let Japanese through to a box that is no longer the
    // one the user means (the day left, still shown while its save waits).
    case QEvent::InputMethod:
        return true;
    default:
        return false;
    }
}

// What the user pressed, as against the moves and releases around it: a
// text an input method commits is typed, its composition is not yet.
bool isPress(QEvent::Type type);

bool isPress(const QEvent *event)
{
    if (event->type() == QEvent::InputMethod)
        return !static_cast<const QInputMethodEvent *>(event)->commitString().isEmpty();
    return isPress(event->type());
}

bool isPress(QEvent::Type type)
{
    switch (type) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::KeyPress:
    case QEvent::Shortcut:
    case QEvent::ContextMenu:
    case QEvent::TouchBegin:
    case QEvent::TabletPress:
    case QEvent::Drop:
    case QEvent::Close:
        return true;
    default:
        return false;
    }
}

// The widget a shortcut would act in: its own, or the first its action
// stands in.
QWidget *shortcutWidget(QObject *watched)
{
    if (auto *shortcut = qobject_cast<QShortcut *>(watched))
        return qobject_cast<QWidget *>(shortcut->parent());
    if (auto *action = qobject_cast<QAction *>(watched)) {
        const QList<QObject *> shownIn = action->associatedObjects();
        for (QObject *object : shownIn)
            if (auto *widget = qobject_cast<QWidget *>(object))
                return widget;
    }
    return nullptr;
}

// Whether the bar takes the key itself: the keys that press its キャンセル.
bool barTakesKey(const QWidget *bar, const QKeyEvent *key)
{
    switch (key->key()) {
    case Qt::Key_Escape:
    case Qt::Key_Space:
    case Qt::Key_Return:
    case Qt::Key_Enter:
        break;
    default:
        return false;
    }
    const QList<QAbstractButton *> buttons = bar->findChildren<QAbstractButton *>();
    return std::any_of(buttons.cbegin(), buttons.cend(),
                       [](const QAbstractButton *b) { return b->isVisible() && b->isEnabled(); });
}

} // namespace

TInputHold &TInputHold::instance()
{
    static TInputHold hold;
    return hold;
}

TInputHold::Windows::Windows(const QList<QWidget *> &windows)
{
    Hold hold;
    for (QWidget *w : windows)
        if (w)
            hold.windows.append(w->window());
    instance().begin(this, std::move(hold));
}

TInputHold::Windows::~Windows()
{
    instance().end(this);
}

TInputHold::Bar::Bar(QWidget *bar)
{
    Hold hold;
    hold.bar = bar;
    // The windows shown now are those under the bar; a window that comes
    // up later comes for the work (its question) and answers.
    const QWidgetList windows = QApplication::topLevelWidgets();
    for (QWidget *w : windows)
        if (w != bar && w->isVisible() && w->windowType() != Qt::Popup && w->windowType() != Qt::ToolTip
            && !instance().isBar(w))
            hold.windows.append(w);
    WaitBars::barUp();
    instance().begin(this, std::move(hold));
}

TInputHold::Bar::~Bar()
{
    WaitBars::barDown();
    instance().end(this);
}

void TInputHold::begin(const void *owner, Hold hold)
{
    const bool first = m_holds.empty();
    m_holds.emplace_back(owner, std::move(hold));
    if (first && qApp)
        qApp->installEventFilter(this);
}

void TInputHold::end(const void *owner)
{
    const auto at = std::find_if(m_holds.begin(), m_holds.end(), [owner](const auto &h) { return h.first == owner; });
    if (at == m_holds.end())
        return;
    m_holds.erase(at);
    if (!m_holds.empty())
        return;
    if (qApp)
        qApp->removeEventFilter(this);
    // A composition made while the windows were held never reached them: it
    // is given up, not carried on into the box that has the focus now.
    if (QGuiApplication::inputMethod())
        QGuiApplication::inputMethod()->reset();
    emit released();
}

bool TInputHold::isBar(const QWidget *window) const
{
    return window && std::any_of(m_holds.cbegin(), m_holds.cend(), [window](const auto &h) {
               return h.second.bar && h.second.bar == window;
           });
}

bool TInputHold::isHeld(const QWidget *window) const
{
    return window && std::any_of(m_holds.cbegin(), m_holds.cend(), [window](const auto &h) {
               const QList<QPointer<QWidget>> &held = h.second.windows;
               return std::any_of(held.cbegin(), held.cend(),
                                  [window](const QPointer<QWidget> &w) { return w && w == window; });
           });
}

bool TInputHold::eventFilter(QObject *watched, QEvent *event)
{
    const QEvent::Type type = event->type();
    if (type == QEvent::Show || type == QEvent::Hide)
        takeHeldBackInput(watched);
    // A close the window's frame asks for; the program's own closes go on.
    const bool frameClose = type == QEvent::Close && event->spontaneous();
    if (!isInput(type) && !frameClose)
        return false;
    QWidget *widget = type == QEvent::Shortcut ? shortcutWidget(watched) : qobject_cast<QWidget *>(watched);
    if (!widget)
        return false;
    QWidget *window = widget->window();
    // A key the bar does not take (Escape on a bar without キャンセル would
    // close it while its work goes on) is handed on, not given to the bar.
    if (isBar(window)) {
        if (type != QEvent::KeyPress || barTakesKey(window, static_cast<QKeyEvent *>(event)))
            return false;
        emit pressHeld(widget, event);
        return true;
    }
    if (!isHeld(window))
        return false;
    if (isPress(event))
        emit pressHeld(widget, event);
    if (frameClose)
        event->ignore();
    return true;
}

void TInputHold::takeHeldBackInput(QObject *shown)
{
    // Work that runs without a bar (before its bar comes, or too short for
    // one) leaves the user's input to the window system, which hands it on
    // at the next full turn of the event loop: that of the message saying
    // what was done. Under that message the windows are blocked, and the
    // clicks would be thrown away unseen; taken here, as a modal window is
    // about to come up (before it blocks the windows) or has gone (while
    // what was typed on it still has a window to go to), they are held as
    // any other.
    auto *widget = qobject_cast<QWidget *>(shown);
    if (m_takingHeldBack || !widget || !widget->isWindow() || !widget->isModal() || isHeld(widget))
        return;
    const QScopedValueRollback<bool> taking(m_takingHeldBack, true);
    QCoreApplication::processEvents(QEventLoop::AllEvents);
}
