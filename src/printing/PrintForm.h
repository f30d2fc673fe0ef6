#pragma once

#include <QString>

// What every print says of itself, in one form whatever prints it (a table,
// a report, a chart): the print date as the tables write it, and the title
// the printed document carries (a PDF's title, a print job's name).

// Today as "2026/12/13 印刷".
QString PrintDateText();
// The program's title, as its main window carries it.
QString PrintDocumentTitle();
