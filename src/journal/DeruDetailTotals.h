#pragma once

#include <QObject>

class Currency;
class QHBoxLayout;
class QLabel;
class QWidget;

// The totals under a journal page's detail grid in table entry: the sum of
// the shown cell's lines (or of the selected lines while some are selected),
// the second amount of the transfer page's cells, and on the expense page the
// total of the tax lines. The slip modes show the slip panel's totals instead.
class TDeruDetailTotals : public QObject
{
    Q_OBJECT
public:
    TDeruDetailTotals(QWidget *panel, QObject *parent);

    // The row of labels, in the detail panel.
    QHBoxLayout *Build();
    // The row shown in table entry, hidden in the slip modes; the tax total
    // only where the page has tax lines.
    void ShowForMode(bool table, bool taxTotal);
    // The sum of the selected lines; the tax total says nothing of them.
    void ShowSelectionSum(Currency sum);
    // The sum of the cell's lines, and its tax lines' total where the page has them.
    void ShowLinesSum(Currency sum, Currency tax, bool taxTotal);

    QLabel *LbMeisaiGoukei = nullptr;
    QLabel *BbLbKarigou = nullptr;
    QLabel *BbLbKasigou = nullptr;
    QLabel *LbZeiGoukei = nullptr; // "（税合計）"
    QLabel *BbLbZeiKarigou = nullptr;

private:
    QWidget *m_panel;
};
