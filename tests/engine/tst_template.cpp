/*
 * Restores the template archive named by the POMU_TEMPLATE environment variable into a fresh
 * folder for each test, then checks the book it yields. init creates a TestEnv and cleanup drops
 * it, so every test restores into its own paths. restore drives TBackUp with messages turned off
 * and an archive callback that refuses any question, and returns the folder, or an empty string
 * when the restore fails. Two tests query the restored data file directly: its tables, seed rows,
 * calendar and AutoInc counters. The third opens the book through a TDatMod session, checks the
 * category caches and lists, and closes it with no dialog left over.
 */
#include <QDir>
#include <QFile>
#include <QtTest>

#include "BookFixture.h"
#include "DialogQueue.h"
#include "TestEnv.h"
#include "TestWindows.h"
#include "engine/BackUp.h"
#include "engine/BookSchema.h"
#include "session/DatMod.h"
#include "engine/DatModSql.h"
#include "engine/HimokuCache.h"
#include "engine/MyMemIniFile.h"
#include "engine/MyRegistryIniFile.h"
#include "platform/db/Database.h"
#include "platform/db/Table.h"

using namespace Qt::StringLiterals;

// The template archive written at build time: it must restore into a book the
// session opens, with the seed rows, the calendar and counters that never
// hand out a number a seed row already has.
class TestTemplate : public QObject
{
    Q_OBJECT

private:
    // Created in init and reset in cleanup, so no test sees another test's restored files.
    std::unique_ptr<TestEnv> env;

    // Empty when the variable is unset, and then the existence check in restoresIntoAWholeBook
    // fails with the message "no template at ".
    QString templateFile() const { return qEnvironmentVariable("POMU_TEMPLATE"); }

    // Callers test the result with isEmpty. dataName is written only after a successful restore,
    // so it keeps its old value when the restore fails.
    QString restore(const QString &folder, QString *dataName = nullptr)
    {
        // mkpath also makes missing parents, which the nested "place/家計簿1" path needs.
        QDir().mkpath(folder);
        TestWindows windows;
        // Any message the restore still raises is logged as a warning and answered false, so a
        // restore that asks something shows in the log and takes the refusing branch instead of
        // waiting for a user.
        windows.archive = [](TBackUp::MessageKind, TBackUp::Buttons, const QString &text) {
            qWarning() << "unexpected archive message" << text;
            return false;
        };
        TBackUp r(windows);
        r.BackUpFileName = templateFile();
        // The kind string is passed exactly as written, trailing space included.
        r.DataKind = u"ZenitBackUp_100 "_s;
        r.RestoreDir = folder;
        r.NoMessage = true;
        // A failed restore returns an empty string, which every caller rejects with QVERIFY.
        if (!r.Restore())
            return QString();
        if (dataName)
            *dataName = r.DataName;
        return folder;
    }

private slots:
    void init() { env = std::make_unique<TestEnv>(); }
    void cleanup() { env.reset(); }

