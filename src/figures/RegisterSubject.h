#pragma once

#include <QDate>
#include <QList>
#include <QString>

#include "platform/db/Currency.h"

// What a register shows: its subject's lines over a period.
struct TRegisterSubject
{
    enum class Kind { Item, Codes, NetWorth, YearResult };
    Kind kind = Kind::Item;
    QDate start, end;
    // The codes whose side decides a line's direction (item and class subjects).
    QList<int> registerCodes;
    // The codes the lines are chosen by; empty for net worth (every line).
    QList<int> filterCodes;
    bool growsOnDebit = true;
    Currency startBalance;
    // Whether startBalance is known: false while the figures wait for the
    // check of the book after an unclean end, when the lines are shown
    // without their balances.
    bool balancesKnown = true;
    bool includeReserved = false;
    QString conditionSql;

    bool operator==(const TRegisterSubject &) const = default;
};
