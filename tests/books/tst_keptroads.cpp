#include <QComboBox>
#include <QDateEdit>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QtTest>

#include <sqlcipher/sqlite3.h>

#include "../imexport/ImportFixture.h"
#include "../imexport/Ver1Fixture.h"
#include "BackUpWindow.h"
#include "BookFixture.h"
#include "DataOpFixture.h"
#include "DialogQueue.h"
#include "DialogWindows.h"
#include "JournalLine.h"
#include "TestEnv.h"
#include "books/DataOpJournalPage.h"
#include "books/DataOpSqlPage.h"
#include "books/FormBackUp.h"
#include "engine/FormatSettings.h"
#include "session/DatModBackUp.h"
#include "session/DatModLock.h"
#include "engine/JournalStretches.h"
#include "engine/MasterTotals.h"
#include "engine/RecordNumbers.h"
#include "figures/NenSyukeiData.h"
#include "imexport/Henkan.h"
#include "imexport/ImportRun.h"
#include "imexport/Ver1Data.h"
#include "platform/db/Database.h"
#include "platform/db/JournalRuleNames.h"
#include "platform/db/KeptTotalsNames.h"
#include "platform/system/ShiftJis.h"

using namespace Qt::StringLiterals;

namespace {

constexpr int Cash = 100;
constexpr int Food = 107;
constexpr int Goods = 108;

// What an earlier version's book lacks: the totals and every trigger of theirs.
QString dropTotals()
{
    QString sql;
    for (const QString &trigger : KeptTotalsNames::triggers())
        sql += u"DROP TRIGGER %1; "_s.arg(trigger);
    return sql + u"DROP TABLE MasterTotals; DROP TABLE MasterTotalsLog"_s;
}

} // namespace

// Each road into the journal of a book made from the shipped template, taken
// as the program takes it, leaves the totals the book keeps of its journal
// equal to a fresh sum of its lines, with nothing left in their log once the
// program has committed: the import of a statement, the conversion of a first
// version's data, the SQL page and a bulk correction of the data operations,
// a restore, a book of an earlier version, a book another program wrote and
// one whose session did not end. What the user's SQL may not do to the
// totals is refused with a reason.
class TestKeptRoads : public QObject, private DataOpPlace
{
    Q_OBJECT

    int m_decimals = 0;

    QString m_folder;