    void restoresIntoAWholeBook()
    {
        // Checked first, so a missing template reports its path instead of failing later inside
        // restore.
        QVERIFY2(QFile::exists(templateFile()), qPrintable("no template at " + templateFile()));
        QString dataName;
        const QString folder = restore(env->path("book"), &dataName);
        QVERIFY(!folder.isEmpty());
        QVERIFY(!dataName.isEmpty());

        TMyMemIniFile ini(TMyMemIniFile::fileIn(folder));
        // The default of 0 makes a missing DataLevel key fail the comparison as well.
        QCOMPARE(ini.readInteger("DataLevel", "DataLevel", 0), 6);

        Database db;
        db.open(folder + "/PomuZenitData.db");
        // Each table name doubles as the failure message, so a missing table is named in the
        // output.
        for (const char *table : {"ZeiList", "HinmeiMast", "HinmeiList", "Person", "ShopList", "ShopMast", "Himoku",
                                  "AutoInc", "Master", "Yosan", "Memo", "Number", "DateMast", "DateList",
                                  "ReserveList", "SimebiList"})
            QVERIFY2(db.tableExists(table), table);

        // Seed rows: the tax rates, the journal's row 0, the holiday rules.
        QCOMPARE(db.scalar("SELECT COUNT(*) FROM ZeiList").toInt(), 4);
        // The row starting on 2019-10-01 must carry a rate of 10 percent.
        QCOMPARE(db.scalar("SELECT PERCENT FROM ZeiList WHERE STARTDATE = '2019-10-01'").toDouble(), 10.0);
        // Exactly one journal row has DATANO 0.
        QCOMPARE(db.scalar("SELECT COUNT(*) FROM Master WHERE DATANO = 0").toInt(), 1);
        QVERIFY(db.scalar("SELECT COUNT(*) FROM DateMast WHERE TYPE = 1").toInt() > 10);
        // At least one user category exists, since user codes start at 100.
        QVERIFY(db.scalar("SELECT COUNT(*) FROM Himoku WHERE CODE >= 100").toInt() > 0);

        // The calendar is there for every year a user may start in.
        for (int year : {1990, 2026, 2040})
            QVERIFY2(db.scalar("SELECT COUNT(*) FROM DateList WHERE TYPE = 1 AND RECDATE BETWEEN ? AND ?",
                               {QString::number(year) + "-01-01", QString::number(year) + "-12-31"})
                             .toInt()
                         >= 14,
                     qPrintable(QString::number(year)));
        // The type 1 calendar row for 2024-01-01 carries the name 元日.
        QCOMPARE(db.scalar("SELECT NAME FROM DateList WHERE RECDATE = '2024-01-01' AND TYPE = 1").toString(),
                 u"元日"_s);
        // No calendar row lies outside 1990 to 2040.
        QCOMPARE(db.scalar("SELECT COUNT(*) FROM DateList WHERE RECDATE < '1990-01-01' OR RECDATE > '2040-12-31'")
                     .toInt(),
                 0);

        // Every counter at or above the highest number its table uses.
        struct Counter
        {
            // name is the AutoInc row, table and column locate the highest number that counter
            // must cover.
            const char *name, *table, *column;
        };
        for (const Counter &c : {Counter{"datelist.db", "DateList", "DATANO"},
                                 Counter{"datemast.db", "DateMast", "DATANO"}, Counter{"himoku.db", "Himoku", "CODE"},
                                 Counter{"zeilist.db", "ZeiList", "DATANO"}}) {
            // Column and table are spliced into the SQL text, since placeholders can bind values
            // but not identifiers.
            const int used = db.scalar(QString("SELECT MAX(%1) FROM %2").arg(c.column, c.table)).toInt();
            const QVariant counter = db.scalar("SELECT MAXNO FROM AutoInc WHERE NAME = ?", {QString(c.name)});
            // An invalid value means there is no AutoInc row of that name, which fails here before
            // the comparison.
            QVERIFY2(counter.isValid(), c.name);
            // Counter at or above the column's maximum, e.g. a counter of 4 with ZeiList DATANO up
            // to 4 passes, 3 would fail.
            QVERIFY2(counter.toInt() >= used, c.name);
        }
        // For DateList the counter must match the highest DATANO exactly, not just reach it.
        QCOMPARE(db.scalar("SELECT MAXNO FROM AutoInc WHERE NAME = 'datelist.db'").toInt(),
                 db.scalar("SELECT MAX(DATANO) FROM DateList").toInt());
        // The inner query lists DATANO values held by more than one row, and there must be none.
        QCOMPARE(db.scalar("SELECT COUNT(*) FROM (SELECT DATANO FROM DateList GROUP BY DATANO HAVING COUNT(*) > 1)")
                     .toInt(),
                 0);
    }

