#pragma once

#include "engine/BookCodes.h"

// What the scheduled-entry page and its panels share about the card on show.
// The page owns it and changes it; the panels read it (and the card editor
// reads Loading before writing a control's value into the card).
struct TReserveCardState
{
    // The kind of the cards shown (their SYUSIIDO), as its stored number:
    // income, expense or transfer.
    int CardKind = numberOf(TFrameKind::Expense);
    TFrameKind cardKind() const { return frameKindOf(CardKind); }
    // The receipt number of the card shown: 0 a new card not saved yet, -1
    // none (after a deletion, until the tabs are filled again).
    int CardNo = 0;
    // A card is being loaded into the controls: their signals write nothing
    // into it, and a change of tab does not save first.
    bool Loading = false;
    // The kind's option "収支費目を使う": the account of an income or expense
    // card may be chosen among the other side's categories too.
    bool UseSyusiHimoku = false;
};
