#pragma once

#include <QAbstractTableModel>
#include <QHash>
#include <QList>
#include <QPair>

#include "figures/YosanJissekiData.h"
#include "platform/db/Currency.h"

// One of the 予算 page's four tables over the figures of one side. The budget
// table's model holds the figures the page computed and the budgets the user
// changed and has not saved yet (typed, or copied from the past month); the
// actual, past and summary tables read them from it, so a changed budget moves
// the rest, the rate and the summary with it. Saving reads the budgets here;
// new figures drop every change.
//
// Rows of the three tall tables: 0 the headings, 1 the side's total (合　計),
// then one per category in the calculator's order (the code is the budget
// table's name cell's ObjectRole). Columns:
//   Yosan   name, this month's budget (the one editable column)
//   Jisseki actual, 過不足/残り, 充足率/使用率
//   Kako    name, budget, actual of the past month
//   Syusi   5 x 4: 予算, 実績, 差額 of 収入合計, 支出合計, 収支, 使用率
// An amount is TCurrencyGridSource::AmountRole; rates and headings are text,
// headings centred, names left and rates right aligned.
class TYosanTableModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    enum class Table { Yosan, Jisseki, Kako, Syusi };

    // The budget table, which holds the figures.
    explicit TYosanTableModel(QObject *parent = nullptr);
    // A table that reads the figures of `budget`, which must outlive it.
    TYosanTableModel(Table table, const TYosanTableModel &budget, QObject *parent = nullptr);

    // Shows the income side, or else the expense side, of these figures,
    // copied, and forgets every unsaved budget.
    void setFigures(THimokuKind side, const TYosanJissekiData &figures);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    // A budget (column 1 of a category or the total row of the budget table)
    // as a Currency; it stays unsaved until the next figures.
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;

    THimokuKind side() const;
    // The shown budget of a tall row (the unsaved one where there is one).
    Currency budget(int row) const;
    void setBudget(int row, Currency amount);
    // The category code of a category row.
    int code(int row) const;
    // (code, shown budget) of these category rows, as they are to be stored.
    QList<QPair<int, Currency>> budgets(const QList<int> &rows) const;
    // Every budget of the side, its total too, from the past month's budget
    // or actual.
    void copyFromPast(bool actual);
    // Tells the views the budget of a row anew, so a table drops a text its
    // editor left in the cell and shows the budget held here.
    void retake(int row);

private:
    struct Sheet
    {
        THimokuKind side = THimokuKind::Expense;
        TYosanJissekiData figures;
        QHash<int, Currency> edits; // tall row -> unsaved budget
    };
    const TYosanJissekiArray &rows() const;
    const TYosanJissekiRec &record(int row) const;
    Currency actual(int row) const;
    QVariant tallData(int row, int col, int role) const;
    QVariant syusiData(int row, int col, int role) const;
    // The budget table tells every change to its own views and to the tables
    // that read it.
    void budgetsChanged(int firstRow, int lastRow);

    Table m_table;
    Sheet m_own;
    const Sheet *m_sheet;
};
