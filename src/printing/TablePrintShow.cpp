/*
 * Helpers shared by table print previews: the print font, the filter caption, and a modal preview
 * that this code owns and deletes.
 */
#include "printing/TablePrintShow.h"

#include <memory>

#include <QComboBox>

#include "printing/PrintPreViewHyou.h"

void UsePrintFont(TFormPrintPreViewHyou *preview, const QFont &tableFont)
{
    preview->PrintFont = tableFont;
    preview->PrintFont.setFamily(PrintMinchoFamily());
}

QString FilterText(const QString &caption, const QComboBox *box)
{
    // A null box, no choice (-1) or the first entry (0) adds nothing.
    if (!box || box->currentIndex() <= 0)
        return QString();
    return caption + box->currentText();
}

void ShowTablePrint(TFormPrintPreViewHyou *preview)
{
    std::unique_ptr<TFormPrintPreViewHyou> owned(preview);
    owned->exec();
}
