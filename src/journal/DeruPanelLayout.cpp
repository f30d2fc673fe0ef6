/*
 * Lays out a journal page's detail panel against its left side: a horizontal splitter and two
 * speed buttons in the detail header, wired to move the panel and to show the extra controls.
 * BuildSplit and BuildButtons must run before Wire, which connects to the splitter and buttons
 * they make. Place switches the splitter's orientation and sizes the panel from the settings of
 * the input mode; a drag of the splitter stores the size back through StoreSize, which stays
 * silent while the page's Updating flag is set.
 */
#include "journal/DeruPanelLayout.h"

#include <QAction>
#include <QHBoxLayout>
#include <QSplitter>

#include "controls/MySpeedButton.h"
#include "journal/DeruLineActions.h"
#include "journal/DeruLook.h"
#include "journal/DeruPeriodNavigator.h"
#include "journal/FrameDeru.h"

TDeruPanelLayout::TDeruPanelLayout(TFrameDeru &page)
    : QObject(&page)
    , m_page(page)
{
}

QSplitter *TDeruPanelLayout::BuildSplit()
{
    Split = new QSplitter(Qt::Horizontal, &m_page);
    Split->setHandleWidth(3);
    return Split;
}

void TDeruPanelLayout::BuildButtons(QHBoxLayout *header)
{
    SpBtnMeisaiPnl = DeruLook::makeSpeedButton(QStringLiteral("↓"), m_page.PnlMeisai);
    SpBtnMeisaiPnl->setMinimumSize(QSize(24, 22));
    SpBtnControl = DeruLook::makeSpeedButton(QStringLiteral("＋"), m_page.PnlMeisai);
    SpBtnControl->setMinimumSize(QSize(24, 22));
    SpBtnControl->setGroupIndex(13);
    SpBtnControl->setAllowAllUp(true);
    header->addWidget(SpBtnMeisaiPnl);
    header->addWidget(SpBtnControl);
}

void TDeruPanelLayout::Wire()
{
    connect(SpBtnControl, &QAbstractButton::clicked, this, [this] {
        ShowExtraControls(SpBtnControl->down());
        // Besides the page's own controls, the navigator is told to show all its buttons by the
        // same state.
        m_page.m_context.navigator->setAllButtonsShown(SpBtnControl->down());
    });
    connect(SpBtnMeisaiPnl, &QAbstractButton::clicked, this,
            [this] { Place(Split->orientation() == Qt::Horizontal ? 2 : 4); });
    connect(Split, &QSplitter::splitterMoved, this, [this] { StoreSize(); });
}

bool TDeruPanelLayout::AtRight() const
{
    return Split->orientation() == Qt::Horizontal;
}

int TDeruPanelLayout::Size() const
{
    const QList<int> sizes = Split->sizes();
    return sizes.size() > 1 ? sizes[1] : 0;
}

void TDeruPanelLayout::StoreSize()
{
    // Nothing is stored while the page is updating or while the panel is hidden.
    if (!m_page.Updating && !m_page.PnlMeisai->isHidden())
        m_page.Settings.StoreDetailPanel(Split, m_page.InputMode);
}

void TDeruPanelLayout::Place(int align)
{
    // 4: beside the table; 1 and 2: under it.
    const bool bottom = align == 1 || align == 2;
    // Updating is restored to its earlier value rather than cleared, so a caller that was already
    // updating stays so.
    const bool wasUpdating = m_page.Updating;
    m_page.Updating = true;
    Split->setOrientation(bottom ? Qt::Vertical : Qt::Horizontal);
    SpBtnMeisaiPnl->setText(bottom ? QStringLiteral("↑") : QStringLiteral("↓"));
    // The default chain: the panel's current size; under the table, a quarter of the owner's
    // height; then 200 under or 400 beside when still not positive. A stored size for the input
    // mode overrides it.
    int def = Size();
    if (bottom && m_page.m_context.owner)
        def = m_page.m_context.owner->height() / 4;
    if (def <= 0)
        def = bottom ? 200 : 400;
    const int size = m_page.Settings.DetailSize(m_page.InputMode, !bottom, def);
    // The splitter shares out what it has in proportion to the sizes given:
    // the rest goes to the left side, so that the panel gets exactly its size.
    const int room = (bottom ? Split->height() : Split->width()) - Split->handleWidth();
    // For example, with 1000 pixels of room and a size of 300 the sizes are {700, 300}. When the
    // room is no more than the size (e.g. 0 before the first layout) the sizes are {600, 300}, a
    // 2:1 share.
    Split->setSizes({room > size ? room - size : size * 2, size});
    m_page.Updating = wasUpdating;
    // The place is stored as 4 or 2 only, so an align of 1 comes back as 2.
    m_page.Settings.StoreDetailAlign(!bottom);
}

void TDeruPanelLayout::ShowExtraControls(bool down)
{
    const bool table = m_page.InputMode == TInputMode::Table;
    SpBtnControl->setText(down ? QStringLiteral("－") : QStringLiteral("＋"));
    TDeruLineActions *actions = m_page.Actions;
    // Save, undo and cancel-all follow the toggle alone; the move button and the day bar also need
    // table entry.
    for (QAction *a : {actions->DataSetApplyUpdates1, actions->DataSetUndo1, actions->DataSetCancelUpdates1})
        a->setVisible(down);
    actions->ActionMove->setVisible(down && table);
    m_page.Navigator->PnlTrackBarDate->setVisible(down && table);
}
