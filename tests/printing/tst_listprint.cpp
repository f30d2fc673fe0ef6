#include <memory>

#include <QStandardItemModel>
#include <QTableView>
#include <QtTest>

#include "printing/GridRows.h"
#include "printing/ReportGrid.h"

using namespace Qt::StringLiterals;

// What a print takes of a list on the screen: the model, and the columns in
// the order and at the widths shown, without the hidden ones; and the hold
// that keeps the list still while the preview is open.
class TestListPrint : public QObject
{
    Q_OBJECT

    QStandardItemModel model;

    void fill()
    {
        model.clear();
        model.setHorizontalHeaderLabels({u"日付 ↑"_s, u"メモ"_s, u"金額"_s, u"番号"_s});
        auto amount = [](int v) {
            auto *item = new QStandardItem;
            item->setData(v, Qt::EditRole);
            item->setData(int(Qt::AlignRight | Qt::AlignVCenter), Qt::TextAlignmentRole);
            return item;
        };
        auto date = new QStandardItem;
        date->setData(QDate(2026, 3, 8), Qt::EditRole);
        model.appendRow({date, new QStandardItem(u"にんじん"_s), amount(-72000), amount(7)});
        model.setHeaderData(3, Qt::Horizontal, true, PlainNumberColumnRole);
    }

private slots:
    void init() { fill(); }

    void columnsAsShown()
    {
        QTableView view;
        view.setModel(&model);
        view.setColumnHidden(1, true);
        view.horizontalHeader()->moveSection(2, 0);   // 金額 shown first
        view.setColumnWidth(0, 90);
        view.setColumnWidth(2, 140);
        view.setColumnWidth(3, 40);
        const TListPrint list = ListPrintOf(view);
        QCOMPARE(list.model, &model);
        QCOMPARE(list.columns.size(), 3);
        struct Want
        {
            QString caption;
            int width, modelColumn;
            Qt::Alignment alignment;
            TFrameAutoLightRep::ColumnKind kind;
        };
        const QList<Want> want{{u"金額"_s, 140, 2, Qt::AlignRight, TFrameAutoLightRep::ckAmount},
                               {u"日付"_s, 90, 0, Qt::AlignLeft, TFrameAutoLightRep::ckDate},
                               {u"番号"_s, 40, 3, Qt::AlignRight, TFrameAutoLightRep::ckText}};
        for (int i = 0; i < want.size(); ++i) {
            const TListPrint::Column &c = list.columns[i];
            QCOMPARE(c.caption, want[i].caption);
            QCOMPARE(c.width, want[i].width);
            QCOMPARE(c.modelColumn, want[i].modelColumn);
            QCOMPARE(c.alignment, want[i].alignment);
            QCOMPARE(c.kind, want[i].kind);
        }
    }

    void noModelNoList()
    {
        QTableView view;
        const TListPrint list = ListPrintOf(view);
        QVERIFY(!list.model);
        QVERIFY(list.columns.isEmpty());
    }

    // The hold disables the list and gives it back; a list closed meanwhile
    // is no fault.
    void holdsTheListStill()
    {
        auto view = std::make_unique<QTableView>();
        view->setModel(&model);
        const TListPrint list = ListPrintOf(*view);
        QVERIFY(list.holdStill);
        list.holdStill(true);
        QVERIFY(!view->isEnabled());
        list.holdStill(false);
        QVERIFY(view->isEnabled());
        view.reset();
        list.holdStill(false);
    }
};

QTEST_MAIN(TestListPrint)
#include "tst_listprint.moc"