    void addLine(int no, const QString &date, int kari, int kasi, double amount, Database *on = nullptr)
    {
        InsertJournalLine(on ? *on : db(), {.dataNo = no, .date = date, .amount = amount, .debit = kari, .credit = kasi});
    }
    // Lines of a few years, written as another program writes: without the
    // program's fold, in one transaction.
    void addYears(Database &on)
    {
        Transaction t(on);
        for (int i = 1; i <= 300; ++i)
            addLine(i, QDate(2023, 1, 1).addDays(i * 5).toString(Qt::ISODate), i % 3 ? Food : Goods, Cash, i * 10.5,
                    &on);
        RecordNumbers::SetDataNo(on, u"Master.DB"_s, 300);
        t.commit();
    }
    // The totals agree with the lines and the program left no note behind.
    void keptAndFolded(Database &on)
    {
        QVERIFY(MasterTotals::InPlace(on, book().keptTrust));
        QCOMPARE(MasterTotals::CountDifferences(on), 0);
        QCOMPARE(MasterTotals::LoggedRows(on), qint64(0));
    }
    // Opens the book of the place as the program does.
    void openAgain()
    {
        if (dm->bookData().DataOpen)
            dm->CloseAndBackUp(false);
        QString folder = m_folder;
        QVERIFY(dm->OpenBook(u"家計簿"_s, folder));
    }
    // The 集計 page's figures of a year (every row of every table, before
    // the year, its months and the whole year), as the page computes them.
    QStringList annualFigures(Database &on, int year)
    {
        TNenSyukeiData figures(book());
        figures.Calculate(on, year);
        QStringList out;
        for (const THimokuKind kind : {THimokuKind::Income, THimokuKind::Expense, THimokuKind::Account})
            for (const TNenSyukeiRec &rec : figures.Rows(kind)) {
                QStringList amounts;
                for (int c = 0; c <= figures.ColCount; ++c)
                    amounts << rec.Kingaku[size_t(c)].toString();
                out << u"%1:%2"_s.arg(rec.Code).arg(amounts.join(u' '));
            }
        return out;
    }
    // The same figures added up afresh from the lines: on a copy of the book
    // without its kept totals.
    QStringList annualFromLines(int year)
    {
        const QString copy = env->path(u"lines.db"_s);
        QFile::remove(copy);
        if (!QFile::copy(db().path(), copy))
            return {u"the book could not be copied"_s};
        Database lines;
        lines.open(copy);
        lines.exec(dropTotals());
        return annualFigures(lines, year);
    }
    // The 集計 page shows what the lines add up to.
    void annualAgreesWithLines(int year)
    {
        const QStringList shown = annualFigures(db(), year);
        QVERIFY(!shown.isEmpty());
        QCOMPARE(shown, annualFromLines(year));
    }
    // A statement file of lines 2024-01-01 onward read in as the user reads
    // it in: 500 lines of 日用品 and 食費 from 現金.
    void importStatement()
    {
        QString text;
        for (int i = 0; i < 500; ++i)
            text += QDate(2024, 1, 1).addDays(i).toString(u"yyyy/MM/dd"_s) + (i % 2 ? u",食費,現金,"_s : u",日用品,現金,"_s) +
                    QString::number(100 + i) + u"\r\n"_s;
        const QString csv = env->path(u"statement.csv"_s);
        TestEnv::writeFile(csv, toShiftJis(text));
        TImportRun run(book(), db());
        QVERIFY(run.LoadFile(csv));
        ImportFixture::twoCategoryMap(run, 4);
        run.ReadRows();
        run.ValidateRows();
        run.ConvertRows(false);
        QCOMPARE(run.SaveRows(), 500);
    }
    TDataOpSqlPage &sqlPage()
    {
        if (!form)
            openDataOpForm();
        DialogQueue dialogs;
        dialogs.answer(mrOk, u"このページでは直接SQL文を発行して高度な操作を行います。"_s);
        form->ShowOperationPage(form->FrBtnSQL);
        return *form->TabSQL;
    }
    // A statement typed on the SQL page and run without a result, the one
    // message it brings answered with OK; the texts shown.
    QStringList runTyped(const QString &statement, const QString &message)
    {
        TDataOpSqlPage &p = sqlPage();
        p.MemoSQL->setPlainText(statement);
        DialogQueue dialogs;
        dialogs.answer(mrOk, message);
        p.FrBtnNoDataSet->click();
        QString why;
        [&] { QVERIFY2(dialogs.done(&why), qPrintable(why)); }();
        return dialogs.shownTexts();
    }

private slots:
    void init()
    {
        // A book whose currency keeps four decimals: the amounts here are
        // the rule of every amount, not the currency's.
        m_decimals = std::exchange(Formats().currencyDecimals, 4);
        QVERIFY(openDataOpBook());
        m_folder = place() + u"/家計簿"_s;
        addYears(db());
        keptAndFolded(db());
    }
    void cleanup()
    {
        closeDataOpBook();
        Formats().currencyDecimals = m_decimals;
    }

    void importedStatement()
    {
        importStatement();
        keptAndFolded(db());
    }

    // A line numbered without the counter, then an import: the new lines
    // are numbered above every line in the book, and all of them are in the
    // totals, whatever number the line took.
    void importAfterALineNumberedElsewhere_data()
    {
        QTest::addColumn<QString>("road"); // "sql page" or "another program"
        QTest::addColumn<int>("number");
        QTest::newRow("SQL page, above the counter") << u"sql page"_s << 5000;
        QTest::newRow("SQL page, the counter's next number") << u"sql page"_s << 301;
        QTest::newRow("another program, above the counter") << u"another program"_s << 5000;
        QTest::newRow("another program, the counter's next number") << u"another program"_s << 301;
    }
    void importAfterALineNumberedElsewhere()
    {
        QFETCH(QString, road);
        QFETCH(int, number);
        const QString line = u"INSERT INTO Master (DATANO, RECDATE, KINGAKU, KARICODE, KASICODE) "
                             "VALUES (%1, '2026-01-05', 777, %2, %3)"_s.arg(number).arg(Food).arg(Cash);
        if (road == u"sql page") {
            runTyped(line, u"1 件のデータを変更します。"_s);
        } else {
            Database other;
            other.open(db().path());
            other.exec(line);
        }
        importStatement();
        keptAndFolded(db());
        QCOMPARE(db().scalar(u"SELECT COUNT(*) FROM Master WHERE DATANO > ?"_s, {number}).toInt(), 500);
        annualAgreesWithLines(2024);
    }

