#include "pagekit/PageWidgets.h"

#include <QTimer>
#include <QWidget>

#include "engine/Book.h"
#include "engine/MasterTotals.h"
#include "platform/db/Database.h"
#include "platform/ui/Application.h"

void ClearParentBackground(QWidget *control)
{
    if (control)
        control->setAutoFillBackground(true);
}

void VCenterOnBevel(QWidget *control, QWidget *bevel, int offset)
{
    if (!control || !bevel)
        return;
    control->move(control->x(), bevel->y() + (bevel->height() - control->height() + offset) / 2);
}

bool FiguresMayWaitForCheck(const TBook &book)
{
    return book.isOpen() && book.db().isOpen() && MasterTotals::FiguresAwaitComparison(book.db(), book.keptTrust);
}

void AfterPageDrawn(QWidget *page, std::function<void()> figures)
{
    // The window shows a new page once its InitPage has returned: the turn
    // after it finds the page on screen, and paints it before the wait.
    QTimer::singleShot(0, page, [page, figures = std::move(figures)] {
        if (page->isVisible())
            page->window()->repaint();
        try {
            figures();
        } catch (...) {
            // Said as a click's own figures that fail are, never across the
            // event loop.
            Application::handleException(std::current_exception());
        }
    });
}
