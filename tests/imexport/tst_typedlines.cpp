#include <QtTest>

#include "DialogQueue.h"
#include "ImportFixture.h"
#include "JournalLine.h"
#include "session/DataPassword.h"
#include "session/DatMod.h"
#include "engine/EngineWindows.h"
#include "engine/MeisaiClientDataSet.h"
#include "engine/MeisaiSave.h"
#include "imexport/ExportEntries.h"
#include "imexport/ImportRun.h"
#include "imexport/KeptLinesFile.h"
#include "imexport/TypedLinesExport.h"
#include "platform/db/Field.h"
#include "platform/system/ShiftJis.h"

using namespace Qt::StringLiterals;

// What was done to the journal lines and not saved, kept as the program's
// own exchange file when a damaged book must be let go: the new lines with
// their names (an item typed new as typed), a line of the book changed as a
// change of that line, a line deleted as its deletion, none of those saved
// unchanged. The import does to the book what the user did while its lines
// still hold what they held, asks about those that do not, and takes a file
// in once.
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

    // Three saved lines of food paid in cash, 100, 200 and 300 on the first
    // days of May 2024, shown on the page; their numbers.
    QList<qint64> saveThreeLines()
    {
        showLines(u"DATANO < 0"_s);
        AppendPageLine(lines(), QDate(2024, 5, 1), 100, Food, Cash);
        AppendPageLine(lines(), QDate(2024, 5, 2), 200, Food, Cash);
        AppendPageLine(lines(), QDate(2024, 5, 3), 300, Food, Cash);
        if (!ApplyMeisaiUpdates(book()))
            return {};
        showLines(u"DATANO > 0 ORDER BY DATANO"_s);
        QList<qint64> numbers;
        for (lines().first(); !lines().eof(); lines().next())
            numbers << lines().fieldByName(u"DATANO"_s)->value().toLongLong();
        return numbers;
    }
    // On the page and not saved: the first line's 100 typed over as 150, the
    // second deleted, a line of 400 added; kept in a file, the page's
    // changes then dropped as the book is let go. The file.
    QString keepAChangeADeletionAndANewLine()
    {
        lines().first();
        lines().edit();
        lines().fieldByName(u"KINGAKU"_s)->setAsCurrency(Currency::fromInt(150));
        lines().post();
        lines().next();
        lines().remove();
        AppendPageLine(lines(), QDate(2024, 5, 4), 400, Food, Cash);
        const QString kept = env->path(u"kept/lines.pep"_s);
        QDir().mkpath(env->path(u"kept"_s));
        const TKeptEdits edits = ExportTypedLines(book(), kept, u"mark-1"_s);
        if (edits.added != 1 || edits.changed != 1 || edits.deleted != 1)
            return QString();
        lines().cancelUpdates();
        return kept;
    }
    QList<QVariantList> journal() { return ImportFixture::masterRows(db(), u"DATANO, RECDATE, KINGAKU"_s); }

