/*
 * A debug window that shows the two client data sets of the book, MeisaiClt and ReceiptClt. For
 * each set there is a key/value list of its page-state fields and a read-only grid of its rows.
 * The constructor builds both lists and both grids, lays them out and fills the lists once.
 * event() fills the lists again each time the window is activated, so they show what changed while
 * the window was in the background. When the book has no open data, the lists stay empty and the
 * grids get no model. The window deletes itself when closed.
 */
#include "books/FormCltView.h"

#include <QCoreApplication>
#include <QEvent>
#include <QHeaderView>
#include <QSplitter>
#include <QStatusBar>
#include <QTableView>
#include <QTableWidget>
#include <QVBoxLayout>

#include "engine/Book.h"
#include "engine/BookData.h"
#include "engine/FormatSettings.h"
#include "engine/MeisaiClientDataSet.h"
#include "platform/db/DataSetModel.h"
#include "platform/db/DataSource.h"

namespace {

// A two-column, read-only table with no row header. Its last column stretches so that long values
// stay visible.
QTableWidget *valueList(QWidget *parent)
{
    auto *t = new QTableWidget(0, 2, parent);
    t->setHorizontalHeaderLabels({QStringLiteral("Key"), QStringLiteral("Value")});
    t->setEditTriggers(QAbstractItemView::NoEditTriggers);
    t->verticalHeader()->hide();
    t->horizontalHeader()->setStretchLastSection(true);
    return t;
}

// A null data set gives a view with no model, so the grid is empty. The DataSource and the model
// are parented to the view, so they are destroyed with it.
QTableView *grid(TMeisaiClientDataSet *ds, QWidget *parent)
{
    auto *view = new QTableView(parent);
    if (ds) {
        auto *source = new DataSource(ds, view);
        view->setModel(new DataSetModel(source, view));
    }
    view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    return view;
}

} // namespace

TFormCltView::TFormCltView(const TBook &book, QWidget *parent) : QWidget(parent, Qt::Window), m_book(book)
{
    setObjectName(QStringLiteral("FormCltView"));
    setWindowTitle(QStringLiteral("デバッグ"));
    setAttribute(Qt::WA_DeleteOnClose);
    ValueListEditor1 = valueList(this);
    ValueListEditor2 = valueList(this);
    DBGrid1 = grid(m_book.data ? m_book.data->MeisaiClt : nullptr, this);
    DBGrid2 = grid(m_book.data ? m_book.data->ReceiptClt : nullptr, this);
    StatusBar1 = new QStatusBar(this);
    auto *top = new QSplitter(Qt::Horizontal, this);
    top->addWidget(ValueListEditor1);
    top->addWidget(ValueListEditor2);
    auto *v = new QVBoxLayout(this);
    v->addWidget(top);
    v->addWidget(DBGrid1, 1);
    v->addWidget(DBGrid2, 1);
    v->addWidget(StatusBar1);
    resize(640, 560);
    RefreshValues();
}

TFormCltView::~TFormCltView() = default;

bool TFormCltView::event(QEvent *event)
{
    // The lists are read again on every activation, but not while the application is closing down.
    if (event->type() == QEvent::WindowActivate && !QCoreApplication::closingDown())
        RefreshValues();
    return QWidget::event(event);
}

void TFormCltView::RefreshValues()
{
    fill(ValueListEditor1, m_book.data ? m_book.data->MeisaiClt : nullptr);
    fill(ValueListEditor2, m_book.data ? m_book.data->ReceiptClt : nullptr);
}

// Builds every row first and then sizes the table. A null data set gives zero rows, which clears
// the list. setItem replaces and deletes any item that was already in a cell, so repeated
// refreshes do not pile up items.
void TFormCltView::fill(QTableWidget *list, const TMeisaiClientDataSet *ds)
{
    QList<std::pair<QString, QString>> rows;
    if (ds) {
        // An invalid date is shown as empty text rather than formatted.
        const QString date = ds->CltDate.isValid() ? ds->CltDate.toString(Formats().shortDateFormat) : QString();
        rows = {{QStringLiteral("CltNewRecPos"), QString::number(ds->CltNewRecPos)},
                {QStringLiteral("CltDate"), date},
                {QStringLiteral("CltHimokuCODE"), QString::number(ds->CltHimokuCODE)},
                {QStringLiteral("CltCreditCODE"), QString::number(ds->CltCreditCODE)},
                {QStringLiteral("CltReceiptNo"), QString::number(ds->CltReceiptNo)},
                {QStringLiteral("CltLookupNo"), QString::number(ds->CltLookupNo)},
                {QStringLiteral("CltRecAiteCODE"), QString::number(ds->CltRecAiteCODE)},
                {QStringLiteral("CltShopCODE"), QString::number(ds->CltShopCODE)},
                {QStringLiteral("CltDataStyle"), QString::number(numberOf(ds->CltDataStyle))},
                {QStringLiteral("CltSyuSiIdo"), QString::number(numberOf(ds->CltSyuSiIdo))},
                {QStringLiteral("CltOrigin"), QString::number(numberOf(ds->CltOrigin))},
                {QStringLiteral("CltNeedBillPay"), ds->CltNeedBillPay ? QStringLiteral("True") : QStringLiteral("False")}};
    }
    list->setRowCount(int(rows.size()));
    for (int i = 0; i < rows.size(); ++i) {
        list->setItem(i, 0, new QTableWidgetItem(rows.at(i).first));
        list->setItem(i, 1, new QTableWidgetItem(rows.at(i).second));
    }
}
