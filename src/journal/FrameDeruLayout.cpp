/*
 * Gives the diary memo, the monthly table, the detail grid and, if present, the receipt grid the
 * main window's common font, built on the memo's current font. It then applies the common text
 * colour to the memo and both grids; with no common font set, nothing changes.
 */
#include "journal/FrameDeru.h"

#include "chooser/FrameSelecter.h"
#include "controls/CurrencyGrid.h"
#include "controls/GridUtils.h"
#include "journal/DeruDiaryStrip.h"
#include "journal/MeisaiGrid.h"
#include "journal/ReceiptList.h"

// The main window's common font on the page; where the panels stand is the
// panel layout's (DeruPanelLayout.cpp).

void TFrameDeru::ApplyCommonFonts()
{
    if (!m_context.look.hasCommonFont())
        return;
    QFont font = Diary->Memo->font();
    m_context.look.applyCommonFont(font);
    Diary->Memo->setFont(font);
    Hyou->setFont(font);
    SetGridFont(MyDbGridMeisai, font);
    if (Slips->ReceiptList->MyDbGridReceipt)
        SetGridFont(Slips->ReceiptList->MyDbGridReceipt, font);
    for (QWidget *w : {static_cast<QWidget *>(Diary->Memo), static_cast<QWidget *>(MyDbGridMeisai),
                       static_cast<QWidget *>(Slips->ReceiptList->MyDbGridReceipt)})
        m_context.look.applyCommonTextColour(w);
}