private slots:
    void init() { QVERIFY(openBook()); }
    void cleanup() { closePlace(); }

    // The lines kept, imported into the book they were typed on (its lines
    // as saved, as a mend leaves them): the line changed in place under its
    // number, the line deleted gone, the new line added, and nothing beside
    // them. Imported again, the file is refused as taken in, whichever copy
    // of it, and the book stays as it is.
    void keptEditsTakeTheBookWhereTheUserMeantOnce()
    {
        const QList<qint64> numbers = saveThreeLines();
        QCOMPARE(numbers.size(), 3);
        const QString kept = keepAChangeADeletionAndANewLine();
        QVERIFY(!kept.isEmpty());
        {
            TImportRun run(book(), db());
            QVERIFY(run.LoadFile(kept));
            QVERIFY(run.KeptLines);
            QCOMPARE(saveOwnFile(run), 1);
            QCOMPARE(run.KeptDone.changed, 1);
            QCOMPARE(run.KeptDone.deleted, 1);
            QCOMPARE(run.KeptLeft, 0);
        }
        const QList<QVariantList> meant = journal();
        QCOMPARE(meant.size(), 3);
        QCOMPARE(meant.at(0), (QVariantList{numbers.at(0), u"2024-05-01"_s, 150.0}));
        QCOMPARE(meant.at(1), (QVariantList{numbers.at(2), u"2024-05-03"_s, 300.0}));
        QCOMPARE(meant.at(2).mid(1), (QVariantList{u"2024-05-04"_s, 400.0}));

        const QString copy = env->path(u"kept/copy.pep"_s);
        QVERIFY(QFile::copy(kept, copy));
        for (const QString &again : {kept, copy}) {
            DialogQueue dialogs;
            dialogs.answer(mrOk, u"このファイルの明細は、すでにこの家計簿に取り込んであります。"_s);
            TImportRun run(book(), db());
            QVERIFY(!run.LoadFile(again));
            QVERIFY(dialogs.done());
        }
        QCOMPARE(journal(), meant);
    }

    // A line of the book that no longer holds what it held when the user
    // changed or deleted it on the page: the import asks, naming the line,
    // and does what the answer says; nothing is added beside it.
    void keptEditOfALineChangedSinceAsks_data()
    {
        QTest::addColumn<QString>("since");
        QTest::addColumn<int>("answer");
        QTest::addColumn<QString>("asked");
        QTest::addColumn<QStringList>("dates");
        QTest::addColumn<QList<double>>("amounts");
        // The first line's date moved since: the change writes its amount
        // alone, or leaves the line.
        QTest::newRow("changed line moved, written") << u"move first"_s << int(mrYes) << u"変更する前と内容が違います"_s
                                                     << QStringList{u"2024-05-09"_s, u"2024-05-03"_s, u"2024-05-04"_s}
                                                     << QList<double>{150, 300, 400};
        QTest::newRow("changed line moved, left") << u"move first"_s << int(mrNo) << u"変更する前と内容が違います"_s
                                                  << QStringList{u"2024-05-09"_s, u"2024-05-03"_s, u"2024-05-04"_s}
                                                  << QList<double>{100, 300, 400};
        // The first line gone: its changed form added, or nothing.
        QTest::newRow("changed line gone, added") << u"delete first"_s << int(mrYes) << u"家計簿にありません"_s
                                                  << QStringList{u"2024-05-03"_s, u"2024-05-01"_s, u"2024-05-04"_s}
                                                  << QList<double>{300, 150, 400};
        QTest::newRow("changed line gone, not added")
            << u"delete first"_s << int(mrNo) << u"家計簿にありません"_s
            << QStringList{u"2024-05-03"_s, u"2024-05-04"_s} << QList<double>{300, 400};
        // The second line changed since: deleted all the same, or kept.
        QTest::newRow("deleted line changed, deleted") << u"change second"_s << int(mrYes) << u"削除したときと内容が違います"_s
                                                       << QStringList{u"2024-05-01"_s, u"2024-05-03"_s, u"2024-05-04"_s}
                                                       << QList<double>{150, 300, 400};
        QTest::newRow("deleted line changed, kept")
            << u"change second"_s << int(mrNo) << u"削除したときと内容が違います"_s
            << QStringList{u"2024-05-01"_s, u"2024-05-02"_s, u"2024-05-03"_s, u"2024-05-04"_s}
            << QList<double>{150, 250, 300, 400};
    }
    void keptEditOfALineChangedSinceAsks()
    {
        QFETCH(QString, since);
        QFETCH(int, answer);
        QFETCH(QString, asked);
        QFETCH(QStringList, dates);
        QFETCH(QList<double>, amounts);
        const QList<qint64> numbers = saveThreeLines();
        QCOMPARE(numbers.size(), 3);
        const QString kept = keepAChangeADeletionAndANewLine();
        QVERIFY(!kept.isEmpty());
        if (since == u"move first")
            db().scalar(u"UPDATE Master SET RECDATE = '2024-05-09' WHERE DATANO = ?"_s, {numbers.at(0)});
        else if (since == u"delete first")
            db().scalar(u"DELETE FROM Master WHERE DATANO = ?"_s, {numbers.at(0)});
        else
            db().scalar(u"UPDATE Master SET KINGAKU = 250 WHERE DATANO = ?"_s, {numbers.at(1)});
        DialogQueue dialogs;
        dialogs.answer(answer, asked);
        TImportRun run(book(), db());
        QVERIFY(run.LoadFile(kept));
        QVERIFY(saveOwnFile(run) >= 1);
        QVERIFY(dialogs.done());
        const QString question = dialogs.shownTexts().value(0);
        QVERIFY2(question.contains(u"データNo %1 の明細"_s.arg(numbers.at(since == u"change second" ? 1 : 0))),
                 qPrintable(question));
        QStringList gotDates;
        QList<double> gotAmounts;
        for (const QVariantList &line : ImportFixture::masterRows(db(), u"RECDATE, KINGAKU"_s)) {
            gotDates << line.at(0).toString();
            gotAmounts << line.at(1).toDouble();
        }
        QCOMPARE(gotDates, dates);
        QCOMPARE(gotAmounts, amounts);
    }

    // The new lines kept from one book import into another (a new book made
    // after the damage): with their names, an item the book has not yet made
    // for them; the line a page keeps ready below the others, nothing typed
    // in it, is none of them.
    void typedLinesImportIntoAnotherBook()
    {
        showLines(u"DATANO < 0"_s);
        AppendPageLine(lines(), QDate(2024, 5, 3), 300, Food, Cash, u"新しい品"_s);
        AppendPageLine(lines(), QDate(2024, 5, 4), 400, Food, Cash);
        AppendPageLine(lines(), QDate(2024, 5, 5), 0, Food, Cash);

        const QString kept = env->path(u"kept/lines.pep"_s);
        QVERIFY(QDir().mkpath(env->path(u"kept"_s)));
        const TKeptEdits edits = ExportTypedLines(book(), kept, u"mark-2"_s);
        QCOMPARE(edits.added, 2);
        QCOMPARE(edits.total(), 2);

        const QString other = makeBook(u"B"_s, true, false);
        Database b;
        b.open(other + u"/PomuZenitData.db"_s);
        TImportRun run(book(), b);
        QVERIFY(run.LoadFile(kept));
        QCOMPARE(saveOwnFile(run), 2);
        QCOMPARE(ImportFixture::masterRows(b, u"RECDATE, KARICODE, KASICODE, KINGAKU"_s),
                 (QList<QVariantList>{{u"2024-05-03"_s, Food, Cash, 300.0}, {u"2024-05-04"_s, Food, Cash, 400.0}}));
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
        QVERIFY(dm->password().BookProtected());
        showLines(u"DATANO < 0"_s);
        AppendPageLine(lines(), QDate(2024, 5, 3), 300, Food, Cash, u"ないしょの品"_s);

        const QString kept = env->path(u"kept/lines.pep"_s);
        QVERIFY(QDir().mkpath(env->path(u"kept"_s)));
        QCOMPARE(ExportTypedLines(book(), kept, u"mark-3"_s).added, 1);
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
        QVERIFY(!ExportTypedLines(book(), kept, u"mark-4"_s).any());
        QVERIFY(!QFile::exists(kept));
    }
};

QTEST_MAIN(TestTypedLines)
#include "tst_typedlines.moc"
