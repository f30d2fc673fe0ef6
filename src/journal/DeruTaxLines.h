#pragma once

#include <QObject>

class QAbstractButton;
class QDate;
class TFrameDeru;
struct TBook;

// The 消費税 button of the expense page and the consumption-tax lines (item
// 1) it makes for the taxable lines of the shown day and category, or of the
// shown slip. It works on the lines of the page it serves.
class TDeruTaxLines : public QObject
{
    Q_OBJECT
public:
    explicit TDeruTaxLines(TFrameDeru &page);

    // The button beside the detail totals (hidden until the page shows it).
    void buildTaxButton();
    // The tax lines of the shown day and category, or of the shown slip.
    void ShpBtnTaxClick();
    // Blank lines go; a line without category, paying account or date stops
    // the press with the reason (the cursor stays on it).
    bool CheckLinesForTax();
    // The current line is left out of the taxable base.
    bool IsTaxExempt();
    double GetTaxRate(const QDate &date);
    void MakeTableTaxLine(const QDate &date);
    void MakeSlipTaxLines();

    QAbstractButton *ShpBtnTax = nullptr; // "消費税", expense page only

private:
    const TBook &book() const;
    TFrameDeru &m_page;
};
