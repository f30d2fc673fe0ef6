#include <QAbstractItemView>
#include <QComboBox>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QtTest>

#include "DialogQueue.h"
#include "RealMessageBox.h"
#include "ReservePageDriver.h"
#include "controls/MyDBGrid.h"
#include "controls/ShapeBtn.h"
#include "dialogs/ModalForm.h"
#include "journal/FormAutoRegister.h"
#include "platform/db/DataSetModel.h"

using namespace Qt::StringLiterals;

// The start-up dialog of due scheduled lines as the user works it: the 記入
// cell of a line is set back to 記入しない by typing it or from its list, a
// text that is neither is refused, and 保存 books only what is left on 記入する.
class TestDuePosting : public QObject, private ReservePageDriver
{
    Q_OBJECT

    static int reservedColumn(TMyDBGrid *grid)
    {
        for (int i = 0; i < grid->columnCount(); ++i)
            if (grid->column(i).fieldName == u"RESERVED")
                return i;
        return -1;
    }

    // A click on the 記入 cell of a line, as the user makes it.
    static void clickCell(TMyDBGrid *grid, int row)
    {
        const QModelIndex index = grid->dataModel()->index(row, reservedColumn(grid));
        QVERIFY(index.isValid());
        grid->scrollTo(index);
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(index).center());
        QTRY_COMPARE(grid->currentIndex(), index);
    }

    // Text typed into the focused widget, one character a key, as a
    // keyboard without an input method sends it.
    static void commitText(QWidget *, const QString &text)
    {
        for (QChar c : text) {
            QWidget *to = QApplication::focusWidget();
            QVERIFY(to);
            QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
            QApplication::sendEvent(to, &press);
            QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, QString(c));
            QApplication::sendEvent(QApplication::focusWidget(), &release);
        }
    }

    static QComboBox *openEditor(TMyDBGrid *grid)
    {
        // The cell's editor is the one shown (a closed one may not be gone yet).
        auto shown = [grid]() -> QComboBox * {
            for (QComboBox *box : grid->findChildren<QComboBox *>())
                if (box->isVisible())
                    return box;
            return nullptr;
        };
        if (!QTest::qWaitFor([&] { return grid->editorMode() && shown(); }))
            return nullptr;
        return shown();
    }

    // The user's part in the dialog: the second line set back by typing, a
    // text that is neither refused, the third set back from the list, 保存.
    void workDialog(TFormAutoRegister &form, DialogQueue &dialogs, QStringList &shown)
    {
        form.show();
        (void)QTest::qWaitForWindowActive(&form);
        TMyDBGrid *grid = form.MyDbGridMeisai;
        grid->setFocus();
        const int col = reservedColumn(grid);

        clickCell(grid, 1);
        commitText(grid, u"記入しない"_s);
        QComboBox *box = openEditor(grid);
        QVERIFY(box);
        QCOMPARE(box->currentText(), u"記入しない"_s);
        QTest::keyClick(box, Qt::Key_Return);
        QTRY_VERIFY(!grid->editorMode());
        shown << grid->dataModel()->index(1, col).data().toString();

        // Something else typed is refused, with the text kept to correct.
        clickCell(grid, 0);
        commitText(grid, u"あとで"_s);
        box = openEditor(grid);
        QVERIFY(box);
        QCOMPARE(box->currentText(), u"あとで"_s);
        QTest::keyClick(box, Qt::Key_Return);
        QTRY_COMPARE(dialogs.pending(), 0);
        QVERIFY(grid->editorMode());
        QCOMPARE(box->currentText(), u"あとで"_s);
        box->lineEdit()->selectAll();
        commitText(box->lineEdit(), u"記入する"_s);
        QTest::keyClick(box, Qt::Key_Return);
        QTRY_VERIFY(!grid->editorMode());
        shown << grid->dataModel()->index(0, col).data().toString();

        // From the list: Alt+Down drops it down, the first item and Enter take 記入しない.
        clickCell(grid, 2);
        QTest::keyClick(grid, Qt::Key_Down, Qt::AltModifier);
        box = openEditor(grid);
        QVERIFY(box);
        QTRY_VERIFY(box->view()->isVisible());
        QCOMPARE(box->count(), 2);
        box->view()->setCurrentIndex(box->model()->index(0, 0));
        QTest::keyClick(box->view(), Qt::Key_Return);
        QTRY_VERIFY(!box->view()->isVisible());
        QCOMPARE(box->currentText(), u"記入しない"_s);
        QTest::keyClick(box, Qt::Key_Return);
        QTRY_VERIFY(!grid->editorMode());
        shown << grid->dataModel()->index(2, col).data().toString();

        QTest::mouseClick(form.BtnSave, Qt::LeftButton);
    }

    // The second line's 記入 cell typed into, 保存 clicked with its editor
    // still open; a refused text is corrected to 記入しない and 保存 clicked again.
    void saveWithTheCellOpen(TFormAutoRegister &form, DialogQueue &dialogs, const QString &typed, QStringList &kept,
                             int &bookedWhileOpen)
    {
        const bool refused = typed != u"記入しない";
        form.show();
        (void)QTest::qWaitForWindowActive(&form);
        TMyDBGrid *grid = form.MyDbGridMeisai;
        grid->setFocus();
        clickCell(grid, 1);
        commitText(grid, typed);
        QComboBox *box = openEditor(grid);
        QVERIFY(box);
        QCOMPARE(box->currentText(), typed);
        if (refused)
            dialogs.answer(mrOk, u"「記入する」か「記入しない」を選んでください。"_s);
        QTest::mouseClick(form.BtnSave, Qt::LeftButton);
        if (!refused)
            return;
        QTRY_COMPARE(dialogs.pending(), 0);
        kept << box->currentText() << QString::number(form.isVisible());
        bookedWhileOpen = count(u"DATANO > 0 AND RESERVED = 0"_s);
        box->lineEdit()->selectAll();
        commitText(box->lineEdit(), u"記入しない"_s);
        QTest::mouseClick(form.BtnSave, Qt::LeftButton);
    }

