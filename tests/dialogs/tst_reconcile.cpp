#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPlainTextEdit>
#include <QTableWidget>
#include <QtTest>

#include "DialogQueue.h"
#include "BookFixture.h"
#include "JournalLine.h"
#include "TestEnv.h"
#include "dialogs/EngineDialogs.h"
#include "dialogs/ModalForm.h"
#include "dialogs/ReconcileErrorForm.h"
#include "session/DatMod.h"
#include "engine/DatModSchema.h"
#include "engine/MeisaiSave.h"
#include "engine/MyRegistryIniFile.h"
#include "platform/db/ClientDataSet.h"
#include "platform/ui/Dialogs.h"

// Rows the apply could not write, settled in the reconcile dialog: a change
// another connection made meanwhile, a refused insert and a conflicting delete.
class TestReconcile : public QObject
{
    Q_OBJECT

private:
    // Owned per test: init creates both and cleanup releases the data module before the
    // environment whose folder holds the book.
    std::unique_ptr<TestEnv> env;
    std::unique_ptr<TDatMod> dm;
    TBook book() const { return BookFixture::testBook(dm.get()); }
    QString folder;

    ClientDataSet &clt() { return *dm->bookData().MeisaiClt; }
    // A separate Database on the same file, so its change lands behind the client set's back and
    // the row's old values no longer match the table at apply time.
    void otherConnection(const QString &sql)
    {
        Database other;
        other.open(folder + "/PomuZenitData.db");
        other.exec(sql);
    }
    double kingaku() { return dm->bookData().MainDatabase.scalar("SELECT KINGAKU FROM Master WHERE DATANO = 1").toDouble(); }

    // Snapshot of the dialog taken inside the modal handler, while the form still exists; each row
    // is its cells joined with '|', e.g. "KINGAKU|150|999|100" for field, changed, conflicting and
    // original values.
    struct Seen
    {
        QString caption, kind;
        QStringList headers, actions, rows;
        bool conflictsOnly = false, conflictsEnabled = false, changedEnabled = false;
    };
    static Seen look(TReconcileErrorForm &f)
    {
        Seen s;
        s.caption = f.windowTitle();
        s.kind = f.UpdateType->text();
        for (int c = 0; c < f.UpdateData->columnCount(); ++c)
            s.headers << f.UpdateData->horizontalHeaderItem(c)->text();
        // Actions are kept as their enum numbers so whole lists can be compared as strings.
        for (ReconcileAction a : f.actions())
            s.actions << QString::number(int(a));
        for (int r = 0; r < f.UpdateData->rowCount(); ++r) {
            QStringList cells;
            for (int c = 0; c < f.UpdateData->columnCount(); ++c)
                cells << (f.UpdateData->item(r, c) ? f.UpdateData->item(r, c)->text() : QString());
            s.rows << cells.join('|');
        }
        s.conflictsOnly = f.ConflictsOnly->isChecked();
        s.conflictsEnabled = f.ConflictsOnly->isEnabled();
        s.changedEnabled = f.ChangedOnly->isEnabled();
        return s;
    }

private slots:
    void init()
    {
        env = std::make_unique<TestEnv>();
        dm = std::make_unique<TDatMod>(DialogWindows::shared());
        folder = env->path("book");
        QVERIFY(BookFixture::writeEmptyBook(folder, QString(), QByteArray(), [](Database &db) {
            InsertJournalLine(db, {.dataNo = 1, .date = "2024-05-01", .amount = 100, .debit = 201, .credit = 101});
            db.exec("UPDATE AutoInc SET MAXNO = 1 WHERE NAME = 'master.db'");
        }));
        book().reg->WriteStringAndUpdate("DataFolders", "B", folder);
        QString path = folder;
        QVERIFY(dm->OpenBook("B", path));
        // Every real line (DATANO above 0) is loaded, and the reconcile handler is attached so
        // failed rows raise the dialog.
        clt().setCommandText("SELECT * FROM MASTER.DB WHERE DATANO > 0");
        clt().open();
        clt().OnReconcileError = HandleReconcileError;
        *book().save = TMeisaiSaveState();
    }
    void cleanup()
    {
        ModalForms::clear();
        dm.reset();
        env.reset();
    }