    void convertedFirstVersionData()
    {
        const QString oldFolder = env->path(u"ver1"_s);
        QVERIFY(Ver1Fixture::writeFolder(oldFolder, Ver1Fixture::standardData()));
        const QString folder = makeBook(u"旧家計簿"_s, true, false);
        {
            Database book;
            book.open(folder + u"/PomuZenitData.db"_s);
            const Ver1Data old = Ver1Data::read(oldFolder);
            TKouzaHenkanList mapping;
            THenkan(book, old).Run(mapping);
            QVERIFY(book.scalar(u"SELECT COUNT(*) FROM Master WHERE DATANO > 0"_s).toInt() > 0);
            QCOMPARE(MasterTotals::CountDifferences(book), 0);
        }
        dm->CloseAndBackUp(false);
        QString opened = folder;
        QVERIFY(dm->OpenBook(u"旧家計簿"_s, opened));
        keptAndFolded(db());
    }

    void typedStatementsOnTheSqlPage_data()
    {
        QTest::addColumn<QString>("statement");
        QTest::addColumn<QString>("asked");
        QTest::newRow("amounts") << u"UPDATE Master SET KINGAKU = KINGAKU * 3 WHERE RECDATE < '2024-01-01'"_s
                                 << u"72 件のデータを変更します。"_s;
        QTest::newRow("lines deleted") << u"DELETE FROM Master WHERE DATANO BETWEEN 10 AND 19"_s
                                       << u"10 件のデータを変更します。"_s;
        QTest::newRow("a line replaced")
            << u"INSERT OR REPLACE INTO Master (DATANO, RECDATE, KINGAKU, KARICODE, KASICODE) "
               "VALUES (5, '2030-01-01', 7, 108, 100)"_s
            << u"1 件のデータを変更します。"_s;
    }
    void typedStatementsOnTheSqlPage()
    {
        QFETCH(QString, statement);
        QFETCH(QString, asked);
        runTyped(statement, asked);
        keptAndFolded(db());
    }

    // UPDATE OR REPLACE and UPDATE OR IGNORE typed on the SQL page run as
    // typed, under the journal's rules, and the totals follow.
    void conflictWordsOnTheSqlPage_data()
    {
        QTest::addColumn<QString>("statement");
        QTest::addColumn<QString>("asked");
        QTest::addColumn<QString>("numbers"); // of the lines 10 to 13, 300 and 301 afterwards
        QTest::newRow("update or replace")
            << u"UPDATE OR REPLACE Master SET DATANO = 10, KINGAKU = 5 WHERE DATANO = 11"_s
            << u"1 件のデータを変更します。"_s << u"10:5.0 12:126.0 13:136.5 300:3150.0"_s;
        QTest::newRow("update or ignore") << u"UPDATE OR IGNORE Master SET DATANO = DATANO + 1 WHERE DATANO IN (11, 300)"_s
                                          << u"1 件のデータを変更します。"_s
                                          << u"10:105.0 11:115.5 12:126.0 13:136.5 301:3150.0"_s;
        QTest::newRow("update or replace, file name and alias")
            << u"update or replace \"Master.db\" M set M.DATANO = 12 where M.DATANO = 13"_s
            << u"1 件のデータを変更します。"_s << u"10:105.0 11:115.5 12:136.5 300:3150.0"_s;
    }
    void conflictWordsOnTheSqlPage()
    {
        QFETCH(QString, statement);
        QFETCH(QString, asked);
        QFETCH(QString, numbers);
        runTyped(statement, asked);
        QStringList lines;
        Statement st(db(), u"SELECT DATANO, KINGAKU FROM Master WHERE DATANO BETWEEN 10 AND 13 OR DATANO >= 300 "
                           "ORDER BY DATANO"_s);
        while (st.next())
            lines << st.textValue(0) + u':' + st.textValue(1);
        QCOMPARE(lines.join(u' '), numbers);
        keptAndFolded(db());
    }

