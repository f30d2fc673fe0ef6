#pragma once

#include <functional>

#include <QDate>
#include <QMetaObject>
#include <QString>

#include "pagekit/PageNo.h"

class QFont;
class QObject;
class QWidget;
class DataSet;
class TMyDBGrid;

// What a page asks of the window it lives in: the date the journal pages show,
// the common fonts, the item hint, the tab pictures, the jump to a journal line.
// The main window is the one host; a page made on its own (a test of one page)
// finds none and keeps its own defaults, so every call site checks for it.
class PageHost
{
public:
    virtual ~PageHost() = default;

    // The host of the running program, or null while there is none.
    static PageHost *current();
    static void setCurrent(PageHost *host);

    // The window itself: the owner of a page's forms and the font they take.
    virtual QWidget *hostWidget() = 0;

    // The date the journal pages show, and the fiscal year and month of their
    // slip modes; a page shown next starts where the last one was left.
    virtual QDate shownDate() const = 0;
    virtual int shownYear() const = 0;
    virtual int shownMonth() const = 0;
    virtual void setShown(const QDate &date, int year, int month) = 0;
    // Whether the journal pages show all their buttons.
    virtual bool allButtonsShown() const = 0;
    virtual void SetAllBtnShow(bool value) = 0;

    // The window's font, then the one the user chose as the common font.
    virtual void ApplyCommonFont(QFont &font) = 0;
    virtual void ApplyCommonGridFont(TMyDBGrid *grid) = 0;
    virtual void ApplyCommonTextColour(QWidget *widget) = 0;

    // The floating item hint over control, its left at x - a third of its width
    // and its bottom at y.
    virtual void ShowItemHint(QWidget *control, int x, int y, const QString &text) = 0;
    virtual void SetSeasonImages(const QDate &date) = 0;
    virtual void SetTabImagesByRate(double percentage) = 0;

    // The calculator window, when it was made.
    virtual QWidget *calculator() const = 0;
    // Binds the calculator's 読込 and 貼付 to a field of a page's data set.
    virtual void BindCalculator(DataSet *dataSet, const QString &fieldName) = 0;
    // Shows a journal entry on its page; false when it was not found or the
    // current page could not be left.
    virtual bool JumpToDataNo(int dataNo) = 0;
    // Whether the page of that number exists in this program.
    virtual bool hasPage(TPageNo pageNo) const = 0;
    // Calls f after each page change, while context lives.
    virtual QMetaObject::Connection onPageShown(QObject *context, std::function<void()> f) = 0;
};
