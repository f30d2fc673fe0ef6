#pragma once

#include <QDate>

#include "printing/ReportGrid.h"

class QWidget;
struct TBook;

// What the print of one of the 抽出 page's result lists is handed: the list
// as shown, but at the widths its columns were designed with (the paper lays
// them out from those, not from what a narrow window squeezed the names to),
// and the period the pickers give.
struct TTyuSyutuPrintSource
{
    int result = 0;              // TTyuSyutuSql::Iri, Deru or Kouza
    TListPrint list;
    QDate start, end;
    bool fromStart = true;       // false: open towards the past
    bool toEnd = true;           // false: open towards the future
};

// The prints of the 抽出 page. A report builds its preview, shows it modally
// and frees it; with nothing to print the user is told so and no preview
// opens.

// One of the result lists (income, expense or transfers) as a grid report
// under its period.
void PrintTyuSyutuReport(QWidget *parent, const TBook &book, const TTyuSyutuPrintSource &source);
