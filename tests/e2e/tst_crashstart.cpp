#include <QDir>
#include <QtTest>

#include "DialogQueue.h"
#include "JournalPageDriver.h"
#include "engine/DatModLock.h"
#include "engine/HimokuCache.h"
#include "engine/MasterTotals.h"
#include "engine/MeisaiClientDataSet.h"
#include "imexport/ExchangeText.h"
#include "journal/FrameDeru.h"
#include "journal/DeruPeriodNavigator.h"
#include "journal/DeruSelecterWiring.h"
#include "journal/MeisaiGrid.h"

using namespace Qt::StringLiterals;

// The start after an unclean end, as the user meets it on a damaged book:
// the book is shown at once and checked aside of the window, and the user
// types before the verdict. A save waits for it and keeps what was typed in
// a file the message names; a page that meets the damage first says it
// once, as the check would, and the program goes on.
class TestCrashStart : public QObject, public JournalPageDriver
{
    Q_OBJECT

    QString bookFile() const { return folder + u"/PomuZenitData.db"_s; }
    static QByteArray readAll(const QString &path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    // Journal lines of a year long past, one of them on a day of its own,
    // and the pages that hold that day overwritten (its row's page and its
    // date's index page): the book opens on today's month without reading
    // them, and whatever reads the whole journal meets the damage.
    void damageAnOldJournalPage()
    {
        qsizetype pageSize = 0;
        {
            Database db;
            db.open(bookFile());
            db.exec(u"WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 2000) "
                    u"INSERT INTO Master (DATANO, RECDATE, KINGAKU, KARICODE, KASICODE) "
                    u"SELECT 50000 + i, date('2018-01-01', '+' || (i % 700) || ' days'), i, 107, 100 FROM n "
                    u"WHERE date('2018-01-01', '+' || (i % 700) || ' days') <> '2019-02-14'"_s);
            db.exec(u"INSERT INTO Master (DATANO, RECDATE, KINGAKU, KARICODE, KASICODE) "
                    u"VALUES (53000, '2019-02-14', 1, 107, 100)"_s);
            // Into the kept totals, as the program's own commit puts them.
            Transaction fold(db, Database::TransactionMode::Immediate);
            MasterTotals::Fold(db);
            fold.commit();
            pageSize = db.scalar(u"PRAGMA page_size"_s).toLongLong();
        }
        QFile file(bookFile());
        QVERIFY(file.open(QIODevice::ReadWrite));
        QByteArray bytes = file.readAll();
        const qsizetype PageSize = pageSize;
        QVERIFY(PageSize > 0);
        int pages = 0;
        for (qsizetype at = bytes.indexOf("2019-02-14"); at >= 0; at = bytes.indexOf("2019-02-14", at + 1)) {
            const qsizetype page = at / PageSize * PageSize;
            // A page kind no tree has, so that every read of the page fails
            // alike; cell pointers out of range alone are read through the
            // engine's mask, and what that meets differs from run to run.
            bytes[page] = char(0xff);
            bytes.replace(page + 20, 200, QByteArray(200, char(0xff)));
            at = page + PageSize - 1;
            ++pages;
        }
        QCOMPARE(pages, 2);
        QVERIFY(file.seek(0));
        QCOMPARE(file.write(bytes), bytes.size());
    }

    // The lock file as a kill leaves it.
    void markKilled()
    {
        TDatModLock killed;
        QVERIFY(killed.acquireShared(folder) && killed.tryExclusive());
        killed.markOpen();
    }

    // A new line of the food category on the month shown, its item and
    // amount typed in the grid.
    void typeLine(TFrameDeru *page, const QString &item, const QString &amount)
    {
        const int food = GetHimokuCodeByName(*book().caches, u"食費"_s, 2);
        QVERIFY(food > 0);
        QVERIFY(page->LoadCell(food, -1, false, page->navigator()->PeriodStart));
        newLine(page);
        typeInto(page, u"HinmeiName"_s, item, Qt::Key_Tab);
        typeInto(page, u"KINGAKU"_s, amount, Qt::Key_Tab);
    }

private slots:
    void init()
    {
        // The check reads the book only once something waits for it: the
        // user's typing always comes before its verdict here.
        TDatMod::CheckStartsWhenIdle = false;
        makeBook();
    }
    void cleanup()
    {
        dropWorld();
        TDatMod::CheckStartsWhenIdle = true;
    }

    // F12 on a line typed before the verdict on a book whose journal holds a
    // row the engine cannot read: the save waits for the check, which finds
    // the damage; nothing is written into the book, and the one message
    // says the book is damaged, where the line typed was kept (the
    // program's own exchange file, beside the damaged book's copy, ready to
    // import) and how to restore the book. The window goes to the rescue
    // layout.
    void saveBeforeTheVerdictOnADamagedBookKeepsTheLine()
    {
        BookFixture::makeRowUnreadable(bookFile(), true);
        markKilled();
        TFrameDeru *page = start();
        QVERIFY(page);
        QTRY_VERIFY(page->attached());
        QVERIFY(dm->BookCheckRunning());
        typeLine(page, u"パン"_s, u"345"_s);
        const QByteArray before = readAll(bookFile());
        const QString generations = dm->AutoBackUpFolder();
        {
            DialogQueue dialogs;
            dialogs.answer(mrOk, u"家計簿のデータベースが壊れています。\r"_s + bookFile()
                                     + u"\r\r保存していなかった明細 1 件は、家計簿に書き込まずに次のファイルに残しました。"_s);
            page->MyDbGridMeisai->setFocus();
            QTest::keyClick(page->MyDbGridMeisai, Qt::Key_F12);
            QVERIFY(dialogs.done());
            const QString said = dialogs.shownTexts().value(0);
            QVERIFY2(said.contains(u"管理の「インポート／エクスポート」で取り込んでください。"_s)
                         && said.contains(u"管理の「バックアップされた家計簿を復元する」"_s)
                         && !said.contains(u"使用中"_s),
                     qPrintable(said));
        }
        QVERIFY(!dm->bookData().DataOpen);
        QCOMPARE(readAll(bookFile()), before);
        const QStringList kept = QDir(generations).entryList({u"家計簿_未保存の明細_*.pep"_s}, QDir::Files);
        QCOMPARE(kept.size(), 1);
        QVERIFY(QDir(generations).exists(u"家計簿_damaged.pbk"_s));
        const ExchangeFile file = readExchangeFile(generations + u'/' + kept.first());
        QCOMPARE(file.lineCount(), 2);
        QCOMPARE(file.line(0), QString::fromUtf16(kExchangeVersionLine));
        const QStringList fields = SplitLine(file.line(1), u',', u'"');
        QCOMPARE(fields.size(), 18);
        QCOMPARE(fields.at(5), u"食費"_s);
        QCOMPARE(fields.at(7), u"345"_s);
        QCOMPARE(fields.at(10), u"パン"_s);
    }

    // Typing an item on the expense page, whose choices read the journal, on
    // a book with a journal page the engine cannot read: no box from the
    // list of choices in the middle of the typing (which ended the editor
    // under its own key and the program with it), and the damage said once,
    // as the check says it; the check aside is no longer waited for.
    void typingThatMeetsTheDamageSaysItOnce()
    {
        {
            // An item of that name used with no category's list: its
            // choices are looked for among the lines of the journal.
            Database db;
            db.open(bookFile());
            db.exec(u"INSERT INTO HinmeiMast (CODE, NAME, QUANTITY, GAKU, ZEIATUKAI) VALUES (5000, 'kara', 1, 0, 3)"_s);
        }
        damageAnOldJournalPage();
        markKilled();
        TFrameDeru *page = start();
        QVERIFY(page);
        QTRY_VERIFY(page->attached());
        const int food = GetHimokuCodeByName(*book().caches, u"食費"_s, 2);
        QVERIFY(page->LoadCell(food, -1, false, page->navigator()->PeriodStart));
        newLine(page);
        // The item's choices beside the lines, as a click into the cell
        // shows them.
        QWidget *itemButton = page->ToolBar1->widgetForAction(page->selecterWiring()->columnButton(TSelectorKind::Item));
        QVERIFY(itemButton && itemButton->isVisible());
        QTest::mouseClick(itemButton, Qt::LeftButton);
        QLineEdit *editor = nullptr;
        openCellEditor(page, u"HinmeiName"_s, editor);
        QVERIFY(editor);
        DialogQueue dialogs;
        dialogs.answer(mrOk, u"家計簿のデータベースが壊れています。\r"_s + bookFile());
        QTest::keyClicks(editor, u"ka"_s);
        QTRY_VERIFY(!dm->bookData().DataOpen);
        QVERIFY(dialogs.done());
        QVERIFY(!dm->BookCheckRunning());
    }
};

QTEST_MAIN(TestCrashStart)
#include "tst_crashstart.moc"
