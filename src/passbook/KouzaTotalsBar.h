#pragma once

#include <QList>
#include <QWidget>

class QLabel;
class TBevelLabel;

// The totals bar under the passbook register: captions (繰越残高, 入金, 出金,
// 差額, 残額), each beside a box with its figure.
//
// The figures of a long-kept book run to eleven digits and more, and the
// register may have half a small window or less: a row of five pairs laid
// out by a box layout was squeezed until the captions were drawn over the
// boxes. Here every box is as wide as the widest figure needs, every caption
// column as wide as the widest caption, and the pairs wrap into rows (five,
// three, two or one to a row) when the bar is narrower than one row needs.
// The least width the bar asks for is one caption with one box, so the page
// never forces the window wider for it.
class TKouzaTotalsBar : public QWidget
{
    Q_OBJECT
public:
    explicit TKouzaTotalsBar(QWidget *parent = nullptr);

    // A caption and the box of its figure, placed after those added before.
    TBevelLabel *addFigure(QLabel *caption);
    // How many pairs stand in one row at the bar's present width.
    int pairsPerRow() const { return pairsPerRow(width()); }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    bool event(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    int captionWidth() const;
    int boxWidth() const;
    int pairWidth() const { return captionWidth() + CaptionGap + boxWidth(); }
    int rowHeight() const;
    int pairsPerRow(int width) const;
    int heightAt(int width) const;
    void place();

    static constexpr int CaptionGap = 4;
    static constexpr int PairGap = 10;
    static constexpr int RowGap = 2;
    static constexpr int Margin = 2;
    // Room inside a box on either side of its figure, beyond the bevel.
    static constexpr int FigureIndent = 3;

    struct Pair
    {
        QLabel *caption;
        TBevelLabel *box;
    };
    QList<Pair> m_pairs;
    int m_rows = 1;
};
