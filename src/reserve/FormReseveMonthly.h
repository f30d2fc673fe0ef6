#pragma once

#include <QDialog>
#include <QList>

#include "platform/db/Currency.h"

class DataSet;
class QLabel;
class QLineEdit;
class TShapeBtn;

// "月額設定": the twelve monthly amounts (M1GAKU to M12GAKU) of the
// scheduled-entry card shown on the page. It edits the page's card data set
// directly; the amounts are stored when the card is saved, and a cancelled
// card drops them.
class TFormReseveMonthly : public QDialog
{
    Q_OBJECT
public:
    // taxCalcMode is the book's rounding rule, for an amount worked out by
    // an expression typed into a month.
    TFormReseveMonthly(DataSet &card, int taxCalcMode, QWidget *parent = nullptr);

    // Writes the edits' amounts into the card (in edit); false, with the user
    // told why, when an edit holds no amount.
    bool WriteAmounts();

    QLabel *Label13 = nullptr;
    QList<QLineEdit *> DBEdits;     // DBEdit1 .. DBEdit12: January .. December
    TShapeBtn *SpBtnlClose = nullptr;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void done(int result) override;

private:
    DataSet &m_card;
    int m_taxCalcMode = 0;
};

// The amount a month's edit holds (empty: 0), read as every amount the user
// types is, to the same rule (EvalBalanceText, the book's rounding rule
// taxCalcMode); false with the rule's refusal in `why`.
bool ParseCardAmount(const QString &text, int taxCalcMode, Currency &amount, QString *why);
