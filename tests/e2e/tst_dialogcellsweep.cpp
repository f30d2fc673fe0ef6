#include <QtTest>

#include "CellSweep.h"
#include "dialogs/FormCalender.h"
#include "dialogs/FormHimokuSettei.h"
#include "dialogs/HimokuListView.h"

using namespace Qt::StringLiterals;
using namespace BoxSweep;

// Every editable cell of the settings dialogs' grids, swept as CellSweep.h
// says, each while its dialog, opened from 管理 as a user opens it, is up.
// Apart from the pages' grids (tst_cellsweep.cpp), so that the two run side
// by side.
class TestDialogCellSweep : public QObject, private CellSweeper
{
    Q_OBJECT

    // A grid of a settings dialog: the dialog is up while its grid is swept.
    using DialogGrid = std::function<Cells(QDialog *)>;

    // One of the calendar's grids: the days of the year it opens on (New
    // Year's Day first), whose date, name, kind and note are typed, or the
    // rules behind 休日の定義.
    static Cells calendarGrid(QDialog *d, bool rules)
    {
        auto *form = qobject_cast<TFormCalender *>(d);
        if (!form || !form->isVisible())
            return {};
        if (form->showingRules() != rules)
            QTest::mouseClick(form->FrBtnDayDef, Qt::LeftButton);
        QTableView *view = rules ? form->MyDBGridDayMast : form->MyDBGridDateList;
        if (view->model()->rowCount() == 0)
            return {};
        Cells g = itemView(view, 0);
        g.save = [form] { QTest::mouseClick(form->BtnSave, Qt::LeftButton); };
        g.reset = [form] { QTest::mouseClick(form->BtnCancelAll, Qt::LeftButton); };
        return g;
    }

    // The list view of the category settings in 編集可能, on one of its pages
    // (0 収入, 1 支出, 2 口座).
    static Cells categoryList(QDialog *d, int kind)
    {
        auto *form = qobject_cast<TFormHimokuSettei *>(d);
        if (!form || !form->isVisible())
            return {};
        if (form->CmbBoxTitle->currentIndex() != kind) {
            form->CmbBoxTitle->setCurrentIndex(kind);
            emit form->CmbBoxTitle->activated(kind);
        }
        if (!form->FrBtnItiran->down())
            QTest::mouseClick(form->FrBtnItiran, Qt::LeftButton);
        if (!form->FrBtnEditGrid->down()) {
            // Its warning about the list's editing is answered.
            WindowCatcher warning;
            warning.underTest = form;
            QTest::mouseClick(form->FrBtnEditGrid, Qt::LeftButton);
        }
        if (!form->MyDBGrid1->editMode())
            return {};
        Cells g = itemView(form->MyDBGrid1, 0);
        g.save = [form] { QTest::mouseClick(form->BtnApply, Qt::LeftButton); };
        g.reset = [form] { QTest::mouseClick(form->BtnCancelAll, Qt::LeftButton); };
        return g;
    }

    // An account of the list's choices that the category's 使用口座 does not
    // show yet, so that 保存 has a change to store.
    static QString anotherAccount(QDialog *d, int kind, const QString &shown)
    {
        auto *form = qobject_cast<TFormHimokuSettei *>(d);
        QComboBox *accounts = !form ? nullptr : kind == 2 ? form->DBCmbAiteKouza : form->DBCmbKouza;
        for (int i = 0; accounts && i < accounts->count(); ++i)
            if (!accounts->itemText(i).isEmpty() && accounts->itemText(i) != shown)
                return accounts->itemText(i);
        return QString();
    }

    static constexpr int kCalendarDays = -2;
    static constexpr int kCalendarRules = -1;

private slots:
    void init() { beginCase(); }
    void cleanup() { endCase(); }

    void dialogCells_data()
    {
        QTest::addColumn<QString>("button");
        // The category list's page, or one of the calendar's grids.
        QTest::addColumn<int>("kind");
        QTest::newRow("カレンダー設定 日付") << u"カレンダー設定"_s << kCalendarDays;
        QTest::newRow("カレンダー設定 休日の定義") << u"カレンダー設定"_s << kCalendarRules;
        QTest::newRow("費目・口座の設定 収入") << u"費目・口座の設定"_s << 0;
        QTest::newRow("費目・口座の設定 支出") << u"費目・口座の設定"_s << 1;
        QTest::newRow("費目・口座の設定 口座") << u"費目・口座の設定"_s << 2;
    }
    void dialogCells()
    {
        QFETCH(QString, button);
        QFETCH(int, kind);
        const QString name = QString::fromUtf8(QTest::currentDataTag());
        const DialogGrid grid = [kind](QDialog *d) {
            return kind < 0 ? calendarGrid(d, kind == kCalendarRules) : categoryList(d, kind);
        };
        // A column of days shown empty takes a day, and 使用口座 another
        // account.
        QVERIFY2(withDialog(TPageNo::Kanri, button,
                            [&](QDialog *d) {
                                sweep(name, [&] { return grid(d); }, [&](int col) {
                                    const Cells g = grid(d);
                                    const QString caption = g.caption(col);
                                    if (caption == u"使用口座"_s)
                                        return anotherAccount(d, kind, g.text(col, g.row));
                                    return caption.endsWith(u"開始日"_s) || caption.endsWith(u"終了日"_s) ? u"26/01/07"_s
                                                                                                : QString();
                                });
                            }),
                 qPrintable(name + u" did not open"_s));
        report(name);
    }
};

QTEST_MAIN(TestDialogCellSweep)
#include "tst_dialogcellsweep.moc"
