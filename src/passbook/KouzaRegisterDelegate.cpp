/*
 * Paints each register cell by hand instead of using the default item drawing. It fills the
 * background by column parity or selection, picks a pen from the row's date, direction, sign and
 * reserved flag, then draws the model's display text with its alignment role. The date and the
 * balance are drawn only on some rows, and choosing them needs the view's first and last visible
 * rows.
 */
#include "passbook/KouzaRegisterDelegate.h"

#include <QPainter>
#include <QTableView>

#include "engine/HimokuCache.h"
#include "passbook/KouzaRegister.h"
#include "passbook/KouzaSyukeiLook.h"

TKouzaRegisterDelegate::TKouzaRegisterDelegate(TKouzaRegister *model, QTableView *view)
    : QStyledItemDelegate(view), m_model(model), m_view(view)
{
}

void TKouzaRegisterDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const int row = index.row();
    // Indexes outside the model's rows or columns paint nothing, not even a background.
    if (row >= m_model->Rows().size() || index.column() < 0 || index.column() >= RegisterColumnCount)
        return;
    const int section = index.column();
    const TRegisterCol col = KouzaRegisterColumnAt(section).id;
    const TRegisterRow &r = m_model->Rows()[row];
    const bool selected = m_view->selectionModel() && m_view->selectionModel()->isRowSelected(row, QModelIndex());
    // Columns alternate between two light tones; a selected row instead takes the focused or
    // unfocused selection colour.
    QColor background = section % 2 ? QColor(250, 242, 239) : QColor(251, 248, 242);
    if (selected)
        background = m_view->hasFocus() ? KouzaSyukeiLook::HotSel : KouzaSyukeiLook::Sel;
    painter->fillRect(option.rect, background);

    // rowAt returns -1 where no row lies, so last is -1 when the rows end above the bottom of the
    // viewport; the balance then goes to the model's final row instead.
    const int first = m_view->rowAt(2);
    const int last = m_view->rowAt(m_view->viewport()->height() - 2);
    bool shown = true;
    QColor pen = Qt::black;
    if (col == TRegisterCol::Date) {
        shown = r.FirstOfDate || selected || row == first;
        if (r.RecDate.isValid() && (r.RecDate.dayOfWeek() == 7 || IsHoliday(m_model->Caches(), r.RecDate)))
            pen = Qt::red;
        else if (r.RecDate.isValid() && r.RecDate.dayOfWeek() == 6)
            pen = Qt::blue;
    } else if (col == TRegisterCol::Kari) {
        pen = r.Direction == TRegisterDirection::In || r.Direction == TRegisterDirection::Neither ? QColor(0, 0, 128)
                                                                                                  : QColor(Qt::black);
    } else if (col == TRegisterCol::Kasi) {
        pen = r.Direction == TRegisterDirection::Out || r.Direction == TRegisterDirection::Neither ? QColor(0, 0, 128)
                                                                                                   : QColor(Qt::black);
    } else if (col == TRegisterCol::ZanGaku) {
        shown = r.LastOfDate || selected || row == last || (last < 0 && row == m_model->Rows().size() - 1);
        if (r.Balance < Currency())
            pen = Qt::red;
    } else if (col == TRegisterCol::KariGaku || col == TRegisterCol::KasiGaku) {
        if (r.Kingaku < Currency())
            pen = Qt::red;
    }
    // Reserved lines are grey whatever colour the checks above chose.
    if (r.Reserved)
        pen = QColor(128, 128, 128);
    // A suppressed date or balance still gets its background, so the cell reads as blank.
    if (!shown)
        return;
    painter->save();
    painter->setPen(pen);
    painter->setFont(option.font);
    const int align = index.data(Qt::TextAlignmentRole).toInt();
    // The 2-pixel inset on each side is the margin the panel's figure widths allow for.
    painter->drawText(option.rect.adjusted(2, 0, -2, 0), align, index.data().toString());
    painter->restore();
}
