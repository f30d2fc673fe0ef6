#pragma once

#include <QDate>
#include <QString>

#include "controls/GridSnapshot.h"
#include "printing/ReportGrid.h"

class QWidget;
class TFormPrintPreViewHyou;
struct TBook;

// The prints of the 集計 page, from what the page hands in when the user
// prints: the tables as they were shown, or the detail list's lines, and the
// texts and switches that name them. A report shows its preview modally and
// frees it; with nothing to print the user is told so and no preview opens. A
// table preview is set up and not yet shown: the caller owns it; split spreads
// the columns over two pages.

// The four tables of the page and how they were computed.
struct TNenSyusiTables
{
    TGridSnapshot SyusiHyou;
    TGridSnapshot IriHyou;
    TGridSnapshot DeruHyou;
    TGridSnapshot KouzaHyou;
    QString Year; // as the year box shows it
    bool Getuji = true;
    bool Hassei = true;
    bool ZenNenHi = false;
    bool Getudo = true;
    // The chosen person and account of the conditions; empty for all.
    QString Person;
    QString Kouza;
};

// The lines the detail list shows and the cell they make up.
struct TNenSyusiLines
{
    TListPrint List;
    int LineCount = 0;
    QString Title;       // the cell's row
    bool TotalColumn = true;
    QString ColumnTitle; // the cell's column, when not the total
    QString Year;
    bool Getudo = true;
    QDate Start;
    QDate End;
};

// The lines as a grid report under the cell's row name and period.
void PrintNenSyukeiReport(QWidget *owner, const TBook &book, const TNenSyusiLines &lines);
// The balance, income, expense and account tables on one page.
TFormPrintPreViewHyou *NewNenSyusiHyouPreview(QWidget *owner, const TBook &book, const TNenSyusiTables &tables,
                                              bool split);
