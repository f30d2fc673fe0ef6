#pragma once

#include <QObject>
#include <QPointer>

class QAbstractItemModel;
class QModelIndex;
class TCurrencyGrid;

// Makes a money table a view of a table model: whenever the model is reset
// the table takes its size and every cell anew, and a change of some cells
// takes those. A cell with an amount (AmountRole, a Currency) holds the
// amount, else the model's text (Qt::DisplayRole); the alignment
// (Qt::TextAlignmentRole) and the object (ObjectRole) follow where the model
// gives them. The table keeps what it took as its own cells, so its painting,
// its selection and whoever reads its cells (prints, exports, tests) work as
// on a table filled by hand, and a page never writes a cell of it.
class TCurrencyGridSource : public QObject
{
    Q_OBJECT
public:
    enum Role { AmountRole = Qt::UserRole + 1, ObjectRole };

    // Follows the model from the next reset or change on; both stay the
    // caller's, and the link ends with either.
    TCurrencyGridSource(TCurrencyGrid *grid, QAbstractItemModel *model);

    // Takes the model's size and every cell now.
    void reload();

private:
    void takeCells(int firstRow, int lastRow, int firstCol, int lastCol);

    QPointer<TCurrencyGrid> m_grid;
    QAbstractItemModel *m_model;
};