private slots:
    void init()
    {
        makeBook();
        readCodes();
    }
    void cleanup()
    {
        ModalForms::clear();
        dropWorld();
    }

    // Three due lines: the second is kept scheduled by typing 記入しない, the
    // third from the list; 保存 books only the first.
    void linesSetBackByKeys()
    {
        const QDate today = QDate::currentDate();
        addScheduled(today, 1, 2000);
        addScheduled(today, 2, 300);
        addScheduled(today, 3, 50);
        DialogQueue dialogs;
        dialogs.answer(mrOk, u"記入しない"_s);
        QStringList shown;
        ModalForms::push([&](QDialog &d) {
            auto &form = dynamic_cast<TFormAutoRegister &>(d);
            workDialog(form, dialogs, shown);
            return form.result();
        });
        QVERIFY(start());
        QVERIFY(dialogs.done());
        QCOMPARE(ModalForms::pending(), 0);
        QCOMPARE(shown, (QStringList{u"記入しない"_s, u"記入する"_s, u"記入しない"_s}));
        QCOMPARE(count(u"KINGAKU = 2000 AND RESERVED = 0"_s), 1);
        QCOMPARE(count(u"KINGAKU = 300 AND RESERVED = 1"_s), 1);
        QCOMPARE(count(u"KINGAKU = 50 AND RESERVED = 1"_s), 1);
    }

    // 保存 clicked while the 記入 cell's editor still holds the text typed:
    // 記入しない is taken first and the line stays scheduled; a text that is
    // neither is refused again, the dialog stays with the text to correct,
    // and nothing is booked until it is mended.
    // A text refused by 保存 is told in the real message box; once it is
    // closed with Enter the keyboard is back in the refused cell, not on the
    // button, and the keys typed next correct it there.
    void refusedCellKeepsTheKeyboard()
    {
        const QDate today = QDate::currentDate();
        addScheduled(today, 1, 2000);
        addScheduled(today, 2, 300);
        QString told;
        bool focusInCell = false;
        ModalForms::push([&](QDialog &d) {
            auto &form = dynamic_cast<TFormAutoRegister &>(d);
            form.show();
            (void)QTest::qWaitForWindowActive(&form);
            TMyDBGrid *grid = form.MyDbGridMeisai;
            grid->setFocus();
            clickCell(grid, 1);
            commitText(grid, u"あとで"_s);
            QComboBox *box = openEditor(grid);
            if (!box)
                return int(mrCancel);
            told = closeRealMessageBox(&form, [&form] { QTest::mouseClick(form.BtnSave, Qt::LeftButton); });
            const auto inCell = [box] {
                QWidget *w = QApplication::focusWidget();
                return w && (w == box || box->isAncestorOf(w));
            };
            focusInCell = QTest::qWaitFor(inCell, 2000);
            box->lineEdit()->selectAll();
            commitText(nullptr, u"記入しない"_s);
            QTest::mouseClick(form.BtnSave, Qt::LeftButton);
            return form.result();
        });
        QVERIFY(start());
        QCOMPARE(ModalForms::pending(), 0);
        QCOMPARE(told, u"「記入する」か「記入しない」を選んでください。"_s);
        QVERIFY(focusInCell);
        QCOMPARE(count(u"KINGAKU = 2000 AND RESERVED = 0"_s), 1);
        QCOMPARE(count(u"KINGAKU = 300 AND RESERVED = 1"_s), 1);
    }

    void saveTakesTheOpenCell_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::newRow("記入しない") << u"記入しない"_s;
        QTest::newRow("しない") << u"しない"_s;
        QTest::newRow("abc") << u"abc"_s;
    }
    void saveTakesTheOpenCell()
    {
        QFETCH(QString, typed);
        const bool refused = typed != u"記入しない";
        const QDate today = QDate::currentDate();
        addScheduled(today, 1, 2000);
        addScheduled(today, 2, 300);
        DialogQueue dialogs;
        QStringList kept;
        int bookedWhileOpen = -1;
        ModalForms::push([&](QDialog &d) {
            auto &form = dynamic_cast<TFormAutoRegister &>(d);
            saveWithTheCellOpen(form, dialogs, typed, kept, bookedWhileOpen);
            return form.result();
        });
        QVERIFY(start());
        QVERIFY(dialogs.done());
        QCOMPARE(ModalForms::pending(), 0);
        if (refused) {
            QCOMPARE(kept, (QStringList{typed, u"1"_s}));
            QCOMPARE(bookedWhileOpen, 0);
        }
        QCOMPARE(count(u"KINGAKU = 2000 AND RESERVED = 0"_s), 1);
        QCOMPARE(count(u"KINGAKU = 300 AND RESERVED = 1"_s), 1);
    }
};

QTEST_MAIN(TestDuePosting)
#include "tst_dueposting.moc"
