#pragma once

#include <QString>

class QComboBox;
class QFont;
class TFormPrintPreViewHyou;

// What the analysis pages' table prints share.

// The table's font in the print face the tables are laid out for.
void UsePrintFont(TFormPrintPreViewHyou *preview, const QFont &tableFont);
// A filter box adds its choice when something other than its first entry is chosen.
QString FilterText(const QString &caption, const QComboBox *box);
// Shows a table preview modally and deletes it afterwards.
void ShowTablePrint(TFormPrintPreViewHyou *preview);
