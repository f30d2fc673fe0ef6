/*
 * Keeps what is pressed on held windows and hands it to the window once input is free.
 * TInputHold's pressHeld feeds takePress, which records the last usable tab or page tool button
 * clicked as a page index and marks anything else refused. Its released signal runs inputFree,
 * which takes the record and calls whenFree only when something was pressed.
 */
#include "app/HeldClicks.h"

#include <QAction>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QTabBar>
#include <QToolButton>

const QString THeldClicks::RefusedText = QStringLiteral(
    "家計簿の点検や作業が終わるのを待っているあいだ（家計簿を作り直すときはそのあいだも）に押されたボタンやキーは、"
    "受け付けませんでした。必要なら、もう一度操作してください。");

namespace {

// A key that does nothing of its own (a modifier held for a click).
bool isModifierKey(int key)
{
    return key == Qt::Key_Shift || key == Qt::Key_Control || key == Qt::Key_Alt || key == Qt::Key_Meta
        || key == Qt::Key_AltGr || key == Qt::Key_CapsLock || key == Qt::Key_NumLock;
}

} // namespace

THeldClicks::THeldClicks(QWidget *window, QTabBar *tabs, QList<QAction *> pageActions,
                         std::function<void(Held)> whenFree)
    : QObject(window), m_window(window), m_tabs(tabs), m_pageActions(std::move(pageActions)),
      m_whenFree(std::move(whenFree))
{
    TInputHold &input = TInputHold::instance();
    connect(&input, &TInputHold::pressHeld, this, &THeldClicks::takePress);
    connect(&input, &TInputHold::released, this, &THeldClicks::inputFree);
}

THeldClicks::~THeldClicks()
{
    // The window goes: its hold goes with it, and nothing is carried out.
    m_whenFree = nullptr;
    // Cleared before the hold goes, so a released signal this sets off finds no callback.
    m_own.reset();
}

void THeldClicks::hold()
{
    if (!m_own)
        m_own = std::make_unique<TInputHold::Windows>(QList<QWidget *>{m_window.data()});
}

void THeldClicks::release()
{
    m_own.reset();
}

THeldClicks::Held THeldClicks::take()
{
    const Held held = m_held;
    m_held = {};
    return held;
}

bool THeldClicks::holding() const
{
    return TInputHold::instance().holding();
}

void THeldClicks::holdAgain(const Held &earlier)
{
    if (!holding())
        return;
    // The later tab wins: earlier page 3 stays only if none was clicked now (-1); a new 5 is kept.
    if (m_held.page < 0)
        m_held.page = earlier.page;
    m_held.refused = m_held.refused || earlier.refused;
}

void THeldClicks::inputFree()
{
    // Taken before the call, so presses during whenFree start a fresh record.
    const Held held = take();
    if (m_whenFree && held.any())
        m_whenFree(held);
}

void THeldClicks::takePress(QWidget *widget, QEvent *event)
{
    if (event->type() == QEvent::KeyPress) {
        // A lone modifier, such as Shift held for a click, is not refused.
        if (!isModifierKey(static_cast<QKeyEvent *>(event)->key()))
            m_held.refused = true;
        return;
    }
    const auto *mouse = event->type() == QEvent::MouseButtonPress ? static_cast<QMouseEvent *>(event) : nullptr;
    if (mouse && mouse->button() == Qt::LeftButton) {
        if (m_tabs && (widget == m_tabs || m_tabs->isAncestorOf(widget))) {
            // Mapped into the tab bar, since the press may land on a child of it.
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
    // Right clicks, hidden or disabled tabs and any other widget end here.
    m_held.refused = true;
}
