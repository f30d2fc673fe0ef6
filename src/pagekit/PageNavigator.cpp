/*
 * Turns each page request into a signal to the window and keeps the state the journal pages share:
 * the shown date, fiscal year and month, and the all-buttons switch.
 */
#include "pagekit/PageNavigator.h"

#include <QMetaMethod>

bool TPageNavigator::showJournalLine(int dataNo)
{
    bool shown = false;
    emit journalLineWanted(dataNo, &shown);
    return shown;
}

bool TPageNavigator::canShowJournalLines() const
{
    // Answered without emitting, by whether any slot is connected to journalLineWanted, so nothing
    // runs while the question is asked.
    return isSignalConnected(QMetaMethod::fromSignal(&TPageNavigator::journalLineWanted));
}

bool TPageNavigator::hasPage(TPageNo pageNo)
{
    bool exists = false;
    emit pageAsked(pageNo, &exists);
    return exists;
}

void TPageNavigator::showItemHint(QWidget *control, int x, int y, const QString &text)
{
    emit itemHintWanted(control, x, y, text);
}

void TPageNavigator::showSeason(const QDate &date)
{
    emit seasonWanted(date);
}

void TPageNavigator::showBudgetPace(double percentage)
{
    emit budgetPaceChanged(percentage);
}

void TPageNavigator::bindCalculator(DataSet *dataSet, const QString &fieldName)
{
    emit calculatorBindWanted(dataSet, fieldName);
}

void TPageNavigator::setShown(const QDate &date, int year, int month)
{
    // These are only stored, with no signal; a journal page reads them when it is shown.
    m_shownDate = date;
    m_shownYear = year;
    m_shownMonth = month;
}

void TPageNavigator::setAllButtonsShown(bool shown)
{
    // A signal is sent only on a real change, so setting the same value twice notifies once.
    if (shown == m_allButtonsShown)
        return;
    m_allButtonsShown = shown;
    emit allButtonsShownChanged(shown);
}

bool TPageNavigator::windowLook(TWindowLook &look)
{
    bool known = false;
    // known stays false when no window answers, and look is then left as the caller passed it.
    emit windowLookAsked(&look, &known);
    return known;
}

void TPageNavigator::closeNotepad()
{
    emit notepadCloseWanted();
}

void TPageNavigator::arrangePages()
{
    emit pageArrangementWanted();
}

void TPageNavigator::endProgram()
{
    emit programEndWanted();
}
