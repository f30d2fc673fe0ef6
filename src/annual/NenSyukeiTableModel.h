#pragma once

#include <QAbstractTableModel>

#include "engine/BookCodes.h"
#include "platform/db/Currency.h"

class TNenSyukeiData;
struct TNenSyukeiRec;
struct TNenSyukeiSwitches;

// One of the 集計 page's four tables over the figures the page computed, read
// as the switches say: each period's own amounts or the running totals, or
// either's ratio to the year before.
//
// Columns: 0 the row's title, 1 the span's total (the carried balance for
// running totals), then one per month or year. Rows:
//   balance (Syusi)  0 the column titles, 1 収　支 over everything
//   the others       0 the group's total (収入合計, 支出合計, 資産合計), then
//                    one row per category or account in the figures' order
//                    (its code is the title cell's ObjectRole)
// A figure is TCurrencyGridSource::AmountRole (a ratio as a Currency of its
// percent) and its text the display role; titles are centred.
class TNenSyukeiTableModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    enum class Table { Syusi, Iri, Deru, Kouza };

    explicit TNenSyukeiTableModel(Table table, QObject *parent = nullptr);

    // Shows these figures as these switches read them, from now until the
    // next call; both stay the caller's and must outlive the showing.
    void setFigures(const TNenSyukeiData &figures, const TNenSyukeiSwitches &switches);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

    // The figure of a cell of a figure column (1 and on) of a figure row.
    Currency figure(int row, int col) const;
    // The text of a figure: a ratio as "12.3%", an amount as the money table
    // writes it; blank for zero.
    QString figureText(int row, int col) const;
    // A ratio to the year before as the tables write it ("12.3%"); blank for 0.
    static QString ratioText(Currency percent);

private:
    bool computed() const;
    // The kind of the rows of a category table; None for the balance table.
    THimokuKind kind() const;
    bool isFigure(int row, int col) const;
    const TNenSyukeiRec &record(int row) const;

    Table m_table;
    const TNenSyukeiData *m_figures = nullptr;
    const TNenSyukeiSwitches *m_switches = nullptr;
};