    void keptTotalsRefusedOnTheSqlPage_data()
    {
        QTest::addColumn<QString>("statement");
        QTest::addColumn<QString>("reason");
        QTest::newRow("written") << u"UPDATE MasterTotals SET KARIGAKU = 0"_s << u"集計用の表「MasterTotals」には書き込めません。"_s;
        QTest::newRow("its log emptied") << u"DELETE FROM MasterTotalsLog"_s
                                         << u"集計用の表「MasterTotalsLog」には書き込めません。"_s;
        QTest::newRow("a row added") << u"INSERT INTO MasterTotals VALUES (0, 2020, 107, 0, 1, 0)"_s
                                     << u"集計用の表「MasterTotals」には書き込めません。"_s;
        QTest::newRow("dropped") << u"DROP TABLE MasterTotals"_s << u"集計用の表「MasterTotals」は作成も削除もできません。"_s;
        QTest::newRow("renamed") << u"ALTER TABLE MasterTotalsLog RENAME TO Mine"_s
                                 << u"集計用の表「MasterTotalsLog」の名前や構成は変更できません。"_s;
        QTest::newRow("a trigger dropped") << u"DROP TRIGGER MasterTotals_Update"_s
                                           << u"トリガー「MasterTotals_Update」は削除できません。"_s;
        QTest::newRow("the replace trigger dropped") << u"DROP TRIGGER MasterTotals_Replace"_s
                                                     << u"トリガー「MasterTotals_Replace」は削除できません。"_s;
        QTest::newRow("the log's index dropped") << u"DROP INDEX MasterTotalsLog_Waiting"_s
                                                 << u"インデックス「MasterTotalsLog_Waiting」は削除できません。"_s;
    }
    void keptTotalsRefusedOnTheSqlPage()
    {
        QFETCH(QString, statement);
        QFETCH(QString, reason);
        const QVariant before = db().scalar(u"SELECT group_concat(KARIGAKU) FROM MasterTotals"_s);
        const QStringList shown = runTyped(statement, reason);
        QVERIFY(!shown.isEmpty() && shown.constLast().endsWith(u"データは変更されていません。"_s));
        QCOMPARE(db().scalar(u"SELECT group_concat(KARIGAKU) FROM MasterTotals"_s), before);
        keptAndFolded(db());
        // Read as the user likes.
        TDataOpSqlPage &p = sqlPage();
        p.MemoSQL->setPlainText(u"SELECT * FROM MasterTotals"_s);
        QVERIFY(p.RunWithResult());
    }

    void bulkCorrection()
    {
        openDataOpForm();
        TDataOpJournalPage &p = *form->TabMain;
        p.FillCombos();
        p.ChkStart->setChecked(true);
        p.DTPStart->setDate(QDate(2023, 1, 1));
        p.ChkEnd->setChecked(true);
        p.DTPEnd->setDate(QDate(2023, 12, 31));
        p.RefreshJournal();
        for (auto [combo, code] : {std::pair{p.CmbHimokuMoto, Food}, std::pair{p.CmbHimokuAto, Goods}})
            combo->setCurrentIndex(combo->findText(QString::number(code) + u":"_s, Qt::MatchStartsWith));
        p.RGTaisyo->button(0)->setChecked(true);
        DialogQueue dialogs;
        dialogs.answer(mrYes, u"件あります。"_s);
        p.FrBtnHimokuExecuteClick();
        QString why;
        QVERIFY2(dialogs.done(&why), qPrintable(why));
        QCOMPARE(db().scalar(u"SELECT COUNT(*) FROM Master WHERE KARICODE = ? AND RECDATE < '2024-01-01'"_s, {Food})
                     .toInt(),
                 0);
        keptAndFolded(db());
    }

