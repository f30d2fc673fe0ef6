#include "app/HeldClicks.h"

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QProgressDialog>
#include <QScopedValueRollback>
#include <QTabBar>
#include <QToolButton>

#include "dialogs/EngineDialogs.h"

const QString THeldClicks::RefusedText = QStringLiteral(
    "家計簿を点検しているあいだ（作り直すときはそのあいだも）に押されたボタンやキーは、受け付けませんでした。"
    "必要なら、もう一度操作してください。");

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
    case QEvent::ContextMenu:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TabletPress:
    case QEvent::TabletRelease:
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::Drop:
        return true;
    default:
        return false;
    }
}

// A key that does nothing of its own (a modifier held for a click).
bool isModifierKey(int key)
{
    return key == Qt::Key_Shift || key == Qt::Key_Control || key == Qt::Key_Alt || key == Qt::Key_Meta
        || key == Qt::Key_AltGr || key == Qt::Key_CapsLock || key == Qt::Key_NumLock;
}

} // namespace

THeldClicks::THeldClicks(QWidget *window, QTabBar *tabs, QList<QAction *> pageActions)
    : QObject(window), m_window(window), m_tabs(tabs), m_pageActions(std::move(pageActions))
{
}

THeldClicks::~THeldClicks()
{
    // The bars are left as they were should the window go while it holds.
    release();
}

void THeldClicks::hold()
{
    if (m_holding)
        return;
    m_holding = true;
    m_held = {};
    qApp->installEventFilter(this);
    SetBarsLeaveInput(true);
}

THeldClicks::Held THeldClicks::release()
{
    if (!m_holding)
        return {};
    m_holding = false;
    qApp->removeEventFilter(this);
    SetBarsLeaveInput(false);
    const Held held = m_held;
    m_held = {};
    return held;
}

void THeldClicks::holdAgain(const Held &earlier)
{
    if (!m_holding)
        return;
    if (m_held.page < 0)
        m_held.page = earlier.page;
    m_held.refused = m_held.refused || earlier.refused;
}

bool THeldClicks::eventFilter(QObject *watched, QEvent *event)
{
    if (!m_holding)
        return false;
    if (event->type() == QEvent::Show || event->type() == QEvent::Hide)
        takeHeldBackInput(watched);
    if (!isInput(event->type()))
        return false;
    auto *widget = qobject_cast<QWidget *>(watched);
    if (!widget || !m_window)
        return false;
    // Dialogs and messages shown meanwhile, and the program's other windows,
    // take their input as ever: only the window over the book is held. The
    // keyboard follows the bar of the work as it comes up, and what is typed
    // there was meant for the page under it: it is said as refused too.
    if (widget->window() != m_window) {
        if (event->type() == QEvent::KeyPress && qobject_cast<QProgressDialog *>(widget->window())
            && !isModifierKey(static_cast<QKeyEvent *>(event)->key()))
            m_held.refused = true;
        return false;
    }
    if (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonDblClick
        || event->type() == QEvent::KeyPress || event->type() == QEvent::ContextMenu
        || event->type() == QEvent::TouchBegin || event->type() == QEvent::TabletPress
        || event->type() == QEvent::Drop)
        takePress(widget, event);
    return true;
}

void THeldClicks::takeHeldBackInput(QObject *shown)
{
    // The bars of the work step with the user's input held back by the
    // window system, which hands it on at the next full turn of the event
    // loop: that of the message saying what was done. Under that message
    // the window is blocked, and the clicks would be thrown away unseen;
    // taken here, as a modal window is about to come up (before it blocks
    // the window) or has gone (while what was typed on it still has a
    // window to go to), they are held as any other.
    auto *widget = qobject_cast<QWidget *>(shown);
    if (m_takingHeldBack || !widget || !widget->isWindow() || widget == m_window || !widget->isModal())
        return;
    const QScopedValueRollback<bool> taking(m_takingHeldBack, true);
    QCoreApplication::processEvents(QEventLoop::AllEvents);
}

void THeldClicks::takePress(QWidget *widget, QEvent *event)
{
    if (event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        if (!isModifierKey(key->key()))
            m_held.refused = true;
        return;
    }
    const auto *mouse = event->type() == QEvent::MouseButtonPress ? static_cast<QMouseEvent *>(event) : nullptr;
    if (mouse && mouse->button() == Qt::LeftButton) {
        if (m_tabs && (widget == m_tabs || m_tabs->isAncestorOf(widget))) {
            const int tab = m_tabs->tabAt(m_tabs->mapFrom(widget, mouse->position().toPoint()));
            if (tab >= 0 && m_tabs->isTabVisible(tab) && m_tabs->isTabEnabled(tab)) {
                m_held.page = tab;
                return;
            }
        }
        if (const auto *button = qobject_cast<QToolButton *>(widget)) {
            if (QAction *action = button->defaultAction(); action && m_pageActions.contains(action)) {
                m_held.page = action->data().toInt();
                return;
            }
        }
    }
    m_held.refused = true;
}
