#pragma once

#include <QDate>
#include <QString>

#include "pagekit/PageContext.h"

class QFont;
class QWidget;
class DataSet;

// Going: the window's context reached from anywhere, kept only for the journal
// page's files that still ask for it (src/journal/FrameDeru*), which move to
// the context their page is handed (TFrameDeru::pageContext()). Nothing else
// may use it. Each call forwards to the context's navigator or look; the
// window sets the context while it is the program's main window, and without
// one current() is null.
class PageHost
{
public:
    static PageHost *current();
    static void setCurrent(const TPageContext *context);

    QWidget *hostWidget() const { return m_context->owner; }
    QDate shownDate() const { return m_context->navigator->shownDate(); }
    int shownYear() const { return m_context->navigator->shownYear(); }
    int shownMonth() const { return m_context->navigator->shownMonth(); }
    void setShown(const QDate &date, int year, int month) { m_context->navigator->setShown(date, year, month); }
    bool allButtonsShown() const { return m_context->navigator->allButtonsShown(); }
    void SetAllBtnShow(bool value) { m_context->navigator->setAllButtonsShown(value); }
    void ApplyCommonFont(QFont &font) const { m_context->look.applyCommonFont(font); }
    void ApplyCommonTextColour(QWidget *widget) const { m_context->look.applyCommonTextColour(widget); }
    void ShowItemHint(QWidget *control, int x, int y, const QString &text)
    {
        m_context->navigator->showItemHint(control, x, y, text);
    }
    void SetSeasonImages(const QDate &date) { m_context->navigator->showSeason(date); }
    void SetTabImagesByRate(double percentage) { m_context->navigator->showBudgetPace(percentage); }
    void BindCalculator(DataSet *dataSet, const QString &fieldName)
    {
        m_context->navigator->bindCalculator(dataSet, fieldName);
    }
    bool JumpToDataNo(int dataNo) { return m_context->navigator->showJournalLine(dataNo); }

private:
    const TPageContext *m_context = nullptr;
};