    // A change another connection made meanwhile reaches the dialog through the save.
    void conflictingChange_data()
    {
        // action is a ReconcileAction number, or -1 for the Cancel button.
        QTest::addColumn<int>("action");   // -1: the Cancel button
        QTest::addColumn<QString>("edit");
        QTest::addColumn<bool>("saved");
        QTest::addColumn<double>("stored");
        QTest::newRow("cancel button aborts") << -1 << "" << false << 999.0;
        QTest::newRow("skip") << int(ReconcileAction::Skip) << "" << false << 999.0;
        QTest::newRow("merge") << int(ReconcileAction::Merge) << "" << true << 150.0;
        // A correction is tried again; the table still differs from the row's old
        // values, so the dialog comes back with the corrected value to apply.
        QTest::newRow("correct, edited") << int(ReconcileAction::Correct) << "777" << false << 999.0;
        QTest::newRow("correct, not edited") << int(ReconcileAction::Correct) << "" << false << 999.0;
    }
    void conflictingChange()
    {
        QFETCH(int, action);
        QFETCH(QString, edit);
        QFETCH(bool, saved);
        QFETCH(double, stored);
        otherConnection("UPDATE Master SET KINGAKU = 999 WHERE DATANO = 1");
        clt().first();
        clt().edit();
        clt()["KINGAKU"].setValue(QVariant::fromValue(Currency::fromDouble(150)));
        clt().post();
        Seen seen;
        // For -1 the handler selects Correct yet returns mrCancel, so the button, not the chosen
        // action, decides the outcome.
        ModalForms::push([&](QDialog &d) {
            auto &f = dynamic_cast<TReconcileErrorForm &>(d);
            seen = look(f);
            if (action < 0) {
                f.selectAction(ReconcileAction::Correct);
                return int(mrCancel);
            }
            f.selectAction(ReconcileAction(action));
            if (!edit.isEmpty())
                f.UpdateData->item(0, 1)->setText(edit);
            return int(mrOk);
        });
        // Correct retries the row and the still-differing table raises the dialog again; this
        // second handler records the value it offers and cancels.
        QString retried;
        if (action == int(ReconcileAction::Correct))
            ModalForms::push([&](QDialog &d) {
                auto &f = dynamic_cast<TReconcileErrorForm &>(d);
                retried = f.UpdateData->item(0, 1)->text();
                return int(mrCancel);
            });
        // Only merge lets the save go through; skip, cancel and a cancelled retry all leave it
        // unsaved.
        QCOMPARE(ApplyMeisaiUpdates(book()), saved);
        if (action == int(ReconcileAction::Correct))
            QCOMPARE(retried, edit.isEmpty() ? QString("150") : edit);
        // Zero pending proves every queued dialog was raised, the retry included.
        QCOMPARE(ModalForms::pending(), 0);
        QCOMPARE(seen.caption, QString("更新エラー - MeisaiClt"));
        QCOMPARE(seen.kind, QString("変更"));
        QCOMPARE(seen.headers, (QStringList{"項目名", "変更値", "衝突値", "元の値"}));
        QCOMPARE(seen.actions.size(), 5);
        QVERIFY(seen.conflictsOnly && seen.conflictsEnabled && seen.changedEnabled);
        QCOMPARE(seen.rows, QStringList{"KINGAKU|150|999|100"});
        QCOMPARE(kingaku(), stored);
        // The client set is emptied of changes exactly when the save succeeded.
        QCOMPARE(clt().changeCount() == 0, saved);
    }