    // An archive of the book as an earlier version kept it (no totals),
    // restored over the book: the restored book gets them at its opening.
    void restoredArchiveOfAnEarlierVersion()
    {
        // The restore asks its questions in the program's message boxes.
        windows.base = &DialogWindows::shared();
        db().exec(dropTotals());
        addLine(9001, u"2026-02-02"_s, Food, Cash, 777);
        const QString archive = env->path(u"old.pbk"_s);
        {
            DialogQueue dialogs;
            dialogs.answer(mrOk, u"終了しました。"_s);
            QVERIFY(BackUpBook(book(), *dm, archive, false));
        }
        openAgain();
        addLine(9002, u"2026-02-03"_s, Food, Cash, 5);

        DialogQueue dialogs;
        dialogs.answer(mrYes, u"現在の 家計簿と置き換えていいですか？"_s)
            .answer(mrYes, u"上書きしますか？"_s)
            .answer(mrOk, u"終了しました。"_s);
        TFormBackUp restore(book(), *dm);
        RunBackUpWindow(restore, false, archive);
        QString why;
        QVERIFY2(dialogs.done(&why), qPrintable(why));
        QVERIFY(dm->bookData().DataOpen);
        QCOMPARE(db().scalar(u"SELECT COUNT(*) FROM Master WHERE DATANO IN (9001, 9002)"_s).toInt(), 1);
        keptAndFolded(db());
    }

    // A book of an earlier version opens without a word about the triggers
    // the program puts into it, with its totals made from its lines; from
    // then on it holds every new line to the journal's rules (its number,
    // its row 0, its sides), every name to its length and every category's
    // code to what uses it, and the lines and names it had stay as they were.
    void bookOfAnEarlierVersion()
    {
        db().exec(dropTotals());
        for (const QString &rule : JournalRuleNames::triggers())
            db().exec(u"DROP TRIGGER "_s + rule);
        addLine(9001, u"2026-02-02"_s, Food, Cash, 777);
        addLine(9002, u"2026-02-30"_s, Food, Cash, 5);
        DialogQueue dialogs;
        openAgain();
        QString why;
        QVERIFY2(dialogs.done(&why), qPrintable(why));
        keptAndFolded(db());
        QCOMPARE(db().scalar(u"SELECT RECDATE FROM Master WHERE DATANO = 9002"_s).toString(), u"2026-02-30"_s);
        Database other;
        other.open(db().path());
        QVERIFY_THROWS_EXCEPTION(EDatabaseError, addLine(9003, u"2026-02-31"_s, Food, Cash, 5, &other));
        QVERIFY_THROWS_EXCEPTION(EDatabaseError, addLine(-3, u"2026-02-03"_s, Food, Cash, 5, &other));
        QVERIFY_THROWS_EXCEPTION(EDatabaseError, addLine(9004, u"2026-02-03"_s, Food, Food, 5, &other));
        QVERIFY_THROWS_EXCEPTION(EDatabaseError, other.exec(u"UPDATE Master SET KINGAKU = 9 WHERE DATANO = 0"_s));
        QVERIFY_THROWS_EXCEPTION(
            EDatabaseError,
            other.exec(u"UPDATE Himoku SET NAME = '%1' WHERE CODE = %2"_s.arg(QString(21, u'費')).arg(Food)));
        QCOMPARE(db().scalar(u"SELECT COUNT(*) FROM Master WHERE DATANO IN (9003, 9004, -3)"_s).toInt(), 0);
        // Nor does a category used by its lines go away from them.
        QVERIFY_THROWS_EXCEPTION(EDatabaseError, other.exec(u"DELETE FROM Himoku WHERE CODE = %1"_s.arg(Food)));
        other.exec(u"UPDATE Himoku SET CODE = 4000 WHERE CODE = %1"_s.arg(Food));
        QCOMPARE(db().scalar(u"SELECT group_concat(KARICODE) FROM Master WHERE DATANO IN (9001, 9002)"_s).toString(),
                 u"4000,4000"_s);
        QCOMPARE(MasterTotals::CountDifferences(db()), 0);
    }