    // The system rows of a new book are the book schema's: the template writes
    // no second version of them.
    void seedRowsAreTheSchemas()
    {
        const QString folder = restore(env->path("book"));
        QVERIFY(!folder.isEmpty());
        Database db;
        db.open(folder + "/PomuZenitData.db");

        // Category groups and system categories: hidden system rows, so no list
        // or cache shows them as categories; 現金 is the one visible system row.
        struct Category
        {
            int code;
            const char *name;
            int bunrui;
            bool visible;
        };
        for (const Category &c : {Category{1, "収入", 1, false}, Category{2, "支出", 2, false},
                                  Category{3, "口座", 3, false}, Category{11, "口座フリー入力用", 0, false},
                                  Category{12, "金券入力用", 0, false}, Category{13, "レシート入力用", 0, false},
                                  Category{99, "諸口", 0, false}, Category{100, "現金", 3, true}}) {
            // AITECODE is selected as well, but this loop checks only name, BUNRUI, VISIBLE and
            // SYSTEM.
            Statement st(db, "SELECT NAME, BUNRUI, VISIBLE, SYSTEM, AITECODE FROM Himoku WHERE CODE = ?");
            st.bind(1, c.code);
            // A missing code fails with the category's name as the message.
            QVERIFY2(st.next(), c.name);
            QCOMPARE(st.textValue(0), QString::fromUtf8(c.name));
            QCOMPARE(st.intValue(1), c.bunrui);
            // VISIBLE is compared as a boolean, so any non-zero stored value counts as visible.
            QCOMPARE(st.intValue(2) != 0, c.visible);
            // Every row listed here, 現金 included, is flagged SYSTEM 1.
            QCOMPARE(st.intValue(3), 1);
        }
        // Seven codes below 100 appear in the list above (1, 2, 3, 11, 12, 13, 99), so a count of
        // 7 means no other low row exists.
        QCOMPARE(db.scalar("SELECT COUNT(*) FROM Himoku WHERE CODE < 100").toInt(), 7);
        // Every user category above 100 is visible and not a system row.
        QCOMPARE(db.scalar("SELECT COUNT(*) FROM Himoku WHERE CODE > 100 AND (SYSTEM <> 0 OR VISIBLE = 0)").toInt(), 0);
        // The lowest AITECODE among user categories is 100.
        QCOMPARE(db.scalar("SELECT MIN(AITECODE) FROM Himoku WHERE CODE > 100").toInt(), 100);

        // System items 1 to 5 (quantity 1, amount 0, tax 0) and the "none" rows.
        QStringList items;
        // Codes up to 100 cover the system items and the code 0 row.
        Statement st(db, "SELECT CODE, NAME, QUANTITY, GAKU, ZEIATUKAI FROM HinmeiMast WHERE CODE <= 100 ORDER BY CODE");
        while (st.next())
            items << u"%1 %2 %3 %4 %5"_s.arg(st.intValue(0)).arg(st.textValue(1)).arg(st.value(2).toDouble())
                         .arg(st.value(3).toDouble()).arg(st.intValue(4));
        // Row 0 has an empty name, so its text carries two spaces: "0", an empty name, then "1 0
        // 0".
        QCOMPARE(items, (QStringList{u"0  1 0 0"_s, u"1 消費税計算 1 0 0"_s, u"2 消費税 1 0 0"_s, u"3 自動引落 1 0 0"_s,
                                     u"4 繰越残高 1 0 0"_s, u"5 残高調整 1 0 0"_s}));
        // ShopMast and Person each have one CODE 0 row.
        for (const char *table : {"ShopMast", "Person"})
            QCOMPARE(db.scalar(QString("SELECT COUNT(*) FROM %1 WHERE CODE = 0").arg(table)).toInt(), 1);
        // The Number codes are read in rowid order, so 0, 1, 2 also checks the order in which they
        // were inserted.
        QCOMPARE(db.scalar("SELECT group_concat(CODE) FROM (SELECT CODE FROM Number ORDER BY rowid)").toString(),
                 u"0,1,2"_s);

        // Row 0 of the journal, column by column as the schema defines it.
        QCOMPARE(db.scalar("SELECT COUNT(*) FROM Master").toInt(), 1);
        // journalRowZero supplies column and value pairs. Null values must be stored as null, and
        // every other value is compared as a double.
        for (const auto &[column, value] : BookSchema::journalRowZero()) {
            const QVariant stored = db.scalar(QString("SELECT %1 FROM Master WHERE DATANO = 0").arg(column));
            if (value.isNull())
                QVERIFY2(stored.isNull(), qPrintable(column));
            else
                QVERIFY2(stored.toDouble() == value.toDouble(), qPrintable(column + ": " + stored.toString()));
        }

        // Every counter: user categories from 101, items, shops and persons
        // above 100, the tax rates after the four seeded, the rest at their rows.
        const QMap<QString, int> counters = {{u"himoku.db"_s, 126}, {u"hinmeimast.db"_s, 100},
                                             {u"shopmast.db"_s, 100}, {u"person.db"_s, 102},
                                             {u"zeilist.db"_s, 4}};
        // Exact MAXNO values: 126 for himoku.db, 100 for hinmeimast.db and shopmast.db, 102 for
        // person.db, 4 for zeilist.db.
        for (auto it = counters.cbegin(); it != counters.cend(); ++it)
            QCOMPARE(db.scalar("SELECT MAXNO FROM AutoInc WHERE NAME = ?", {it.key()}).toInt(), it.value());
        // himoku.db must equal the highest category code, so the next category code follows the
        // last seeded one.
        QCOMPARE(db.scalar("SELECT MAXNO FROM AutoInc WHERE NAME = 'himoku.db'").toInt(),
                 db.scalar("SELECT MAX(CODE) FROM Himoku").toInt());
        QCOMPARE(db.scalar("SELECT MAXNO FROM AutoInc WHERE NAME = 'datemast.db'").toInt(),
                 db.scalar("SELECT MAX(DATANO) FROM DateMast").toInt());
        // Each duplicated name would give one row from the grouped query. An invalid result means
        // no row came back, so no NAME appears twice in AutoInc.
        QCOMPARE(db.scalar("SELECT COUNT(*) FROM AutoInc GROUP BY NAME HAVING COUNT(*) > 1").isValid(), false);
    }

