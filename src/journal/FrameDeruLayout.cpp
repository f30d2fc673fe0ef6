#include "journal/FrameDeru.h"

#include <QSplitter>

#include "chooser/FrameSelecter.h"
#include "controls/CurrencyGrid.h"
#include "controls/GridUtils.h"
#include "controls/MySpeedButton.h"
#include "journal/DeruDiaryStrip.h"
#include "journal/MeisaiGrid.h"
#include "journal/ReceiptList.h"

// The layout a user gives a journal page: where the detail panel stands and
// its size per input mode, and the main window's common font.

bool TFrameDeru::DetailPanelAtRight() const
{
    return Split->orientation() == Qt::Horizontal;
}

int TFrameDeru::DetailPanelSize() const
{
    const QList<int> sizes = Split->sizes();
    return sizes.size() > 1 ? sizes[1] : 0;
}

void TFrameDeru::StoreDetailPanelSize()
{
    if (!Updating && !PnlMeisai->isHidden())
        Settings.StoreDetailPanel(Split, InputMode);
}

void TFrameDeru::PlaceDetailPanel(int align)
{
    // 4: beside the table; 1 and 2: under it.
    const bool bottom = align == 1 || align == 2;
    const bool wasUpdating = Updating;
    Updating = true;
    Split->setOrientation(bottom ? Qt::Vertical : Qt::Horizontal);
    SpBtnMeisaiPnl->setText(bottom ? QStringLiteral("↑") : QStringLiteral("↓"));
    int def = DetailPanelSize();
    if (bottom && m_context.owner)
        def = m_context.owner->height() / 4;
    if (def <= 0)
        def = bottom ? 200 : 400;
    const int size = Settings.DetailSize(InputMode, !bottom, def);
    // The splitter shares out what it has in proportion to the sizes given:
    // the rest goes to the left side, so that the panel gets exactly its size.
    const int room = (bottom ? Split->height() : Split->width()) - Split->handleWidth();
    Split->setSizes({room > size ? room - size : size * 2, size});
    Updating = wasUpdating;
    Settings.StoreDetailAlign(!bottom);
}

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
