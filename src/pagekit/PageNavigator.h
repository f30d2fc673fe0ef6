// Design note: questions that carry their answer.
//
// A page talks to the window only through its navigator's signals, so that
// no page knows the window's class and a page made on its own (in a test)
// works without one. Most signals are requests that want nothing
// back. A few are questions ("can this journal line be shown?", "is there a
// page of that number?"), and a signal returns nothing; so a question passes
// a pointer to its answer, and the listener writes through it:
//
//     bool answer = false;             // the answer when nobody listens
//     emit pageAsked(pageNo, &answer); // the window's slot sets it
//     return answer;
//
// What keeps this sound:
// - The answer starts as "no". A page without a window, or a window that
//   does not listen to this question, gets "no" and carries on; it is never
//   left waiting.
// - The answer is written before emit returns. The navigator and the window
//   live in the one GUI thread and are connected directly (the automatic
//   connection between objects of one thread); a queued or cross-thread
//   connection would write into a stack variable that is gone. Connect a
//   question only directly.
// - One listener answers, the window, and it only writes the answer. A second
//   listener would overwrite the first one's answer.
// - Answering may take long and change the screen: to show a journal line the
//   window leaves the shown page (which may save it or ask the user in a modal
//   dialog) and shows the line's page. The asking page may be hidden when the
//   call returns, and must read nothing it held before as still current.
// - Whether anybody listens at all is asked without emitting (for
//   canShowJournalLines(), isSignalConnected), so a jump button stays off on a
//   page that no window shows, instead of failing when pressed.
// A new question takes the same shape: a signal with a pointer to the answer
// as its last parameter, and a member of the navigator that starts the
// answer at "no", emits, and returns it; the page calls the member, never the
// signal.

#pragma once

#include <QDate>
#include <QObject>
#include <QString>

#include "pagekit/PageNo.h"

class DataSet;
class QWidget;

// How a page asks the window for navigation and for the window's own
// pictures, and hears which page the window shows. The window connects the
// signals when it makes the navigator; a page made on its own has a navigator
// nobody listens to, so every request is harmless there and every question
// answers no. A page never needs to know the window's class.
//
// Questions carry their answer: the navigator passes a flag, false until the
// window's slot sets it, and returns it. The window's slots are connected
// directly, so the answer is there when the signal returns.
class TPageNavigator : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

    // Shows a journal line on the page it was entered on, as the one road for
    // every jump to a line; false when it is not in the book, its page does not
    // exist or the shown page could not be left, and without a window.
    bool showJournalLine(int dataNo);
    // Whether any window can show journal lines at all (a jump button stays
    // off on a page made on its own).
    bool canShowJournalLines() const;
    // Whether the page of that number exists in this program.
    bool hasPage(TPageNo pageNo);

    // The floating item hint over control, its left at x - a third of its
    // width and its bottom at y.
    void showItemHint(QWidget *control, int x, int y, const QString &text);
    // The tab pictures of the season of date, and their fill by the budget's
    // pace (the percentage of the budget spent).
    void showSeason(const QDate &date);
    void showBudgetPace(double percentage);
    // Binds the calculator's 読込 and 貼付 to a field of a page's data set.
    void bindCalculator(DataSet *dataSet, const QString &fieldName);

    // The date the journal pages show, and the fiscal year and month of their
    // slip modes: a journal page shown next starts where the last was left.
    // Invalid and 0 until a page sets them.
    QDate shownDate() const { return m_shownDate; }
    int shownYear() const { return m_shownYear; }
    int shownMonth() const { return m_shownMonth; }
    void setShown(const QDate &date, int year, int month);
    // Whether the journal pages show all their buttons.
    bool allButtonsShown() const { return m_allButtonsShown; }
    void setAllButtonsShown(bool shown);

    // ---- the period the analysis pages show ----
    // The year of the 集計 page and the year and month of the グラフ and 予算
    // pages, which follow one another: a page shown next starts where the
    // last was left. Unset until one of them shows a period; till then each
    // starts from the year and month the start-up chose, handed in here.
    int analysisYear(int startYear) const { return m_analysisYear > 0 ? m_analysisYear : startYear; }
    int analysisMonth(int startMonth) const { return m_analysisMonth > 0 ? m_analysisMonth : startMonth; }
    void setAnalysisYear(int year) { m_analysisYear = year; }
    void setAnalysisPeriod(int year, int month)
    {
        m_analysisYear = year;
        m_analysisMonth = month;
    }

    // ---- the window's own parts, asked for by the management page ----
    // How the running window shows its pages, for a setting that takes effect
    // only at the next start; false without a window.
    bool windowLook(TWindowLook &look);
    // Closes the notepad before the book under it closes.
    void closeNotepad();
    // Shows or hides the page tabs after account management was switched.
    void arrangePages();
    // Ends the program at once, without the window's close work.
    void endProgram();

signals:
    // ---- from the pages to the window ----
    void journalLineWanted(int dataNo, bool *shown);
    void pageAsked(TPageNo pageNo, bool *exists);
    void itemHintWanted(QWidget *control, int x, int y, const QString &text);
    void seasonWanted(const QDate &date);
    void budgetPaceChanged(double percentage);
    void calculatorBindWanted(DataSet *dataSet, const QString &fieldName);
    void allButtonsShownChanged(bool shown);

    // ---- from the window to the pages ----
    // A page was shown (after the window's flush).
    void pageShown(TPageNo pageNo);

    // ---- from the management page to the window ----
    void windowLookAsked(TWindowLook *look, bool *known);
    void notepadCloseWanted();
    void pageArrangementWanted();
    void programEndWanted();

private:
    QDate m_shownDate;
    int m_shownYear = 0;
    int m_shownMonth = 0;
    bool m_allButtonsShown = true;
    int m_analysisYear = 0;
    int m_analysisMonth = 0;
};