    // A correction the field cannot take as typed is refused naming it, and
    // the cell shows the value it held again.
    void correctionTheFieldCannotTakeIsRefused_data()
    {
        QTest::addColumn<QString>("edit");
        QTest::addColumn<QString>("said");
        QTest::newRow("more decimals than the book") << "1.5" << "1.5：この家計簿の金額は小数点以下 0 桁までです。";
        QTest::newRow("letters") << "abc" << "「abc」は金額として読めません。";
    }
    void correctionTheFieldCannotTakeIsRefused()
    {
        QFETCH(QString, edit);
        QFETCH(QString, said);
        otherConnection("UPDATE Master SET KINGAKU = 999 WHERE DATANO = 1");
        clt().first();
        clt().edit();
        clt()["KINGAKU"].setValue(QVariant::fromValue(Currency::fromDouble(150)));
        clt().post();
        QString shown;
        bool told = false;
        ModalForms::push([&](QDialog &d) {
            auto &f = dynamic_cast<TReconcileErrorForm &>(d);
            f.selectAction(ReconcileAction::Correct);
            // setText triggers the check at once, so the refusal message is caught here while the
            // handler is still running.
            DialogQueue dialogs;
            dialogs.answer(mrOk, said);
            f.UpdateData->item(0, 1)->setText(edit);
            told = dialogs.done();
            shown = f.UpdateData->item(0, 1)->text();
            return int(mrCancel);
        });
        // The handler cancels after the refusal, so the apply fails and the table keeps the other
        // connection's 999.
        QVERIFY(!ApplyMeisaiUpdates(book()));
        QVERIFY(told);
        QCOMPARE(shown, QString("150"));
        QCOMPARE(kingaku(), 999.0);
    }

    void refusedInsertHasNoConflict()
    {
        // Every insert into Master now aborts with 'no room', the text the dialog's error message
        // must carry.
        dm->bookData().MainDatabase.exec("CREATE TRIGGER refuse BEFORE INSERT ON Master BEGIN SELECT RAISE(ABORT, 'no room'); END");
        // Appended behind the last line, so no line moves down to make room.
        clt().last();
        clt().next();
        clt().append();
        clt()["DATANO"].setValue(2);
        clt()["KINGAKU"].setValue(QVariant::fromValue(Currency::fromDouble(5)));
        clt().post();
        Seen seen;
        QString message;
        ModalForms::push([&](QDialog &d) {
            auto &f = dynamic_cast<TReconcileErrorForm &>(d);
            seen = look(f);
            message = f.ErrorMsg->toPlainText();
            return int(mrCancel);
        });
        // The refused insert is still counted as a change afterwards, since the cancel leaves it
        // unapplied.
        QCOMPARE(clt().applyUpdates(1), 1);
        QCOMPARE(seen.kind, QString("挿入"));
        QCOMPARE(seen.headers, (QStringList{"項目名", "挿入値"}));
        QCOMPARE(seen.actions, (QStringList{QString::number(int(ReconcileAction::Skip)),
                                            QString::number(int(ReconcileAction::Cancel)),
                                            QString::number(int(ReconcileAction::Correct))}));
        // An insert has no stored values to conflict with, so the conflicts-only box is off and
        // disabled.
        QVERIFY(!seen.conflictsEnabled && !seen.conflictsOnly);
        QVERIFY(seen.rows.contains("DATANO|2") && seen.rows.contains("KINGAKU|5"));
        QVERIFY(message.contains("no room"));
        QCOMPARE(clt().changeCount(), 1);
    }

    void conflictingDeleteShowsOldValues()
    {
        otherConnection("UPDATE Master SET KINGAKU = 300 WHERE DATANO = 1");
        clt().first();
        clt().remove();
        Seen seen;
        ModalForms::push([&](QDialog &d) {
            seen = look(dynamic_cast<TReconcileErrorForm &>(d));
            return int(mrOk);   // skip
        });
        clt().applyUpdates(1);
        QCOMPARE(seen.kind, QString("削除"));
        QCOMPARE(seen.headers, (QStringList{"項目名", "元の値"}));
        // A delete carries no changed values, so the changed-only filter is disabled and only the
        // original 100 is listed.
        QVERIFY(!seen.changedEnabled);
        QVERIFY(seen.rows.contains("KINGAKU|100"));
        // The table still shows the other connection's 300, so the line was not deleted.
        QCOMPARE(kingaku(), 300.0);
    }
};

QTEST_MAIN(TestReconcile)
#include "tst_reconcile.moc"