    // Another program writes the open book: as the sqlite3 shell, with
    // recursive triggers off, and once with the triggers set aside. The
    // 集計 page's figures are what the lines add up to at once, after a
    // clean close and at the next start.
    void anotherProgramWhileOpen_data()
    {
        QTest::addColumn<QString>("statement");
        QTest::addColumn<bool>("triggers");
        QTest::newRow("a line replaced by itself")
            << u"REPLACE INTO Master SELECT * FROM Master WHERE DATANO = 150"_s << true;
        QTest::newRow("a line replaced by another")
            << u"INSERT OR REPLACE INTO Master (DATANO, RECDATE, KINGAKU, KARICODE, KASICODE) "
               "VALUES (150, '2025-06-03', 999, %1, %2)"_s.arg(Goods).arg(Cash)
            << true;
        QTest::newRow("a line's number moved onto another")
            << u"UPDATE OR REPLACE Master SET DATANO = 150 WHERE DATANO = 151"_s << true;
        QTest::newRow("a line inserted over another, ignored")
            << u"INSERT OR IGNORE INTO Master SELECT * FROM Master WHERE DATANO = 150"_s << true;
        QTest::newRow("amounts changed with the triggers set aside")
            << u"UPDATE Master SET KINGAKU = KINGAKU * 2 WHERE DATANO % 7 = 0"_s << false;
    }
    void anotherProgramWhileOpen()
    {
        QFETCH(QString, statement);
        QFETCH(bool, triggers);
        const QStringList before = annualFigures(db(), 2025);
        {
            Database other;
            other.open(db().path());
            other.exec(u"PRAGMA recursive_triggers = OFF"_s);
            QCOMPARE(sqlite3_db_config(other.handle(), SQLITE_DBCONFIG_ENABLE_TRIGGER, triggers ? 1 : 0, nullptr),
                     SQLITE_OK);
            other.exec(statement);
        }
        // A write the triggers saw leaves the totals trusted; one they did
        // not see has the page add up the lines until they are made again.
        QCOMPARE(MasterTotals::InPlace(db(), book().keptTrust), triggers);
        annualAgreesWithLines(2025);
        const QString file = db().path();
        dm->CloseAndBackUp(false);
        {
            // The close left the book's totals true.
            Database closed;
            closed.open(file);
            QCOMPARE(MasterTotals::CountDifferences(closed), 0);
        }
        openAgain();
        annualAgreesWithLines(2025);
        keptAndFolded(db());
        if (statement.contains(u"IGNORE"_s))
            QCOMPARE(annualFigures(db(), 2025), before);
    }

    // Another program's writes are counted at once, from the log, and go
    // into the totals at the next opening; totals another program spoiled
    // are made again at the opening after a session that did not end.
    void anotherProgramAndAnUnendedSession()
    {
        Database other;
        other.open(db().path());
        other.exec(u"UPDATE Master SET KINGAKU = KINGAKU + 1000 WHERE DATANO % 4 = 0 AND DATANO > 0"_s);
        QVERIFY(MasterTotals::LoggedRows(db()) > 0);
        QCOMPARE(MasterTotals::CountDifferences(db()), 0);
        TJournalStretches kept(*book().stretchRows, book().keptTrust);
        QVERIFY(kept.Compute(db(), {QDate(2024, 1, 1)}, false));
        QCOMPARE(kept.Codes().value(Food).Debit.value(0),
                 db().scalar(u"SELECT SUM(CAST(ROUND(KINGAKU * 10000) AS INTEGER)) FROM Master WHERE KARICODE = ? "
                             "AND RECDATE < '2024-01-01'"_s,
                             {Food})
                     .toLongLong());
        openAgain();
        keptAndFolded(db());

        other.exec(u"DROP TRIGGER MasterTotals_Insert"_s);
        addLine(9003, u"2026-03-03"_s, Food, Cash, 12, &other);
        other.exec(MasterTotals::CreateStatements().at(2));
        dm->CloseAndBackUp(false);
        QVERIFY(TDatModLock::clearMark(m_folder));
        openAgain();
        keptAndFolded(db());
    }
};

QTEST_MAIN(TestKeptRoads)
#include "tst_keptroads.moc"
