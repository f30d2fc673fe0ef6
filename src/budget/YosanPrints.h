#pragma once

class QWidget;
struct TBook;
struct TBudgetSource;

// The print of the 予算 page: the month's budget against its actuals, from the
// tables and texts the page hands in. The preview is shown modally and freed.
void PrintYosanReport(QWidget *owner, const TBook &book, const TBudgetSource &source);
