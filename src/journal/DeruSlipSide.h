#pragma once

#include <QObject>

#include "engine/Book.h"
#include "engine/BookCodes.h"

class QWidget;
class TDeruPeriodNavigator;
class TReceiptList;
class TSlipPanel;

// The slip side of a journal page, shown in the slip modes: the slip list
// where the monthly table stands in table entry, and over the detail grid the
// slip's header boxes and, under it, the slip totals.
//
// It holds the two parts and the month they show; the page owns the save and
// decides when a month is read. The list and the header talk to each other
// through the journal data sets, not through this class.
class TDeruSlipSide : public QObject
{
    Q_OBJECT
public:
    TDeruSlipSide(const TBook &book, TDeruPeriodNavigator *period, QObject *parent = nullptr);

    // The slip list's place, made in the page's left stack.
    void BuildList(QWidget *stack);
    // The header and totals panel, made in the detail panel (hidden: table
    // entry shows none of it).
    void BuildHeader(QWidget *detailPanel);

    // Reads the slip list of a fiscal month for the page's kind and mode; the
    // navigator's month and period follow what the list shows. True when the
    // asked-for line was found.
    bool LoadMonth(TFrameKind kind, int periodCode, int aiteCode, TInputMode mode, int year, int month, int dataNo,
                   int receiptNo, bool reload);

    // The slip list is open (a slip mode has read it).
    bool listOpen() const;
    // It is open and holds at least one slip.
    bool listHasRows() const;

    QWidget *PnlReceipt = nullptr;
    TReceiptList *ReceiptList = nullptr;
    QWidget *PnlSlipInfo = nullptr;
    TSlipPanel *SlipPanel = nullptr;

private:
    TBook m_book;
    TDeruPeriodNavigator *m_period;
};