    void restoredBookOpensInTheSession()
    {
        // A non-ASCII folder name, which OpenBook below receives as the book's name.
        const QString folder = restore(env->path("place/家計簿1"));
        QVERIFY(!folder.isEmpty());
        // Collects scripted dialog answers; done at the end must hold, so no answer was left
        // unused.
        DialogQueue dialogs;
        TDatMod dm(TestWindows::scripted());
        // Registers the folder under DataFolders with the book's name, so OpenBook can find it by
        // name.
        BookFixture::testBook(&dm).reg->WriteStringAndUpdate("DataFolders", u"家計簿1"_s, folder);
        QString f = folder;
        QVERIFY(dm.OpenBook(u"家計簿1"_s, f));
        QVERIFY(dm.bookData().DataOpen);
        // The Himoku table is open and holds more than the five rows this check requires.
        QVERIFY(dm.bookData().HimokuTbl->isActive());
        QVERIFY(dm.bookData().HimokuTbl->recordCount() > 5);

        // The caches and the typed names of a new book: the groups only as the
        // three leading entries of the visible cache, never as categories.
        const THimokuCaches &caches = *BookFixture::testBook(&dm).caches;
        // More than three entries, so indexes 0 to 2 below exist and at least one real category
        // follows them.
        QCOMPARE(caches.VisibleHimokuArray.size() > 3, true);
        QCOMPARE((QList<int>{caches.VisibleHimokuArray[0].Code, caches.VisibleHimokuArray[1].Code,
                             caches.VisibleHimokuArray[2].Code}),
                 (QList<int>{1, 2, 3}));
        // After the three group entries, every entry is a user category from code 100 up.
        for (int i = 3; i < caches.VisibleHimokuArray.size(); ++i)
            QVERIFY2(caches.VisibleHimokuArray[i].Code >= 100, qPrintable(caches.VisibleHimokuArray[i].Name));
        // The income, expense and account caches hold no row below 100.
        for (const THimokuArray *cache : {&caches.IriHimokuArray, &caches.DeruHimokuArray, &caches.KouzaHimokuArray})
            for (const THimokuData &h : *cache)
                QVERIFY2(h.Code >= 100, qPrintable(h.Name));
        // The group rows cannot be found by name, so a typed group name gives -1.
        QCOMPARE(GetHimokuCodeByName(caches, u"支出"_s, 2), -1);
        QCOMPARE(GetHimokuCodeByName(caches, u"収入"_s, 1), -1);
        QCOMPARE(GetHimokuCodeByName(caches, u"口座"_s, 3), -1);
        // Lookups by name take the kind as the third argument: 2 for expense, 1 for income, 3 for
        // account.
        QCOMPARE(GetHimokuCodeByName(caches, u"食費"_s, 2), 107);
        QCOMPARE(GetHimokuCodeByName(caches, u"現金"_s, 3), 100);
        // Code 2 is a group row, so it has no category kind.
        QCOMPARE(GetHimokuKind(caches, 2), THimokuKind::None);
        // The category lists of the pages and pickers list no group row either.
        {
            // A separate SQL helper on the session's main database, with no windows attached.
            TDatModSql sql(dm.bookData().MainDatabase, TEngineWindows::none());
            for (const THimokuList list : {THimokuList::Income, THimokuList::Expense, THimokuList::Accounts,
                                           THimokuList::IncomeAndExpense, THimokuList::All}) {
                TListItems items;
                // An empty filter text, so each list is returned whole.
                sql.GetHimokuList(items, list, QString());
                QVERIFY2(!items.isEmpty(), qPrintable(QString::number(int(list))));
                // 99 is allowed because 諸口 is code 99, while the group rows 1 to 3 are not.
                for (const TListItem &item : std::as_const(items))
                    QVERIFY2(item.Code >= 99, qPrintable(QString::number(int(list)) + u' ' + item.Text));
            }
        }
        // Closes the book through the same path the session uses. The false argument is passed as
        // is.
        dm.CloseAndBackUp(false);
        QVERIFY(dialogs.done());
    }
};

// QTEST_MAIN creates a full application object, not the GUI-less one that tst_taxlines uses.
QTEST_MAIN(TestTemplate)
#include "tst_template.moc"
