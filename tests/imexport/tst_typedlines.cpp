#include <QtTest>

#include "ImportFixture.h"
#include "JournalLine.h"
#include "session/DataPassword.h"
#include "session/DatMod.h"
#include "engine/EngineWindows.h"
#include "engine/MeisaiClientDataSet.h"
#include "engine/MeisaiSave.h"
#include "imexport/ExportEntries.h"
#include "imexport/ImportRun.h"
#include "imexport/TypedLinesExport.h"
#include "platform/db/Field.h"
#include "platform/system/ShiftJis.h"

using namespace Qt::StringLiterals;

// The journal lines typed and not saved, kept as the program's own exchange
// file when a damaged book must be let go: the new and the changed lines
// with their names (an item typed new as typed), none of those saved
// unchanged, and the file imports into another book as those lines.
class TestTypedLines : public QObject, private ImportFixture::ImportPlace
{
    Q_OBJECT

    static constexpr int Food = 107;
    static constexpr int Cash = 100;

    TMeisaiClientDataSet &lines() { return *dm->bookData().MeisaiClt; }
    void showLines(const QString &where)
    {
        lines().close();
        lines().setCommandText(u"SELECT * FROM MASTER.DB WHERE "_s + where);
        lines().open();
    }

    // The lines of the program's own file loaded into run, read and saved
    // as the import does; the lines saved, -1 when the file read badly.
    static int saveOwnFile(TImportRun &run)
    {
        if (!run.OwnFormat || !run.PrepareOwnFormat())
            return -1;
        run.ReadRows();
        run.CheckDirections();
        if (!run.ReadingList.isEmpty()) {
            qWarning("%s", qPrintable(run.ReadingList.value(0).text));
            return -1;
        }
        return run.SaveRows();
    }

private slots:
    void init() { QVERIFY(openBook()); }
    void cleanup() { closePlace(); }

    void typedLinesImportIntoAnotherBook()
    {
        showLines(u"DATANO < 0"_s);
        AppendPageLine(lines(), QDate(2024, 5, 1), 100, Food, Cash);
        AppendPageLine(lines(), QDate(2024, 5, 2), 200, Food, Cash);
        QVERIFY(ApplyMeisaiUpdates(book()));
        // One saved line changed, one left as it was, two typed anew (one
        // with an item the book does not have yet).
        showLines(u"DATANO > 0 ORDER BY DATANO"_s);
        QCOMPARE(lines().recordCount(), 2);
        lines().first();
        lines().edit();
        lines().fieldByName(u"KINGAKU"_s)->setAsCurrency(Currency::fromInt(150));
        lines().post();
        AppendPageLine(lines(), QDate(2024, 5, 3), 300, Food, Cash, u"新しい品"_s);
        AppendPageLine(lines(), QDate(2024, 5, 4), 400, Food, Cash);
        // The line a page keeps ready below the others, nothing typed in it.
        AppendPageLine(lines(), QDate(2024, 5, 5), 0, Food, Cash);

        const QString kept = env->path(u"kept/lines.pep"_s);
        QVERIFY(QDir().mkpath(env->path(u"kept"_s)));
        QCOMPARE(ExportTypedLines(book(), kept), 3);

        const QString other = makeBook(u"B"_s, true, false);
        Database b;
        b.open(other + u"/PomuZenitData.db"_s);
        TImportRun run(book(), b);
        QVERIFY(run.LoadFile(kept));
        QCOMPARE(saveOwnFile(run), 3);
        QCOMPARE(ImportFixture::masterRows(b, u"RECDATE, KARICODE, KASICODE, KINGAKU"_s),
                 (QList<QVariantList>{{u"2024-05-01"_s, Food, Cash, 150.0},
                                      {u"2024-05-03"_s, Food, Cash, 300.0},
                                      {u"2024-05-04"_s, Food, Cash, 400.0}}));
        QCOMPARE(b.scalar(u"SELECT COUNT(*) FROM Master M JOIN HinmeiMast H ON H.CODE = M.HINMEICODE "
                          u"WHERE H.NAME = '新しい品' AND M.KINGAKU = 300"_s)
                     .toInt(),
                 1);
    }

    // The lines typed on a book with a data password stay under it: no
    // typed text in the file's bytes, the file the user's alone, and the
    // import into another book asks the password (again after a wrong one)
    // and brings the line in; a cancelled question imports nothing.
    void protectedBookKeepsItsLinesUnderItsPassword()
    {
        dm->CloseAndBackUp(false);
        QString folder = makeBook(u"秘密の家計簿"_s);
        RewriteBookKey(TEngineWindows::none(), folder + u"/PomuZenitData.db"_s, QString(), u"pw1"_s);
        QStringList typed{u"pw1"_s};
        QStringList prompts;
        windows.password = [&](const QString &prompt, QString &password) {
            prompts << prompt;
            if (typed.isEmpty())
                return false;
            password = typed.takeFirst();
            return true;
        };
        QVERIFY(dm->OpenBook(u"秘密の家計簿"_s, folder));
        QVERIFY(dm->BookProtected());
        showLines(u"DATANO < 0"_s);
        AppendPageLine(lines(), QDate(2024, 5, 3), 300, Food, Cash, u"ないしょの品"_s);

        const QString kept = env->path(u"kept/lines.pep"_s);
        QVERIFY(QDir().mkpath(env->path(u"kept"_s)));
        QCOMPARE(ExportTypedLines(book(), kept), 1);
        QFile file(kept);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        QVERIFY(!bytes.isEmpty());
        for (const QByteArray &clear : {toShiftJis(u"ないしょの品"_s), u"ないしょの品"_s.toUtf8(), QByteArray("RuzuVizura"),
                                        QByteArray("SQLite format 3")})
            QVERIFY2(!bytes.contains(clear), clear.constData());
        QCOMPARE(int(file.permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther)), 0);

        const QString other = makeBook(u"B"_s, true, false);
        Database b;
        b.open(other + u"/PomuZenitData.db"_s);
        {
            typed.clear();
            prompts.clear();
            TImportRun run(book(), b);
            QVERIFY(!run.LoadFile(kept));
            QCOMPARE(prompts.size(), 1);
        }
        typed = QStringList{u"wrong"_s, u"pw1"_s};
        prompts.clear();
        TImportRun run(book(), b);
        QVERIFY(run.LoadFile(kept));
        QCOMPARE(prompts.size(), 2);
        QVERIFY(prompts.at(1).startsWith(u"パスワードが違います。"_s));
        QCOMPARE(saveOwnFile(run), 1);
        QCOMPARE(b.scalar(u"SELECT COUNT(*) FROM Master M JOIN HinmeiMast H ON H.CODE = M.HINMEICODE "
                          u"WHERE H.NAME = 'ないしょの品' AND M.KINGAKU = 300"_s)
                     .toInt(),
                 1);
    }

    // Nothing typed since the last save: nothing to keep, and no file.
    void nothingTypedWritesNoFile()
    {
        showLines(u"DATANO > 0"_s);
        const QString kept = env->path(u"lines.pep"_s);
        QCOMPARE(ExportTypedLines(book(), kept), 0);
        QVERIFY(!QFile::exists(kept));
    }
};

QTEST_MAIN(TestTypedLines)
#include "tst_typedlines.moc"
