#pragma once

#include <QString>

#include "printing/ReportGrid.h"

class QWidget;
class TFormPrintPreViewHyou;
struct TBalanceSheetSource;
struct TBook;
struct TGridSnapshot;

// What the print of the shown register is handed: its lines with the columns
// at the widths the user set (not as fitted to the window), the model columns
// of the balance carried from page to page and of the carry row's label, and
// the headings.
struct TTutyoPrintSource
{
    TListPrint list;
    int balanceColumn = -1;
    int carryLabelColumn = -1;
    bool hasRows = false;    // an open register with lines
    QString title;           // the account's or category's name
    QString period;          // "2024年 4月分" or "2024年分"
    QString span;            // "2024年4月1日 ～ 2024年4月30日"
};

// The prints of the 通帳 page, each handed what it prints. A report builds
// its preview, shows it modally and frees it; with nothing to print the user
// is told so and no preview opens.
// A table preview is set up and not yet shown: the caller owns it; split
// spreads the columns over two pages.

// Overviews: the household balance sheet of the two overview tables.
void PrintSisanGaiyoReport(QWidget *parent, const TBook &book, const TBalanceSheetSource &source);
// The shown account's register as an automatic grid report, the balance
// carried from page to page.
void PrintTutyoReport(QWidget *parent, const TBook &book, const TTutyoPrintSource &source);
// Detail view: the detail table as shown, with tall rows, under the period's
// heading and the print's name (口座詳細) and the subtitle (the month mode the
// page shows); accounts beyond a sheet's width go on to further sheets.
TFormPrintPreViewHyou *NewKouzaSyukeiHyouPreview(QWidget *parent, const TBook &book, const TGridSnapshot &table,
                                                 const QString &periodHeader, const QString &subTitle, bool split);
